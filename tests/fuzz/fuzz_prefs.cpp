// Any bytes as the preferences file: reading gives a whole record, and that
// record, saved and read again, is the same record.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/App.h"
#include "core/PrefClass.h"
#include "platform/host/sim/SimHost.h"

namespace {

namespace fs = std::filesystem;

// One bundle for the whole run; the host removes it at exit.
struct Bundle {
  qb::SimHost sim;
  fs::path pref;
  Bundle() {
    pref = fs::path(sim.MakeTempBundle(false)).parent_path() / "ProcessPref";
    sim.Install();
    qb::_InitFileTypes();
    qb::_NewAppInstance();
  }
  ~Bundle() { qb::FileTypes::_Release(); }
};

Bundle& TheBundle() {
  static Bundle bundle;
  return bundle;
}

bool Same(const qb::PrefClass& a, const qb::PrefClass& b) {
  return a.WinLeft == b.WinLeft && a.WinTop == b.WinTop && a.LastExpose == b.LastExpose &&
         a.LastScreenCapture == b.LastScreenCapture && a.CommandKeyValue == b.CommandKeyValue &&
         a.OptionKeyValue == b.OptionKeyValue && a.ControlKeyValue == b.ControlKeyValue &&
         a.ShiftKeyValue == b.ShiftKeyValue;
}

void Print(const char* what, const qb::PrefClass& p) {
  std::fprintf(stderr, "%s: left %d top %d expose %zu bytes capture %zu bytes flags %d%d%d%d\n", what,
               p.WinLeft, p.WinTop, p.LastExpose.size(), p.LastScreenCapture.size(),
               p.CommandKeyValue, p.OptionKeyValue, p.ControlKeyValue, p.ShiftKeyValue);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bundle& b = TheBundle();
  {
    std::ofstream out(b.pref, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  qb::PrefClass read;
  read.ReadPrefMethod();
  if (read.LastExpose.size() > 255 || read.LastScreenCapture.size() > 255) {
    Print("read", read);
    std::abort();
  }
  read.SavePrefMethod();
  qb::PrefClass again;
  again.ReadPrefMethod();
  if (!Same(read, again)) {
    Print("read", read);
    Print("saved and read again", again);
    std::abort();
  }
  return 0;
}
