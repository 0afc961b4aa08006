// A program for the runner's own test (tests/wine/runner_test.sh): prints
// the code page, then exits with the code given, or sleeps for "sleep".
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  std::printf("ACP=%u\n", GetACP());
  std::fflush(stdout);
  if (argc > 1 && std::strcmp(argv[1], "sleep") == 0) {
    Sleep(120000);
    return 99;
  }
  return argc > 1 ? std::atoi(argv[1]) : 0;
}
