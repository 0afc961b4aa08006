// The resources that embed (and build) write into the updater: the package,
// its digest, version information from the package's UPDATE.INI, and the
// icon that --icon names.
#pragma once

#include <string>
#include <vector>

#include "archive/package_file.h"
#include "commands/commands.h"
#include "pe/pe_resources.h"
#include "pe/version_resource.h"

// The version fields of an UPDATE.INI (code page 932 text): company from
// CompanyName, product name from GameTitle, product version from
// UpdaterVersion, and as file description the caption the updater shows
// (UpdaterTitle, or "GameTitle アップデータ UpdaterVersion"). A value that
// is not code page 932 text is left out with a note.
VersionFields readVersionFields(std::string_view manifestText, std::vector<std::string>& notes);

// The plan for an updater that carries `package` (already found sound): the
// package, its digest record, its version information, and the icon that
// `options` names (replacing every icon of the stub). 1 on success; 0 with a
// reason naming the file at fault.
int planUpdaterResources(const OpenedPackage& package, const EmbedOptions& options, ResourcePlan& plan,
                         std::vector<std::string>& notes, std::string& error);
