// The commands of pkgtool. Each returns the process exit code (tool_io.h)
// and writes its results to streams.out and its errors to streams.err.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "system/tool_io.h"

struct PackArguments {
  std::filesystem::path folder;
  std::filesystem::path output;
  bool storeEntries = false;
  bool storeIndex = false;
  bool best = false;
  bool writeDigest = false;  // also write PACKAGE.sha256
};
int runPack(const PackArguments& arguments, const ToolStreams& streams);

int runList(const std::filesystem::path& package, const ToolStreams& streams);

struct ExtractArguments {
  std::filesystem::path package;
  std::filesystem::path folder;
  std::vector<std::string> names;  // UTF-8; empty: every entry
};
int runExtract(const ExtractArguments& arguments, const ToolStreams& streams);

int runVerify(const std::filesystem::path& package, const ToolStreams& streams);

// What embed and build write into the updater besides the package and its
// version information.
struct EmbedOptions {
  std::filesystem::path icon;  // an .ico file; empty: the stub's icons stay
};

struct EmbedArguments {
  std::filesystem::path stub;
  std::filesystem::path package;
  std::filesystem::path output;
  EmbedOptions options;
};
int runEmbed(const EmbedArguments& arguments, const ToolStreams& streams);

struct OpenedPackage;
// Writes `output`: a copy of the updater `stub` carrying `package` (found
// sound by the caller), its version information and what `options` add.
// Errors and notes go to streams.err after `prefix` ("pkgtool embed: ").
// kExitOk, or kExitFailure with nothing written.
int writeUpdaterExecutable(const std::filesystem::path& stub, const OpenedPackage& package, const EmbedOptions& options,
                           const std::filesystem::path& output, const ToolStreams& streams, std::string_view prefix);

struct CheckArguments {
  std::filesystem::path package;  // a package, or an updater .exe that carries one
  bool strict = false;            // warnings count as errors
};
int runCheck(const CheckArguments& arguments, const ToolStreams& streams);
