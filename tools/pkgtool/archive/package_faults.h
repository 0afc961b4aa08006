// What pkgtool verify (and embed and build, before they embed) finds wrong
// with an opened package, entry by entry.
#pragma once

#include <string>
#include <vector>

#include "archive/package_file.h"
#include "system/progress.h"

struct PackageFault {
  std::string entry;    // the entry's name as shown (UTF-8), or the file's
  std::string message;
};

// Decodes every entry and checks every name: a compressed stream that does
// not decode to its recorded size, a name that is not code page 932 text or
// not a plain file name, a second entry of a name (the updater only ever
// reads the first), and a package without UPDATE.INI. The progress advances
// by each entry's unpacked size.
std::vector<PackageFault> findPackageFaults(const OpenedPackage& package, Progress& progress);
