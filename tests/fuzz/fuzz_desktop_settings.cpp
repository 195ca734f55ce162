// What other programs hand the desktop host to read: an XSETTINGS manager's
// property (any client may own the selection) and the desktop entries and
// settings files any package may install. Read or not, nothing is read past
// the input, and what is found comes from it.
//
// Input: the bytes of an _XSETTINGS_SETTINGS property; the same bytes as the
// text of a desktop entry and of an ini file.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/host/desktop/rules/DesktopEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qb::rules;
  const std::vector<uint8_t> bytes(data, data + size);
  // Each heap copy is exactly the input: a read past it is a fault the sanitizer sees.
  if (auto value = XSettingsString(bytes, "Net/IconThemeName")) {
    const std::vector<uint8_t> wanted(value->begin(), value->end());
    const auto found = std::search(bytes.begin(), bytes.end(), wanted.begin(), wanted.end());
    if (found == bytes.end() && !value->empty()) std::abort();
  }
  const std::string text(reinterpret_cast<const char*>(data), size);
  const DesktopEntry e = ParseDesktopEntry(text);
  if (auto argv = SplitExec(e.exec)) {
    const std::string program = StartedProgram(*argv);
    if (!program.empty() && program.size() > e.exec.size()) std::abort();
  }
  const std::string theme = IniValue(text, "Icons", "Theme");
  if (theme.size() > text.size()) std::abort();
  return 0;
}
