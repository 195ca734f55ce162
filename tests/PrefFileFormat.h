#pragma once
// The preferences file's layout, decoded straight from its bytes so that the
// program's reader and writer are checked against the format rather than
// against each other: a 2-byte big-endian left and top, two texts of a length
// byte and that many bytes, then one byte per flag in the file's order
// Command, Option, Control, Shift (non-zero is true).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qb::test {

// The file the first start writes: no saved place, no last Exposé or capture,
// Command, Option and Control chosen, Shift not.
inline const std::vector<uint8_t> kDefaultPref{0, 0, 0, 0, 0, 0, 1, 1, 1, 0};

struct PrefFileImage {
  int32_t winLeft = 0, winTop = 0;
  std::string lastExpose, lastScreenCapture;
  bool command = false, option = false, control = false, shift = false;

  bool operator==(const PrefFileImage&) const = default;
};

// The record a whole file holds, and the file's exact length (10 bytes and
// the two texts); nothing when the bytes end before the last flag.
struct DecodedPrefFile {
  PrefFileImage image;
  size_t length = 0;
};

inline std::optional<DecodedPrefFile> DecodePrefFile(const std::vector<uint8_t>& b) {
  DecodedPrefFile d;
  size_t at = 0;
  const auto has = [&](size_t n) { return b.size() >= at + n; };
  const auto signed16 = [&] {
    const int v = (b[at] << 8) | b[at + 1];
    at += 2;
    return static_cast<int32_t>(v >= 0x8000 ? v - 0x10000 : v);
  };
  const auto text = [&](std::string& out) {
    if (!has(1)) return false;
    const size_t n = b[at++];
    if (!has(n)) return false;
    out.assign(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + n));
    at += n;
    return true;
  };
  if (!has(4)) return std::nullopt;
  d.image.winLeft = signed16();
  d.image.winTop = signed16();
  if (!text(d.image.lastExpose) || !text(d.image.lastScreenCapture) || !has(4)) return std::nullopt;
  d.image.command = b[at] != 0;
  d.image.option = b[at + 1] != 0;
  d.image.control = b[at + 2] != 0;
  d.image.shift = b[at + 3] != 0;
  d.length = at + 4;
  return d;
}

}  // namespace qb::test
