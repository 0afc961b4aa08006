// Section [SETUP]: the required keys, values longer than their buffers, the
// agreement and intro entries with their texts, and the data folder.
#include "archive/entry_names.h"
#include "check/check_context.h"
#include "core/relative_names.h"

namespace {

// An agreement or intro entry: in the package, and its text as the wizard
// shows it.
void checkTextEntry(CheckContext& context, const char* key, bool isAgreement) {
  char name[kPathSize];
  if (!readAsUpdater(context, "SETUP", key, name, sizeof name)) return;
  context.textEntries.emplace_back(name);
  const CheckedEntry* entry = findEntry(context, name);
  if (entry == nullptr) {
    addFinding(context, FindingLevel::Error, keyLine(context, "SETUP", key),
               keyLabel("SETUP", key) + "names the entry " + quotedText(name) +
                   ", which is not in the package: the updater stops with \"'" + displayName(name) +
                   "' not found at UPDATE.FA3\"");
    return;
  }
  if (entry->bytes) checkShownText(context, *entry, isAgreement);
}

}  // namespace

void checkSetupSection(CheckContext& context) {
  char value[kPathSize];
  for (int i = 0; i < kRequiredSetupKeys; ++i) {
    const char* key = kSetupKeys[i].name;
    if (!readAsUpdater(context, "SETUP", key, value, sizeof value)) {
      addFinding(context, FindingLevel::Error, keyLine(context, "SETUP", key),
                 keyLabel("SETUP", key) + "missing or empty: the updater stops at start with a missing-key notice");
    }
  }
  for (const SetupKey& key : kSetupKeys) checkValueFits(context, "SETUP", key.name, key.bufferSize);

  checkTextEntry(context, "AgreementText", true);
  checkTextEntry(context, "AgreementTitle", false);
  if (readAsUpdater(context, "SETUP", "DataFolder", value, sizeof value) && !staysInsideBase(value)) {
    addFinding(context, FindingLevel::Error, keyLine(context, "SETUP", "DataFolder"),
               keyLabel("SETUP", "DataFolder") + "the folder " + quotedText(value) +
                   " leaves the install or data folder (a \"..\" part, a rooted path or a colon): every write fails");
  }
}
