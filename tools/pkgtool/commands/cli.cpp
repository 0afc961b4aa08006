/*
 * Turns pkgtool's UTF-8 arguments into a call of one command runner. runPkgtool answers the bare,
 * --version and --help forms itself, then looks the command up in the static table from
 * commandSyntaxes, where withBuild derives build from pack and embed. parseCommand sorts the
 * remaining arguments into positional ones and option values keyed by each option's first
 * spelling. After the positional counts are checked, dispatch requires the mandatory options,
 * fills the argument structs and calls the runner. Usage errors go to the error stream with a hint
 * to --help and return kExitUsage; otherwise the runner's status is returned.
 */
#include "commands/cli.h"

#include <algorithm>
#include <map>
#include <string_view>

#include "commands/commands.h"
#include "system/file_io.h"

namespace {

// Goes to the error stream with kExitUsage when there are no arguments, and to the output stream
// with kExitOk for -h, --help or a bare help.
constexpr const char* kOverview =
    "usage: pkgtool COMMAND [ARGUMENTS]\n"
    "\n"
    "Builds, inspects and embeds the update packages of the game updater.\n"
    "\n"
    "commands:\n"
    "  pack DIR -o PACKAGE [--store] [--store-index] [--best] [-j N] [--sha256] [--force]\n"
    "        pack every file directly in DIR (UPDATE.INI among them) into PACKAGE\n"
    "  list PACKAGE\n"
    "        one line per entry: name, stored|compressed, size, stored size, time (UTC)\n"
    "  extract PACKAGE -C DIR [NAME...] [--force]\n"
    "        write the entries (all, or the named ones) into DIR with their times\n"
    "  verify PACKAGE\n"
    "        check the package against its digest and decode every entry\n"
    "  embed --stub UPDATER.EXE --package PACKAGE -o OUT.EXE [--icon FILE.ico] [--force]\n"
    "        write a copy of the updater that carries PACKAGE\n"
    "  build DIR --stub UPDATER.EXE -o OUT.EXE [pack and embed options]\n"
    "        pack DIR, check it strictly and embed it: the update .exe in one step\n"
    "  check [--strict] PACKAGE|EXE\n"
    "        read UPDATE.INI as the updater will and list what would go wrong\n"
    "\n"
    "list, extract, verify and check also read the package inside an updater .exe,\n"
    "and refuse a package that does not match its SHA-256 digest.\n"
    "Outputs are only ever regular files, written whole or not at all; a read-only\n"
    "one is replaced only with --force.\n"
    "Names are UTF-8 here and code page 932 in the package.\n"
    "'pkgtool COMMAND --help' describes one command; 'pkgtool --version' names\n"
    "this version.\n"
    "Exit status: 0 done, 1 failed (faults found by verify, errors found by check),\n"
    "2 usage error.\n";

// The first spelling is the key parseCommand stores the value under; takesValue makes the option
// consume a value, either after '=' or as the next argument.
struct OptionSyntax {
  std::vector<std::string_view> spellings;
  bool takesValue;
};

// The help text, the options, and the range of positional arguments that runPkgtool checks before
// dispatch.
struct CommandSyntax {
  std::string_view name;
  const char* help;
  std::vector<OptionSyntax> options;
  size_t minPositional;
  size_t maxPositional;  // SIZE_MAX: any number
};

// Searches every spelling of every option; nullptr means the spelling belongs to none, which
// parseCommand reports as an unknown option.
const OptionSyntax* findOption(const CommandSyntax& syntax, std::string_view spelling) {
  for (const OptionSyntax& option : syntax.options) {
    if (std::find(option.spellings.begin(), option.spellings.end(), spelling) != option.spellings.end()) return &option;
  }
  return nullptr;
}

// Dereferences the match unchecked, so it is only called with names in the table, here pack and
// embed.
const CommandSyntax& syntaxNamed(const std::vector<CommandSyntax>& syntaxes, std::string_view name) {
  return *std::find_if(syntaxes.begin(), syntaxes.end(), [&](const CommandSyntax& each) { return each.name == name; });
}

// build takes every option of pack and of embed, so that an option added to
// either passes through; its package is the one it packs.
std::vector<CommandSyntax> withBuild(std::vector<CommandSyntax> syntaxes) {
  // Starts with no options and exactly one positional argument (DIR); the loop below fills the
  // options.
  CommandSyntax build{
      "build",
      "usage: pkgtool build DIR --stub UPDATER.EXE -o OUT.EXE [--store] [--store-index] [--best]\n"
      "                     [-j N] [--icon FILE.ico] [--force]\n"
      "\n"
      "Packs DIR as pack does, decodes the package to verify it, checks its UPDATE.INI\n"
      "strictly (a warning fails the build like an error), and embeds it into a copy\n"
      "of UPDATER.EXE as embed does. Only OUT.EXE is written, and nothing at all when\n"
      "a step fails. OUT.EXE must not lie inside DIR.\n"
      "\n"
      "  --stub UPDATER.EXE    the updater to copy\n"
      "  -o, --output OUT.EXE  the executable to write\n"
      "  --store, --store-index, --best, -j N: as for pack\n"
      "  --force               replace OUT.EXE even when it is read-only\n",
      {},
      1,
      1};
  // Traced: pack contributes -o, --store, --store-index, --best, -j and --force. embed adds --stub
  // and --icon; its -o and --force are already present, and findOption skips them by their first
  // spelling.
  for (const std::string_view from : {"pack", "embed"}) {
    for (const OptionSyntax& option : syntaxNamed(syntaxes, from).options) {
      // Build writes only the executable: no package to name, no digest file.
      const std::string_view spelling = option.spellings.front();
      if (spelling == "--package" || spelling == "--sha256" || findOption(build, spelling) != nullptr) continue;
      build.options.push_back(option);
    }
  }
  syntaxes.push_back(std::move(build));
  return syntaxes;
}

const std::vector<CommandSyntax>& commandSyntaxes() {
  // Built once on first use as a function-local static and shared by every later call; pack and
  // embed must stay in this list for withBuild to find them.
  static const std::vector<CommandSyntax> syntaxes = withBuild({
      {"pack",
       "usage: pkgtool pack DIR -o PACKAGE [--store] [--store-index] [--best] [-j N] [--sha256]\n"
       "                    [--force]\n"
       "\n"
       "Packs every regular file directly in DIR into PACKAGE; sub-folders are skipped.\n"
       "Each file becomes an entry named by its file name (in code page 932, at most\n"
       "259 bytes) with its last-write time. Entries are in name order, ignoring the\n"
       "case of ASCII letters. DIR must hold UPDATE.INI; its findings (see check) are\n"
       "shown, and the package is written all the same. PACKAGE must not lie inside\n"
       "DIR. The package is the same whatever the number of threads.\n"
       "\n"
       "  -o, --output PACKAGE  the package file to write\n"
       "  --store               store the entries as they are (no compression)\n"
       "  --store-index         store the index as it is\n"
       "  --best                compress as small as the format allows (slower)\n"
       "  -j, --jobs N          compress on N threads (default: one per processor)\n"
       "  --sha256              also write PACKAGE.sha256, its digest as sha256sum writes it\n"
       "  --force               replace PACKAGE even when it is read-only\n",
       {{{"-o", "--output"}, true},
        {{"--store"}, false},
        {{"--store-index"}, false},
        {{"--best"}, false},
        {{"-j", "--jobs"}, true},
        {{"--sha256"}, false},
        {{"--force"}, false}},
       1,
       1},
      {"list",
       "usage: pkgtool list PACKAGE\n"
       "\n"
       "One line per entry, in package order, fields separated by a tab: name,\n"
       "'stored' or 'compressed', size, stored size, file time in UTC\n"
       "(2026-12-11T18:20:00.0000000Z).\n",
       {},
       1,
       1},
      {"extract",
       "usage: pkgtool extract PACKAGE -C DIR [NAME...] [--force]\n"
       "\n"
       "Writes the entries (all, or those named, matched ignoring case) into DIR with\n"
       "their file times. A name that could leave DIR refuses the whole extraction;\n"
       "files are written whole or not at all.\n"
       "\n"
       "  -C, --directory DIR   the folder to write into (made when missing)\n"
       "  --force               replace read-only files there\n",
       {{{"-C", "--directory"}, true}, {{"--force"}, false}},
       1,
       SIZE_MAX},
      {"verify",
       "usage: pkgtool verify PACKAGE\n"
       "\n"
       "Checks the package against its SHA-256 digest (the digest an updater .exe\n"
       "carries beside its package, or PACKAGE.sha256 beside a bare package, when\n"
       "there is one), then checks the package and decodes every entry. Exit 0 when\n"
       "it is sound; else exit 1 and one line per fault: the entry, a colon, the\n"
       "fault. The last line says which digest the package matched, or that an\n"
       ".exe carries none.\n",
       {},
       1,
       1},
      {"embed",
       "usage: pkgtool embed --stub UPDATER.EXE --package PACKAGE -o OUT.EXE [--icon FILE.ico]\n"
       "                     [--force]\n"
       "\n"
       "Writes a copy of UPDATER.EXE whose resource \"UPDATE\" 102 (language 0x0411)\n"
       "is PACKAGE, replacing a package that is there, with the package's SHA-256\n"
       "digest beside it (\"UPDATE\" 103), which the updater checks before it reads\n"
       "the package, and version information from the package's UPDATE.INI: company\n"
       "(CompanyName), product name (GameTitle), product version (UpdaterVersion)\n"
       "and as description the updater's caption. Every other resource is kept.\n"
       "PACKAGE must pass verify. A signed UPDATER.EXE loses its signature: sign\n"
       "OUT.EXE again.\n"
       "\n"
       "  --stub UPDATER.EXE    the updater to copy\n"
       "  --package PACKAGE     the package to embed\n"
       "  -o, --output OUT.EXE  the executable to write\n"
       "  --icon FILE.ico       the icon that Explorer and the elevation prompt show\n"
       "                        (replaces every icon of UPDATER.EXE)\n"
       "  --force               replace OUT.EXE even when it is read-only\n",
       {{{"--stub"}, true},
        {{"--package"}, true},
        {{"-o", "--output"}, true},
        {{"--icon"}, true},
        {{"--force"}, false}},
       0,
       0},
      {"check",
       "usage: pkgtool check [--strict] PACKAGE|EXE\n"
       "\n"
       "Reads the package's UPDATE.INI, and the agreement and intro texts it names,\n"
       "the way the updater will, and prints one line per finding:\n"
       "FILE:LINE: error|warning: text. Errors are what the updater will get wrong\n"
       "(it stops, a write fails, a line is never read, a text is shown garbled);\n"
       "warnings are probable mistakes (an unknown key, an entry no line uses, too\n"
       "little disk space asked for). A closing line counts them. Exit 1 when there\n"
       "is an error, else 0.\n"
       "\n"
       "  --strict              warnings count as errors\n",
       {{{"--strict"}, false}},
       1,
       1},
  });
  return syntaxes;
}

// Positional arguments in order, the options present (flags with an empty value), and whether -h
// or --help appeared anywhere.
struct ParsedCommand {
  std::vector<std::string> positional;
  // A repeated option keeps its last value, since each occurrence overwrites the entry.
  std::map<std::string, std::string> values;  // by the option's first spelling
  bool help = false;
};

// Writes, e.g., "pkgtool pack: unknown option --x" and "Try 'pkgtool pack --help'.", dropping the
// command part when command is empty; always returns kExitUsage so callers can return it directly.
int usageError(const ToolStreams& streams, std::string_view command, const std::string& message) {
  streams.err << "pkgtool" << (command.empty() ? "" : " ") << command << ": " << message << '\n'
              << "Try 'pkgtool " << (command.empty() ? "" : std::string(command) + " ") << "--help'.\n";
  return kExitUsage;
}

// Options may stand anywhere after the command; "--" ends them.
int parseCommand(const CommandSyntax& syntax, const std::vector<std::string>& arguments, const ToolStreams& streams,
                 ParsedCommand& parsed) {
  bool optionsEnded = false;
  // Starts at 1 because arguments[0] is the command name.
  for (size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // A lone "-", anything not starting with '-', and everything after "--" are positional.
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      parsed.positional.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    // Help is only noted here, so an unknown option or a missing value later on still fails before
    // any help is printed.
    if (argument == "-h" || argument == "--help") {
      parsed.help = true;
      continue;
    }
    std::string spelling = argument;
    std::string value;
    bool hasInlineValue = false;
    // Only long options split at '=': "--output=a.pkg" gives --output and a.pkg. "-o=a.pkg" is
    // looked up whole and is unknown, as is "-j4".
    if (const size_t equals = argument.find('='); argument.starts_with("--") && equals != std::string::npos) {
      spelling = argument.substr(0, equals);
      value = argument.substr(equals + 1);
      hasInlineValue = true;
    }
    const OptionSyntax* option = findOption(syntax, spelling);
    if (option == nullptr) return usageError(streams, syntax.name, "unknown option " + spelling);
    if (!option->takesValue) {
      if (hasInlineValue) return usageError(streams, syntax.name, "the option " + spelling + " takes no value");
      // Flags are stored with an empty value; callers test only their presence.
      parsed.values[std::string(option->spellings.front())] = "";
      continue;
    }
    if (!hasInlineValue) {
      if (i + 1 >= arguments.size()) return usageError(streams, syntax.name, "the option " + spelling + " needs a value");
      // The next argument is taken as the value even when it starts with '-', and the loop skips
      // past it.
      value = arguments[++i];
    }
    // Rejects both "--output=" and an empty next argument.
    if (value.empty()) return usageError(streams, syntax.name, "the option " + spelling + " needs a value");
    // Stored under the first spelling, so "--output" and "-o" both land under "-o", the key that
    // requireOptions and packArgumentsOf look for.
    parsed.values[std::string(option->spellings.front())] = value;
  }
  return kExitOk;
}

constexpr unsigned kMaxThreads = 1024;

// Accepts one to four decimal digits, so std::stoul cannot overflow: "0008" gives 8, while "0",
// "1025" and "+4" fail. On failure, threads is left unchanged.
bool parseThreadCount(const std::string& text, unsigned& threads) {
  if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  const unsigned value = static_cast<unsigned>(std::stoul(text));
  if (value == 0 || value > kMaxThreads) return false;
  threads = value;
  return true;
}

// Checks in the given order and reports only the first missing key, e.g. "missing -o".
int requireOptions(const CommandSyntax& syntax, const ParsedCommand& parsed, const ToolStreams& streams,
                   std::initializer_list<const char*> required) {
  for (const char* option : required) {
    if (!parsed.values.contains(option)) return usageError(streams, syntax.name, std::string("missing ") + option);
  }
  return kExitOk;
}

// Reads positional[0] and "-o" with at(), so both must be checked first; dispatch sets the thread
// count and the digest flag.
PackArguments packArgumentsOf(const ParsedCommand& parsed) {
  const auto& values = parsed.values;
  PackArguments arguments;
  arguments.folder = pathFromUtf8(parsed.positional[0]);
  arguments.output = pathFromUtf8(values.at("-o"));
  arguments.storeEntries = values.contains("--store");
  arguments.storeIndex = values.contains("--store-index");
  arguments.best = values.contains("--best");
  arguments.force = values.contains("--force");
  return arguments;
}

// Needs --stub and -o present; --package and --icon stay unset when absent, and build's syntax
// never has --package.
EmbedArguments embedArgumentsOf(const ParsedCommand& parsed) {
  const auto& values = parsed.values;
  EmbedArguments arguments;
  arguments.stub = pathFromUtf8(values.at("--stub"));
  if (values.contains("--package")) arguments.package = pathFromUtf8(values.at("--package"));
  arguments.output = pathFromUtf8(values.at("-o"));
  if (values.contains("--icon")) arguments.options.icon = pathFromUtf8(values.at("--icon"));
  arguments.force = values.contains("--force");
  return arguments;
}

// check has no test of its own and is reached when every other name fails, so a new command must
// be handled above it.
int dispatch(const CommandSyntax& syntax, const ParsedCommand& parsed, const ToolStreams& streams) {
  const auto& values = parsed.values;
  const std::string_view name = syntax.name;
  if (name == "pack" || name == "build") {
    // For build, -o is checked before --stub, so when both are missing only -o is reported.
    if (const int code = requireOptions(syntax, parsed, streams, {"-o"})) return code;
    if (name == "build") {
      if (const int code = requireOptions(syntax, parsed, streams, {"--stub"})) return code;
    }
    PackArguments pack = packArgumentsOf(parsed);
    // Only pack writes a digest file; build's syntax has no --sha256.
    pack.writeDigest = name == "pack" && values.contains("--sha256");
    // Without -j, pack.threads keeps whatever PackArguments starts with.
    if (values.contains("-j") && !parseThreadCount(values.at("-j"), pack.threads)) {
      return usageError(streams, syntax.name, "-j takes a number of threads from 1 to " + std::to_string(kMaxThreads));
    }
    if (name == "pack") return runPack(pack, streams);
    const EmbedArguments embed = embedArgumentsOf(parsed);
    // The stub path and icon come from the embed parse; the package comes from packing, and the
    // output path is pack.output.
    return runBuild(BuildArguments{pack, embed.stub, embed.options}, streams);
  }
  if (name == "list") return runList(pathFromUtf8(parsed.positional[0]), streams);
  if (name == "extract") {
    if (const int code = requireOptions(syntax, parsed, streams, {"-C"})) return code;
    ExtractArguments arguments;
    arguments.package = pathFromUtf8(parsed.positional[0]);
    arguments.folder = pathFromUtf8(values.at("-C"));
    // Every positional argument after the package names an entry; none means all.
    arguments.names.assign(parsed.positional.begin() + 1, parsed.positional.end());
    arguments.force = values.contains("--force");
    return runExtract(arguments, streams);
  }
  if (name == "verify") return runVerify(pathFromUtf8(parsed.positional[0]), streams);
  if (name == "embed") {
    if (const int code = requireOptions(syntax, parsed, streams, {"--stub", "--package", "-o"})) return code;
    return runEmbed(embedArgumentsOf(parsed), streams);
  }
  CheckArguments arguments;
  arguments.package = pathFromUtf8(parsed.positional[0]);
  arguments.strict = values.contains("--strict");
  return runCheck(arguments, streams);
}

}  // namespace

