// The commands of pkgtool. Each returns the process exit code (tool_io.h)
// and writes its results to streams.out and its errors to streams.err.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "archive/package_file.h"
#include "system/tool_io.h"

struct PackArguments {
  std::filesystem::path folder;
  std::filesystem::path output;
  bool storeEntries = false;
  bool storeIndex = false;
  bool best = false;
  unsigned threads = 0;      // compressing side by side; 0: one per processor
  bool force = false;        // replace a read-only output
  bool writeDigest = false;  // also write PACKAGE.sha256
};
int runPack(const PackArguments& arguments, const ToolStreams& streams);

int runList(const std::filesystem::path& package, const ToolStreams& streams);

struct ExtractArguments {
  std::filesystem::path package;
  std::filesystem::path folder;
  std::vector<std::string> names;  // UTF-8; empty: every entry
  bool force = false;              // replace read-only files
};
int runExtract(const ExtractArguments& arguments, const ToolStreams& streams);

int runVerify(const std::filesystem::path& package, const ToolStreams& streams);

// What embed and build write into the updater besides the package, its
// digest and its version information.
struct EmbedOptions {
  std::filesystem::path icon;  // an .ico file; empty: the stub's icons stay
};

struct EmbedArguments {
  std::filesystem::path stub;
  std::filesystem::path package;
  std::filesystem::path output;
  EmbedOptions options;
  bool force = false;  // replace a read-only output
};
int runEmbed(const EmbedArguments& arguments, const ToolStreams& streams);

struct CheckArguments {
  std::filesystem::path package;  // a package, or an updater .exe that carries one
  bool strict = false;            // warnings count as errors
};
int runCheck(const CheckArguments& arguments, const ToolStreams& streams);

// pkgtool build: pack, check (strictly) and embed in one step, writing only
// the executable, and nothing when a step fails.
struct BuildArguments {
  PackArguments pack;  // pack.output is the executable, pack.force replaces a read-only one
  std::filesystem::path stub;
  EmbedOptions options;
};
int runBuild(const BuildArguments& arguments, const ToolStreams& streams);

// The steps of pack that build shares. Messages begin with `prefix`
// ("pkgtool pack: "). 1 on success; 0 once the failure is reported.
//
// The folder exists and is one, the output lies outside it and may be
// written (checkOutputPath): checked before any long work.
int checkPackFolderAndOutput(const PackArguments& arguments, const ToolStreams& streams, std::string_view prefix);
struct PackedFolder {
  std::vector<uint8_t> image;
  size_t files = 0;
  uint64_t inputBytes = 0;
};
// The package of the folder, in memory; the manifest's findings are shown
// (the package is made all the same) when `showFindings` is set.
int packFolder(const PackArguments& arguments, const ToolStreams& streams, std::string_view prefix, bool showFindings,
               PackedFolder& packed);

// The steps of check and embed that build shares.
//
// The findings of the package's UPDATE.INI and of the texts it names on
// streams.out, then a closing line naming `shownName`; `strict` makes
// warnings errors. Returns the exit code of check.
int checkPackage(const OpenedPackage& opened, const std::string& shownName, bool strict, const ToolStreams& streams);
// A copy of the updater `stub` carrying `package` (found sound by the
// caller), its digest, its version information and what `options` add, in
// `executable`. Errors and notes go to streams.err after `prefix`
// ("pkgtool embed: "). 1 on success; 0 once the failure is reported.
int makeUpdaterExecutable(const std::filesystem::path& stub, const OpenedPackage& package, const EmbedOptions& options,
                          const ToolStreams& streams, std::string_view prefix, std::vector<uint8_t>& executable);
