/*
 * String helpers that work on bytes: splitting fields by a separator, trimming, byte suffixes,
 * number and code-point formatting, and a case-blind comparison. NthField and CountFields both
 * search through FindSep, which treats an empty separator as never found.
 */
#include "platform/framework/Text.h"

#include <cctype>
#include <cmath>
#include <cstdio>

namespace qb {

namespace {
// Byte offset of the next `sep` at or after `from`, or npos.
size_t FindSep(std::string_view text, std::string_view sep, size_t from) {
  if (sep.empty()) return std::string_view::npos;
  return text.find(sep, from);
}
}  // namespace

std::string NthField(std::string_view text, std::string_view sep, int index) {
  // With an empty separator the whole text is field 1 and no other field exists. An index below 1
  // always gives an empty string.
  if (index < 1 || sep.empty()) return index == 1 ? std::string(text) : std::string();
  size_t start = 0;
  // Skips index-1 separators. For example, NthField("a,b,c", ",", 2) finds the comma at 1, so
  // start is 2; the next comma is at 3, giving "b".
  for (int i = 1; i < index; ++i) {
    size_t p = FindSep(text, sep, start);
    if (p == std::string_view::npos) return {};
    start = p + sep.size();
  }
  size_t end = FindSep(text, sep, start);
  return std::string(text.substr(start, end == std::string_view::npos ? text.npos : end - start));
}

int CountFields(std::string_view text, std::string_view sep) {
  if (text.empty()) return 0;
  if (sep.empty()) return 1;
  // Counts separators plus one, so "a,,b" gives 3 and "a," gives 2, with an empty last field.
  int n = 1;
  for (size_t p = FindSep(text, sep, 0); p != std::string_view::npos;
       p = FindSep(text, sep, p + sep.size()))
    ++n;
  return n;
}

std::string Trim(std::string_view text) {
  // Each byte is cast to unsigned char because bytes above 0x7F are negative chars, which
  // std::isspace must not receive.
  size_t b = 0, e = text.size();
  while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
  return std::string(text.substr(b, e - b));
}

std::string RightB(std::string_view text, int count) {
  if (count <= 0) return {};
  size_t n = static_cast<size_t>(count);
  return n >= text.size() ? std::string(text) : std::string(text.substr(text.size() - n));
}

std::string Str(int64_t value) { return std::to_string(value); }

std::string Str(double value) {
  // Whole values below 1e15 in magnitude print as integers, so 3.0 gives "3". Others use %.7g: 0.1
  // gives "0.1" and 1e15 gives "1e+15".
  if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15)
    return std::to_string(static_cast<int64_t>(value));
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.7g", value);
  return buf;
}

std::string Chr(int code) {
  std::string out;
  auto c = static_cast<uint32_t>(code);
  // UTF-8 by range. For example, 0xE9 gives 0xC0|3 = C3, then 0x80|0x29 = A9. Codes from 0x110000
  // up, and negative codes (huge once unsigned), give "".
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x110000) {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

bool TextEquals(std::string_view a, std::string_view b) {
  // The lengths are compared in bytes first, then each byte pair goes through std::tolower.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace qb
