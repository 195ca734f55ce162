// Any bytes as the preferences file: reading gives a whole record, which for a
// whole file is the record the file's layout holds; that record saved is
// exactly its layout's bytes, and read again is the same record.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/App.h"
#include "core/PrefClass.h"
#include "platform/host/sim/SimHost.h"
#include "tests/PrefFileFormat.h"

namespace {

namespace fs = std::filesystem;

// One bundle for the whole run; the host removes it at exit.
struct Bundle {
  // Installed once for the whole run, so each input pays only for writing, reading and saving the
  // file.
  qb::SimHost sim;
  fs::path pref;
  Bundle() {
    // The preferences file sits in the parent folder of the temporary bundle, under the name
    // "ProcessPref"; each input overwrites it there, and PrefClass reads and saves that same path.
    pref = fs::path(sim.MakeTempBundle(false)).parent_path() / "ProcessPref";
    sim.Install();
    qb::_InitFileTypes();
    qb::_NewAppInstance();
  }
  // Runs at process exit, when the function-local static in TheBundle is destroyed.
  ~Bundle() { qb::FileTypes::_Release(); }
};

Bundle& TheBundle() {
  // Built on the first input, not at load, so the host and application exist before any record is
  // read.
  static Bundle bundle;
  return bundle;
}

// The eight fields in the member order of PrefFileImage, so one == compares a read record with a
// decoded layout.
qb::test::PrefFileImage Image(const qb::PrefClass& p) {
  return {p.WinLeft,         p.WinTop,         p.LastExpose,      p.LastScreenCapture,
          p.CommandKeyValue, p.OptionKeyValue, p.ControlKeyValue, p.ShiftKeyValue};
}

std::vector<uint8_t> FileBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  // An ifstream that could not open the file yields an empty vector here.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Print(const char* what, const qb::PrefClass& p) {
  // Gives the strings' lengths, not their text: they come from arbitrary input bytes.
  std::fprintf(stderr, "%s: left %d top %d expose %zu bytes capture %zu bytes flags %d%d%d%d\n", what,
               p.WinLeft, p.WinTop, p.LastExpose.size(), p.LastScreenCapture.size(),
               p.CommandKeyValue, p.OptionKeyValue, p.ControlKeyValue, p.ShiftKeyValue);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bundle& b = TheBundle();
  {
    // Closed at the end of this block, so the bytes are on disk before ReadPrefMethod opens the
    // file.
    std::ofstream out(b.pref, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  qb::PrefClass read;
  read.ReadPrefMethod();
  // A string longer than one length byte can state is a failure, whatever the input held.
  if (read.LastExpose.size() > 255 || read.LastScreenCapture.size() > 255) {
    Print("read", read);
    std::abort();
  }
  // Empty for input that is not a whole layout; only then is the field-by-field comparison
  // skipped.
  const auto input = qb::test::DecodePrefFile(std::vector<uint8_t>(data, data + size));
  if (input && !(Image(read) == input->image)) {
    Print("read", read);
    std::fprintf(stderr, "the file's layout holds: left %d top %d flags %d%d%d%d\n", input->image.winLeft,
                 input->image.winTop, input->image.command, input->image.option, input->image.control,
                 input->image.shift);
    std::abort();
  }
  read.SavePrefMethod();
  const std::vector<uint8_t> saved = FileBytes(b.pref);
  const auto written = qb::test::DecodePrefFile(saved);
  // The saved file must decode with no trailing bytes, and to exactly the record that was read.
  if (!written || written->length != saved.size() || !(written->image == Image(read))) {
    Print("read", read);
    std::fprintf(stderr, "saved as %zu bytes that do not lay that record out\n", saved.size());
    std::abort();
  }
  // A fresh record read from the saved file must match the first, so saving and reading are
  // inverse.
  qb::PrefClass again;
  again.ReadPrefMethod();
  if (!(Image(read) == Image(again))) {
    Print("read", read);
    Print("saved and read again", again);
    std::abort();
  }
  return 0;
}
