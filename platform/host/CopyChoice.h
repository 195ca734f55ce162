#pragma once
// Launching a program that runs in several copies brings one copy forward,
// not all of them. Which one is decided when the event that launched it has
// ended: the copy the program showed meanwhile (the palette shows the very
// process it means right after the launch), else the oldest.
#include <algorithm>
#include <utility>
#include <vector>

namespace qb {

class CopyChoice {
 public:
  // The running copies of the launched program, oldest first.
  void Begin(std::vector<int> copies) {
    copies_ = std::move(copies);
    chosen_ = 0;
  }
  // A process is being shown; it settles the choice when it is one of the copies.
  void Shown(int pid) {
    if (chosen_ == 0 && std::find(copies_.begin(), copies_.end(), pid) != copies_.end())
      chosen_ = pid;
  }
  // At the event's end: the copy still to bring forward, 0 when none is
  // (no launch waits, or the copy was shown already).
  int Take() {
    const int pid = chosen_ == 0 && !copies_.empty() ? copies_.front() : 0;
    copies_.clear();
    chosen_ = 0;
    return pid;
  }

 private:
  std::vector<int> copies_;
  int chosen_ = 0;
};

}  // namespace qb
