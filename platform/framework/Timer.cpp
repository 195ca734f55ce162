#include "platform/framework/Timer.h"

#include "platform/framework/Application.h"
#include "platform/framework/Window.h"

namespace qb {

Timer::Timer(Window* owner, std::string name, int mode, int period)
    : owner_(owner), name_(std::move(name)), period_(period), serial_(Runtime::NextTimerSerial()) {
  SetMode(mode);
}

Timer::~Timer() { Runtime::TimerRemoved(this); }

void Timer::SetMode(TimerMode mode) {
  mode_ = mode;
  if (detached_) return;
  if (mode_ == TimerMode::Off) {
    Runtime::TimerRemoved(this);
    return;
  }
  due_ = Runtime::Now() + (period_ > 0 ? period_ : 1);
  Runtime::TimerScheduled(this);
}

void Timer::Detach() {
  detached_ = true;
  Runtime::TimerRemoved(this);
}

void Timer::Fire() {
  if (detached_ || !Running()) return;
  if (mode_ == TimerMode::Single) {
    mode_ = TimerMode::Off;
    Runtime::TimerRemoved(this);
  } else {
    due_ += period_ > 0 ? period_ : 1;
    // A host that fell behind by more than a period skips the missed ticks
    // rather than delivering them in a burst.
    const int64_t now = Runtime::Now();
    if (due_ <= now) due_ = now + (period_ > 0 ? period_ : 1);
  }
  if (Action) Action(*this);
}

}  // namespace qb
