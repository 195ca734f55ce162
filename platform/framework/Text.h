#pragma once
// The text functions the program uses. Text is UTF-8; comparisons that the
// program makes between words ignore case (ASCII).
#include <cstdint>
#include <string>
#include <string_view>

namespace qb {

// Field `index` (1-based) of `text` split by `sep`; "" when out of range.
std::string NthField(std::string_view text, std::string_view sep, int index);
// Number of fields of `text` split by `sep` (1 for text without `sep`; 0 for "").
int CountFields(std::string_view text, std::string_view sep);
std::string Trim(std::string_view text);
// The last `count` bytes of `text`.
std::string RightB(std::string_view text, int count);
std::string Str(int64_t value);
std::string Str(double value);
std::string Chr(int code);
// Equality without regard to case.
bool TextEquals(std::string_view a, std::string_view b);

}  // namespace qb
