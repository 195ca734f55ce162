/*
 * Picks one address from the interface list gathered by the caller. Interfaces that are down,
 * without a link or loopback are dropped, and an address inet_ntop cannot print is skipped. IPv4
 * on the default-route interface wins, then the first IPv4 seen, then the first global IPv6
 * address, then 127.0.0.1.
 */
#include "platform/host/desktop/rules/LocalAddress.h"

#include <arpa/inet.h>
#include <sys/socket.h>

namespace qb::rules {

namespace {

std::string Text(const InterfaceAddress& a) {
  char text[INET6_ADDRSTRLEN] = {};
  // The family picks how many of the 16 bytes inet_ntop reads: 4 for IPv4, all 16 for IPv6.
  if (!inet_ntop(a.ipv6 ? AF_INET6 : AF_INET, a.bytes.data(), text, sizeof text)) return {};
  return text;
}

// Not the unspecified or loopback address, not link- or site-local, not
// multicast, not an IPv4 address in IPv6 clothes.
bool GlobalIPv6(const std::array<uint8_t, 16>& b) {
  bool zeroTo10 = true;
  for (int i = 0; i < 10; ++i) zeroTo10 = zeroTo10 && b[i] == 0;
  // With ten zero bytes first, bytes 10 and 11 of 0 or 0xff mark the ::/96 and ::ffff:0:0/96
  // forms.
  if (zeroTo10 && ((b[10] == 0 && b[11] == 0) || (b[10] == 0xff && b[11] == 0xff))) {
    return false;  // ::, ::1, IPv4-compatible and IPv4-mapped
  }
  if (b[0] == 0xff) return false;                  // multicast
  // Second byte's top bit set after 0xfe covers fe80 through feff.
  if (b[0] == 0xfe && (b[1] & 0x80)) return false;  // fe80::/10 and fec0::/10
  return true;
}

}  // namespace

std::string ChooseLocalAddress(const std::vector<InterfaceAddress>& addresses,
                               const std::string& defaultRouteInterface) {
  std::string first, onRoute, firstV6;
  for (const auto& a : addresses) {
    if (!a.up || !a.running || a.loopback) continue;
    const std::string text = Text(a);
    if (text.empty()) continue;
    if (a.ipv6) {
      // Only the first global IPv6 address is kept, and IPv6 never competes with IPv4 below.
      if (firstV6.empty() && GlobalIPv6(a.bytes)) firstV6 = text;
      continue;
    }
    if (first.empty()) first = text;
    // The default-route match is by interface name; an empty route name matches only an interface
    // with an empty name.
    if (onRoute.empty() && a.name == defaultRouteInterface) onRoute = text;
  }
  if (!onRoute.empty()) return onRoute;
  if (!first.empty()) return first;
  if (!firstV6.empty()) return firstV6;
  return "127.0.0.1";
}

}  // namespace qb::rules
