#pragma once
// The monitors as RandR has them now, read on a connection of the host's own.
#include <memory>
#include <optional>

#include "platform/host/desktop/rules/MainMonitor.h"

namespace qb::x11 {

class MonitorWatch {
 public:
  MonitorWatch();
  ~MonitorWatch();
  MonitorWatch(const MonitorWatch&) = delete;
  MonitorWatch& operator=(const MonitorWatch&) = delete;

  // The main screen in the X server's pixels; read again only after RandR
  // has told of a change. Nothing where the server has no RandR 1.5.
  std::optional<rules::Area> Main();

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

}  // namespace qb::x11
