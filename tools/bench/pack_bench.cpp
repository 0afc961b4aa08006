// Prints how fast pkgtool packs and how much memory it takes: `pkgtool pack`
// run as a publisher runs it, at -j 1 and at one thread per processor, at
// the default level and with --best. Each figure is the median of several
// runs; the speed of -j N is also given as a ratio to -j 1 measured in the
// same run, and the peak memory of each run (its largest resident set)
// beside the bound it must stay under: the package plus twice the largest
// entry, over what pkgtool takes doing nothing (pkgtool --version; this
// includes the bench's own pages, which a child counts until it runs pkgtool). The CPU
// time shows what the threads cost beyond one when the machine is busy and
// the wall-clock speed cannot show it. Figures only; nothing is judged. Use
// a Release build.
//
//   pack_bench [--runs N] [--pkgtool PATH] [FOLDER]
//
// Without FOLDER, a generated update of about 40 MB is packed: text,
// executable code, sprite sheets, audio, data tables and bytes that do not
// compress, in files from 64 KB to 12 MB.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench.h"

namespace {

void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Words of a few letters in sentences: a game's script or its texts.
std::vector<uint8_t> makeText(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<std::string> words;
  for (int i = 0; i < 3000; ++i) {
    std::string word;
    const size_t length = 2 + random() % 9;
    for (size_t j = 0; j < length; ++j) word += static_cast<char>('a' + random() % 26);
    words.push_back(word);
  }
  std::vector<uint8_t> bytes;
  bytes.reserve(size);
  while (bytes.size() < size) {
    // Zipf-like: a few words are frequent.
    const size_t index = static_cast<size_t>(std::pow(static_cast<double>(random() % 1000000) / 1e6, 3) * 3000);
    bytes.insert(bytes.end(), words[index].begin(), words[index].end());
    bytes.push_back(random() % 12 == 0 ? '\n' : ' ');
  }
  bytes.resize(size);
  return bytes;
}

// The machine's own programs, one after the other: executable code.
std::vector<uint8_t> makeCode(size_t size) {
  std::vector<uint8_t> bytes;
  for (const char* path : {"/bin/bash", "/usr/bin/xz", "/usr/bin/cmake", "/usr/bin/gdb", "/usr/bin/perl"}) {
    std::ifstream in(path, std::ios::binary);
    bytes.insert(bytes.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (bytes.size() >= size) break;
  }
  if (bytes.empty()) bytes = makeText(size, 99);
  while (bytes.size() < size) bytes.insert(bytes.end(), bytes.begin(), bytes.begin() + std::min(bytes.size(), size - bytes.size()));
  bytes.resize(size);
  return bytes;
}

std::vector<uint8_t> makeNoise(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(size);
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
  return bytes;
}

void makeUpdateFolder(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  const std::string manifest =
      "[SETUP]\r\nCompanyName=Maker\r\nGameTitle=Game\r\nGameClass=GameWindow\r\nGameDir=Game\r\n"
      "[UPDATE]\r\nUpdateFile00=GAME.EXE\r\n";
  writeFile(folder / "UPDATE.INI", std::vector<uint8_t>(manifest.begin(), manifest.end()));
  writeFile(folder / "GAME.EXE", makeCode(6 << 20));
  writeFile(folder / "SCRIPT.TXT", makeText(8 << 20, 1));
  writeFile(folder / "SPRITES.BIN", makeSpriteSheet(1024, (12 << 20) / 1024, 2));
  writeFile(folder / "VOICE.WAV", makeAudio((8 << 20) / 4, 3));
  writeFile(folder / "MOVIE.DAT", makeNoise(4 << 20, 4));
  for (uint32_t i = 0; i < 30; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "TABLE%02u.DAT", i);
    writeFile(folder / name, makeTables((64 << 10) / 32, 10 + i));
  }
}

struct Run {
  double seconds = 0;
  double cpuSeconds = 0;
  double peakMegabytes = 0;
  bool ok = false;
};

// pkgtool with these arguments, its output thrown away; the wall time and
// the child's largest resident set.
Run runPkgtool(const std::string& pkgtool, const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(pkgtool.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  Run run;
  std::fflush(stdout);  // or the child's stdio would write it again
  const double start = wallSeconds();
  const pid_t child = fork();
  if (child == 0) {
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    execv(pkgtool.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child) return run;
  run.seconds = wallSeconds() - start;
  const auto seconds = [](timeval time) { return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6; };
  run.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  run.peakMegabytes = static_cast<double>(usage.ru_maxrss) * 1024.0 / 1e6;  // kibibytes on Linux
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 3;
  std::string pkgtool = PKGTOOL_PATH;
  std::filesystem::path folder;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (argument == "--pkgtool" && i + 1 < argc) {
      pkgtool = argv[++i];
    } else if (!argument.starts_with("-") && folder.empty()) {
      folder = argument;
    } else {
      std::fprintf(stderr, "usage: pack_bench [--runs N] [--pkgtool PATH] [FOLDER]\n");
      return 2;
    }
  }
  const std::filesystem::path scratch = std::filesystem::temp_directory_path() / ("pack_bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(scratch);
  if (folder.empty()) {
    folder = scratch / "update";
    // Made by a child process: a process's peak memory counts what it had
    // before it started pkgtool, so this one stays small.
    std::fflush(stdout);
    const pid_t maker = fork();
    if (maker == 0) {
      makeUpdateFolder(folder);
      _exit(0);
    }
    int made = 0;
    if (maker < 0 || waitpid(maker, &made, 0) != maker || !WIFEXITED(made) || WEXITSTATUS(made) != 0) {
      std::fprintf(stderr, "pack_bench: cannot make the sample update\n");
      return 1;
    }
  }
  uint64_t inputBytes = 0;
  uint64_t largest = 0;
  for (const auto& item : std::filesystem::directory_iterator(folder)) {
    if (!item.is_regular_file()) continue;
    inputBytes += item.file_size();
    largest = std::max<uint64_t>(largest, item.file_size());
  }
  const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
  std::printf("pkgtool: %s\nfolder: %s (%.1f MB, largest file %.1f MB); %d runs each, medians; %u processors\n",
              pkgtool.c_str(), folder.c_str(), static_cast<double>(inputBytes) / 1e6,
              static_cast<double>(largest) / 1e6, runs, processors);
  const Run idle = runPkgtool(pkgtool, {"--version"});
  std::printf("pkgtool doing nothing: %.1f MB resident\n\n", idle.peakMegabytes);
  std::printf("%-8s %4s %8s %8s %9s %8s %9s %9s\n", "level", "-j", "MB/s", "vs -j 1", "CPU s", "package", "peak MB",
              "bound MB");  // peak: over pkgtool doing nothing

  const std::string output = (scratch / "bench.pkg").string();
  int status = 0;
  for (const char* level : {"default", "best"}) {
    double singleSpeed = 0;
    std::vector<unsigned> threadCounts = {1};
    if (processors > 1) threadCounts.push_back(processors);
    for (const unsigned threads : threadCounts) {
      std::vector<std::string> arguments = {"pack", folder.string(), "-o", output, "--force", "-j", std::to_string(threads)};
      if (std::string(level) == "best") arguments.push_back("--best");
      std::vector<double> speeds;
      std::vector<double> cpu;
      std::vector<double> peaks;
      for (int i = 0; i < runs; ++i) {
        const Run run = runPkgtool(pkgtool, arguments);
        if (!run.ok) {
          std::fprintf(stderr, "pack_bench: pkgtool pack (%s, -j %u) failed\n", level, threads);
          status = 1;
          break;
        }
        speeds.push_back(static_cast<double>(inputBytes) / 1e6 / run.seconds);
        cpu.push_back(run.cpuSeconds);
        peaks.push_back(run.peakMegabytes - idle.peakMegabytes);
      }
      if (speeds.size() != static_cast<size_t>(runs)) continue;
      const double speed = median(speeds);
      if (threads == 1) singleSpeed = speed;
      const auto package = static_cast<double>(std::filesystem::file_size(output));
      const double bound = (package + 2.0 * static_cast<double>(largest)) / 1e6;
      std::printf("%-8s %4u %8.1f %7.2fx %9.2f %7.1fM %9.1f %9.1f\n", level, threads, speed, speed / singleSpeed,
                  median(cpu), package / 1e6, median(peaks), bound);
    }
  }
  std::filesystem::remove_all(scratch);
  return status;
}
