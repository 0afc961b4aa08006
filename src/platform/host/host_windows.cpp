// Top-level windows of the simulated Windows: the windows a test adds, the
// open dialog and the message box being shown, found by class and title.
#include <algorithm>

#include "platform/host/host_world.h"

namespace hostsim::detail {

namespace {

bool matches(const char* className, const char* title, std::string_view windowClass, std::string_view windowTitle) {
  return (!className || compareFolded(className, windowClass) == 0) && (!title || compareFolded(title, windowTitle) == 0);
}

}  // namespace

}  // namespace hostsim::detail

namespace hostsim {

using namespace detail;

plat::Window addWindow(const std::string& className, const std::string& title) {
  const uintptr_t handle = newHandle();
  world().windows.push_back(TopWindow{handle, className, title});
  return toHandle<plat::Window>(handle);
}

void removeWindow(plat::Window window) {
  auto& windows = world().windows;
  std::erase_if(windows, [&](const TopWindow& w) { return w.handle == fromHandle(window); });
}

const std::vector<plat::Window>& broughtToFront() { return world().broughtToFront; }

}  // namespace hostsim

namespace plat {

using namespace hostsim::detail;

Window findTopLevelWindow(const char* className, const char* title) {
  World& w = world();
  for (auto box = w.shownBoxes.rbegin(); box != w.shownBoxes.rend(); ++box) {
    if (matches(className, title, kDialogClass, box->caption)) return toHandle<Window>(box->handle);
  }
  if (w.openDialog) {
    const hostsim::DialogRecord& dialog = w.dialogs[w.openDialog->recordIndex];
    if (matches(className, title, kDialogClass, dialog.title)) return dialog.window;
  }
  for (const TopWindow& window : w.windows) {
    if (matches(className, title, window.className, window.title)) return toHandle<Window>(window.handle);
  }
  return nullptr;
}

void bringWindowToFront(Window window) { world().broughtToFront.push_back(window); }

}  // namespace plat
