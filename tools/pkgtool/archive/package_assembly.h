// Packs entries with the package writer's step-by-step builder, so that a
// progress bar can follow the compression entry by entry. The result is byte
// for byte what buildPackage gives for the same list (a test holds the two
// together).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "package/package_writer.h"
#include "system/progress.h"

// An empty result when buildPackage refuses an entry or the package would
// not fit 32-bit offsets. The progress advances by each entry's size.
std::vector<uint8_t> assemblePackage(std::span<const PackageInput> entries, const PackOptions& options,
                                     Progress& progress);
