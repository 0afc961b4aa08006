// The contract environment on the simulated Windows: drive C: mapped to a
// fresh folder, C:\TEMP as the temporary folder.
#include <filesystem>
#include <string>

#include "contract_env.h"
#include "platform/host/host_sim.h"
#include "platform/platform.h"

namespace {
int scratchCount = 0;
}

void contractReset() {
  hostsim::reset();
  hostsim::mapDrive('C');
  plat::makeDirectory("C:\\TEMP");
  hostsim::setTempFolder("C:\\TEMP");
  scratchCount = 0;
}

std::string contractScratchFolder() {
  const std::string folder = "C:\\scratch-" + std::to_string(++scratchCount);
  plat::makeDirectory(folder.c_str());
  return folder;
}

// A host symbolic link is the simulation's link.
bool contractMakeLink(const std::string& link, const std::string& target) {
  std::error_code error;
  std::filesystem::create_symlink(hostsim::hostPath(target), hostsim::hostPath(link), error);
  return !error;
}
