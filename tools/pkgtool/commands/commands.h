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
  unsigned threads = 0;  // compressing side by side; 0: one per processor
  bool force = false;    // replace a read-only output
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

struct EmbedArguments {
  std::filesystem::path stub;
  std::filesystem::path package;
  std::filesystem::path output;
  bool force = false;  // replace a read-only output
};
int runEmbed(const EmbedArguments& arguments, const ToolStreams& streams);

int runCheck(const std::filesystem::path& packageOrExecutable, const ToolStreams& streams);

// pkgtool build: pack, check (strictly) and embed in one step, writing only
// the executable, and nothing when a step fails.
struct BuildArguments {
  PackArguments pack;    // pack.output is the executable
  EmbedArguments embed;  // embed.package is unused: the package is the one just packed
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
// as warnings when `warn` is set.
int packFolder(const PackArguments& arguments, const ToolStreams& streams, std::string_view prefix, bool warn,
               PackedFolder& packed);

// The steps of check and embed that build shares.
//
// The findings of the package's UPDATE.INI on streams.out; `strict` makes
// warnings errors. Returns the exit code of check.
int checkPackage(const OpenedPackage& opened, const std::string& shownName, bool strict, const ToolStreams& streams);
// A copy of the stub carrying `package` (which the caller has checked).
int embedPackageImage(const EmbedArguments& arguments, std::span<const uint8_t> package, const ToolStreams& streams,
                      std::string_view prefix, std::vector<uint8_t>& executable);
