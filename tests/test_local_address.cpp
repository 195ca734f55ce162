// The address shown and copied as the machine's: which interface list gives which.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/desktop/rules/LocalAddress.h"

namespace qb::test {
using rules::ChooseLocalAddress;
using rules::InterfaceAddress;
namespace {

// Flag bits that are OR-ed into one int so a call sets up, running and loopback together; kLive,
// value 3, is an interface that is up and has a link.
enum Flags { kUp = 1, kRunning = 2, kLoopback = 4 };
constexpr int kLive = kUp | kRunning;

InterfaceAddress Addr(const std::string& name, int flags, const std::string& text) {
  InterfaceAddress a;
  a.name = name;
  a.up = flags & kUp;
  a.running = flags & kRunning;
  a.loopback = flags & kLoopback;
  a.ipv6 = text.find(':') != std::string::npos;
  // inet_pton returns 1 only when the text parses, so a mistyped address in a row fails the
  // current test and prints that text.
  EXPECT_EQ(inet_pton(a.ipv6 ? AF_INET6 : AF_INET, text.c_str(), a.bytes.data()), 1) << text;
  return a;
}

TEST(LocalAddress, ChoosesALiveNonLoopbackInterfaceIPv4FirstThenAGlobalIPv6) {
  const InterfaceAddress lo = Addr("lo", kLive | kLoopback, "127.0.0.1");
  const InterfaceAddress lo6 = Addr("lo", kLive | kLoopback, "::1");
  struct Row {
    const char* what;
    std::vector<InterfaceAddress> list;
    std::string route;
    std::string expected;
  } rows[] = {
      {"nothing but the loopback", {lo, lo6}, "", "127.0.0.1"},
      {"an empty list", {}, "", "127.0.0.1"},
      {"one live interface", {lo, Addr("eth0", kLive, "192.168.1.5")}, "", "192.168.1.5"},
      {"the default route's interface before an earlier one",
       {Addr("docker0", kLive, "172.17.0.1"), Addr("eth0", kLive, "10.0.0.7")}, "eth0", "10.0.0.7"},
      {"the first when the route names none of them",
       {Addr("eth0", kLive, "10.0.0.7"), Addr("eth1", kLive, "10.0.1.7")}, "wlan0", "10.0.0.7"},
      {"up without a link (no cable) does not count",
       {Addr("eth0", kUp, "10.0.0.7"), Addr("wlan0", kLive, "10.0.9.9")}, "eth0", "10.0.9.9"},
      {"down does not count", {lo, Addr("eth0", kRunning, "10.0.0.7")}, "", "127.0.0.1"},
      {"a loopback-flagged interface with another address does not count",
       {Addr("lo", kLive | kLoopback, "127.0.1.1")}, "", "127.0.0.1"},
      {"IPv6 only: the first global address",
       {lo, lo6, Addr("eth0", kLive, "fe80::1"), Addr("eth0", kLive, "2001:db8::5"),
        Addr("eth1", kLive, "2001:db8::6")},
       "", "2001:db8::5"},
      {"IPv6 only: link-local, multicast and mapped addresses are not global",
       {Addr("eth0", kLive, "fe80::1"), Addr("eth0", kLive, "ff02::1"),
        Addr("eth0", kLive, "::ffff:10.0.0.1"), Addr("eth0", kLive, "::")},
       "", "127.0.0.1"},
      {"IPv6 on an interface without a link does not count",
       {Addr("eth0", kUp, "2001:db8::5"), Addr("eth1", kLive, "2001:db8::6")}, "", "2001:db8::6"},
      {"IPv4 wins over an earlier IPv6",
       {Addr("eth0", kLive, "2001:db8::5"), Addr("eth0", kLive, "10.0.0.7")}, "", "10.0.0.7"},
  };
  // Printing the row's description on failure names the case that broke.
  for (const Row& r : rows) {
    EXPECT_EQ(ChooseLocalAddress(r.list, r.route), r.expected) << r.what;
  }
}

}  // namespace
}  // namespace qb::test
