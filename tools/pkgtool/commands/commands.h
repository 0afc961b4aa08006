// The commands of pkgtool. Each returns the process exit code (tool_io.h)
// and writes its results to streams.out and its errors to streams.err.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "system/tool_io.h"

struct PackArguments {
  std::filesystem::path folder;
  std::filesystem::path output;
  bool storeEntries = false;
  bool storeIndex = false;
  bool best = false;
  bool force = false;  // replace a read-only output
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
