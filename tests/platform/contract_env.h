// The environment of the seam's contract tests: the one thing that differs
// between the simulated Windows and the real one. The tests themselves use
// platform.h only; contract_env_host.cpp and contract_env_win32.cpp implement
// this adapter.
#pragma once

#include <string>

// Called before every contract test: a usable environment with a fixed drive
// holding a writable scratch area and a temporary folder. Handles left open
// by an earlier test are not this adapter's business.
void contractReset();

// A fresh, empty folder on a fixed drive, as a Windows path without a
// trailing backslash ("C:\...\scratch-3"). Each call gives a new folder.
std::string contractScratchFolder();

// Makes a link at `link` (a Windows path in an existing folder) that leads to
// `target` (a Windows path that need not exist): the platform's symbolic
// link or junction. False when this environment cannot make links.
bool contractMakeLink(const std::string& link, const std::string& target);
