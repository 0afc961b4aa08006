// The GUI entry of updater.exe. Only the module instance is used; the
// command line and the show state are ignored.
#include <windows.h>

#include "app/startup.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  static UpdaterState state;
  return runUpdater(state, reinterpret_cast<plat::Instance>(instance));
}
