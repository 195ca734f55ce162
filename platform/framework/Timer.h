#pragma once
// Timers placed on windows. Mode 0 is off, 1 ticks once, 2 ticks every
// Period ms from the moment the mode was set.
#include <cstdint>
#include <functional>
#include <string>

namespace qb {

class Window;

class Timer {
 public:
  Timer(Window* owner, std::string name, int mode, int period);
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  int Mode() const { return mode_; }
  void SetMode(int mode);
  int Period() const { return period_; }
  void SetPeriod(int ms);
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
  int mode_ = 0;
  int period_ = 0;
  int64_t due_ = 0;
  uint64_t serial_ = 0;
  bool detached_ = false;
};

}  // namespace qb
