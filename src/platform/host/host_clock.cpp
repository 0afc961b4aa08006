// The simulated clock: tick count, the time of the input being handled, the
// double-click time, and how long a file write takes.
#include "platform/host/host_world.h"

namespace hostsim {

using namespace detail;

void setTickCount(uint32_t now) {
  World& w = world();
  w.tickCount = now;
  w.inputTime = now;
  w.lastInputTime = now;
}

void advanceClock(uint32_t milliseconds) { world().tickCount += milliseconds; }

void setDoubleClickTime(uint32_t milliseconds) { world().doubleClickTime = milliseconds; }

void setWriteDuration(uint32_t milliseconds) { world().writeDuration = milliseconds; }

}  // namespace hostsim

namespace plat {

using namespace hostsim::detail;

uint32_t getInputTime() { return world().inputTime; }

uint32_t getTickCount() { return world().tickCount; }

uint32_t getDoubleClickTime() { return world().doubleClickTime; }

}  // namespace plat
