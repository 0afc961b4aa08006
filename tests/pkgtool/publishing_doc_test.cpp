// The examples of docs/publishing.md: every ```ini block that holds a
// [SETUP] section is a whole UPDATE.INI, and pkgtool check must find nothing
// in it when the package holds the files it names.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/text.h"
#include "archive/entry_names.h"
#include "check/manifest_check.h"
#include "system/os_services.h"

namespace {

std::vector<std::string> iniBlocks(std::istream& markdown) {
  std::vector<std::string> blocks;
  std::string line;
  std::string block;
  bool inside = false;
  while (std::getline(markdown, line)) {
    if (!inside && line.starts_with("```ini")) {
      inside = true;
      block.clear();
    } else if (inside && line.starts_with("```")) {
      inside = false;
      blocks.push_back(block);
    } else if (inside) {
      block += line + "\r\n";
    }
  }
  return blocks;
}

std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.pop_back();
  const size_t start = text.find_first_not_of(" \t");
  return start == std::string::npos ? "" : text.substr(start);
}

bool startsWithNoCase(const std::string& text, std::string_view prefix) {
  return text.size() >= prefix.size() && compareNamesNoCase(text.substr(0, prefix.size()), prefix) == 0;
}

// The package entries a manifest names: the file part of each update line's
// last field, and the agreement and intro texts.
std::vector<std::string> namedEntries(const std::string& manifest) {
  std::vector<std::string> names = {"UPDATE.INI"};
  std::istringstream lines(manifest);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = trimmed(line.substr(0, equals));
    std::string value = trimmed(line.substr(equals + 1));
    if (startsWithNoCase(key, "UpdateFile")) {
      value = trimmed(value.substr(value.rfind(',') == std::string::npos ? 0 : value.rfind(',') + 1));
      names.push_back(value.substr(static_cast<size_t>(lastComponentOffset(value.c_str()))));
    } else if (startsWithNoCase(key, "AgreementText") || startsWithNoCase(key, "AgreementTitle")) {
      names.push_back(value);
    }
  }
  return names;
}

TEST(PublishingGuide, EveryWholeManifestPassesCheck) {
  std::ifstream doc(PUBLISHING_DOC);
  ASSERT_TRUE(doc) << "cannot read " << PUBLISHING_DOC;
  int whole = 0;
  for (const std::string& block : iniBlocks(doc)) {
    std::string manifest;
    ASSERT_TRUE(convertUtf8ToCp932(block, manifest)) << "not code page 932 text:\n" << block;
    if (manifest.find("[SETUP]") == std::string::npos) continue;
    ++whole;
    std::string findings;
    for (const ManifestFinding& finding : checkManifest(manifest, namedEntries(manifest))) {
      findings += formatFinding(finding) + "\n";
    }
    EXPECT_EQ(findings, "") << "in the example:\n" << block;
  }
  EXPECT_GE(whole, 3) << "the guide's whole examples were not found";
}

}  // namespace
