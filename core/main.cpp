// The process entry: the desktop host, start-up, the event loop, finalization.
#include "core/App.h"
#include "platform/framework/Application.h"
#include "platform/host/desktop/DesktopHost.h"

int main(int argc, char** argv) {
  auto host = qb::MakeDesktopHost(argc, argv);
  qb::Runtime::Install(host.get());
  qb::_Main();
  qb::_Finalize();
  return qb::Runtime::Shutdown();
}