int runPkgtool(const std::vector<std::string>& arguments, const ToolStreams& streams) {
  if (arguments.empty()) {
    streams.err << kOverview;
    return kExitUsage;
  }
  const std::string& command = arguments[0];
  // Recognised only as the first argument; after a command it is an unknown option.
  if (command == "--version" || command == "-V") {
    streams.out << "pkgtool " << PKGTOOL_VERSION << '\n';
    return kExitOk;
  }
  if (command == "-h" || command == "--help" || command == "help") {
    // "help pack" re-enters as "pack --help". An unknown name there gets the unknown-command
    // error, and words after the first are ignored.
    if (command == "help" && arguments.size() > 1) return runPkgtool({arguments[1], "--help"}, streams);
    streams.out << kOverview;
    return kExitOk;
  }
  const auto& syntaxes = commandSyntaxes();
  // Exact, case-sensitive match on the command name.
  const auto syntax = std::find_if(syntaxes.begin(), syntaxes.end(), [&](const CommandSyntax& each) { return each.name == command; });
  if (syntax == syntaxes.end()) return usageError(streams, "", "unknown command '" + command + "'");

  ParsedCommand parsed;
  if (const int code = parseCommand(*syntax, arguments, streams, parsed)) return code;
  // Help comes before the positional checks, so "pkgtool embed --help" works even though embed
  // takes no positional arguments.
  if (parsed.help) {
    streams.out << syntax->help;
    return kExitOk;
  }
  // Checked before dispatch, so dispatch may read positional[0] for every command whose minimum is
  // 1.
  if (parsed.positional.size() < syntax->minPositional) {
    return usageError(streams, syntax->name, "missing argument (see the usage)");
  }
  if (parsed.positional.size() > syntax->maxPositional) {
    // Names the first surplus argument: with a maximum of 1, that is positional[1].
    return usageError(streams, syntax->name, "unexpected argument '" + parsed.positional[syntax->maxPositional] + "'");
  }
  return dispatch(*syntax, parsed, streams);
}
