#pragma once
// Timers placed on windows.
#include <cstdint>
#include <functional>
#include <string>

namespace qb {

class Window;

// A timer's mode: off, one tick, or a tick every Period ms from the moment
// the mode was set.
enum class TimerMode { Off = 0, Single = 1, Multiple = 2 };

class Timer {
 public:
  Timer(Window* owner, std::string name, int mode, int period);
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  int Mode() const { return static_cast<int>(mode_); }
  void SetMode(TimerMode mode);
  // By the mode's number: 0, 1 or 2.
  void SetMode(int mode) { SetMode(static_cast<TimerMode>(mode)); }
  bool Running() const { return mode_ != TimerMode::Off; }
  int Period() const { return period_; }
  const std::string& Name() const { return name_; }
  Window* Owner() const { return owner_; }

  // The tick; the framework passes the timer that raised it.
  std::function<void(Timer&)> Action;

  // Event loop side.
  int64_t Due() const { return due_; }
  uint64_t Serial() const { return serial_; }
  void Detach();  // the owner window is gone: the timer never ticks again
  void Fire();    // one tick, as the event loop delivers it

 private:
  Window* owner_;
  std::string name_;
  TimerMode mode_ = TimerMode::Off;
  int period_ = 0;
  int64_t due_ = 0;
  uint64_t serial_ = 0;
  bool detached_ = false;
};

}  // namespace qb
