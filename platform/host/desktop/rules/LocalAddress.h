#pragma once
// Which of the machine's addresses is shown and copied as its own. Plain
// types: the desktop host reads the interfaces, this only chooses.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qb::rules {

struct InterfaceAddress {
  std::string name;  // the interface
  bool up = false, running = false, loopback = false;
  bool ipv6 = false;
  std::array<uint8_t, 16> bytes{};  // network order; an IPv4 address is the first 4
};

// Only interfaces that are up, have a link and are not the loopback count.
// Their IPv4 address, the default route's interface first; else their first
// global IPv6 address; else 127.0.0.1.
std::string ChooseLocalAddress(const std::vector<InterfaceAddress>& addresses,
                               const std::string& defaultRouteInterface);

}  // namespace qb::rules
