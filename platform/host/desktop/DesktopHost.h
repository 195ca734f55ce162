#pragma once
// The real host: Qt 6 Widgets on X11. This header stays free of Qt and X11 so
// that the program's entry point can include it; the handle's deleter lives in
// the host, so its owner needs no more than this.
#include <memory>

namespace qb {

class Host;

struct DesktopHostDeleter {
  void operator()(Host* host) const;
};
using DesktopHostPtr = std::unique_ptr<Host, DesktopHostDeleter>;

// Creates the application object and the X connection; call once, first.
DesktopHostPtr MakeDesktopHost(int& argc, char** argv);

}  // namespace qb
