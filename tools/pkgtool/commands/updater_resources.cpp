#include "commands/updater_resources.h"

#include <cstring>

#include "core/updater_state.h"
#include "pe/icon_resource.h"
#include "pe/resource_embed.h"
#include "platform/profile_text.h"
#include "system/file_io.h"
#include "system/os_services.h"

namespace {

// A key of section "SETUP" as the updater reads it, into a buffer of its
// size, in UTF-16; empty when missing or not code page 932 text.
std::u16string readSetupText(std::string_view manifestText, const char* key, std::vector<std::string>& notes) {
  char value[kPathSize] = {};
  const uint32_t length = plat::readProfileText(manifestText, "SETUP", key, "", value, sizeof value);
  std::u16string text;
  if (length != 0 && !convertCp932ToUtf16(std::string_view(value, strnlen(value, sizeof value)), text)) {
    notes.push_back(std::string("UPDATE.INI: [SETUP] ") + key +
                    " is not code page 932 text; the version information leaves it out");
    text.clear();
  }
  return text;
}

}  // namespace

VersionFields readVersionFields(std::string_view manifestText, std::vector<std::string>& notes) {
  VersionFields fields;
  fields.companyName = readSetupText(manifestText, "CompanyName", notes);
  fields.productName = readSetupText(manifestText, "GameTitle", notes);
  fields.productVersion = readSetupText(manifestText, "UpdaterVersion", notes);
  fields.fileDescription = readSetupText(manifestText, "UpdaterTitle", notes);
  if (fields.fileDescription.empty() && !fields.productName.empty()) {
    fields.fileDescription = fields.productName + u" アップデータ";
    if (!fields.productVersion.empty()) fields.fileDescription += u" " + fields.productVersion;
  }
  return fields;
}

int planUpdaterResources(const OpenedPackage& package, const EmbedOptions& options, ResourcePlan& plan,
                         std::vector<std::string>& notes, std::string& error) {
  plan = ResourcePlan{};
  plan.resources.push_back(packageResource(package.image));
  NewResource digest;
  if (!digestResource(package.image, digest)) {
    error = "cannot compute the SHA-256 digest of the package";
    return 0;
  }
  plan.resources.push_back(std::move(digest));

  const FoundEntry* manifest = findEntryNoCase(package, "UPDATE.INI");
  std::vector<uint8_t> manifestText;
  if (manifest == nullptr || !decodePackageEntry(package, *manifest, manifestText, error)) {
    notes.push_back("the package has no readable UPDATE.INI: no version information was written");
    error.clear();
  } else {
    const VersionFields fields = readVersionFields(
        std::string_view(reinterpret_cast<const char*>(manifestText.data()), manifestText.size()), notes);
    plan.resources.push_back({resourceId(kVersionResourceType), resourceId(kVersionResourceId), kVersionLanguage,
                              buildVersionResource(fields)});
  }

  if (!options.icon.empty()) {
    std::vector<uint8_t> icon;
    std::vector<NewResource> iconResources;
    if (!readWholeFile(options.icon, icon, error)) return 0;
    if (!readIconFile(icon, kPackageLanguage, iconResources, error)) {
      error = pathText(options.icon) + ": " + error;
      return 0;
    }
    plan.replacedTypes.push_back(resourceId(kIconResourceType));
    plan.replacedTypes.push_back(resourceId(kIconGroupResourceType));
    plan.resources.insert(plan.resources.end(), iconResources.begin(), iconResources.end());
  }
  return 1;
}
