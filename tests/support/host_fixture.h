// Files for host scenario tests, set up and read back beside the simulated
// Windows (src/platform/host/host_sim.h) rather than through the seam: no
// fault, sharing rule or read-only medium of the simulation gets in the way,
// so they also fill the disc of an optical drive.
//
//   hostfix::startFreshWindows();                      // C: mapped, C:\TEMP
//   hostfix::writeFile("C:\\Game\\SETUP.INI", "[SETUP]\r\n", fileTimeOf(2004, 4, 1));
//   EXPECT_EQ(hostfix::readFile("C:\\Game\\SETUP.INI"), "[SETUP]\r\n");
//   hostfix::expectCleanScript();
//
// Paths are Windows paths of mapped drives; a path that cannot be resolved
// (or a file that cannot be made or read) fails the calling test. File times
// are Windows file times (fileTimeOf in package_fixture.h makes them).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace hostfix {

// hostsim::reset(), then drive C: mapped (fixed), the folder C:\TEMP made and
// set as the temporary folder, and C:\ as the current folder.
void startFreshWindows();

// Writes `bytes` at the path, making missing folders and replacing a file
// there (even a read-only one, which then stays read-only). A non-zero
// lastWrite becomes all three of its times.
void writeFile(const std::string& windowsPath, std::string_view bytes, plat::FileTime lastWrite = 0);
// Writes `bytes` at a host path (for example into a disc's folder before the
// disc is in a drive), making missing folders and replacing a file there.
void writeHostFile(const std::string& hostPath, std::string_view bytes);
// Makes the folder and its missing parents.
void makeFolder(const std::string& windowsPath);
// The bytes of the file; "" and a test failure when it cannot be read.
std::string readFile(const std::string& windowsPath);
// True when a file (not a folder) is at the path.
bool fileExists(const std::string& windowsPath);
// True when a folder is at the path.
bool folderExists(const std::string& windowsPath);
// The last-write time; 0 and a test failure when there is no such file.
plat::FileTime lastWriteTime(const std::string& windowsPath);
// Sets or clears the read-only attribute of a file or folder.
void setReadOnly(const std::string& windowsPath, bool readOnly = true);
// True when the file or folder has the read-only attribute.
bool isReadOnly(const std::string& windowsPath);

// Plants a link at the Windows path that leads to `hostTarget`, a host path
// that need not exist (usually in a folder outside every drive, made with
// hostsim::newHostFolder()): the simulation's junction or symbolic link.
// Missing folders above the link are made.
void plantLink(const std::string& windowsPath, const std::string& hostTarget);
// The names in a host folder, sorted; none when it is missing.
std::vector<std::string> hostFolderContents(const std::string& hostFolder);

// Expects that the scripted user saw no unexpected prompt, every scripted
// step was used, and the code under test did not misuse the seam.
void expectCleanScript();

}  // namespace hostfix
