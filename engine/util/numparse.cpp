// Parsing in the fixed number format and the small arithmetic helpers.
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "util/numformat.h"

namespace stridula {

// Blanks around the number are dropped and one leading '+' is skipped, because from_chars accepts
// a '-' but not a '+'; the parse must then consume every remaining character, so " 12.5 " gives
// 12.5, while "12.5x" or a value out of double range gives nullopt.
std::optional<double> parseReal(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  if (text.front() == '+') text.remove_prefix(1);
  double v = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
  if (ec != std::errc() || p != text.data() + text.size()) return std::nullopt;
  return v;
}

std::optional<std::int64_t> parseInteger(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  if (text.front() == '+') text.remove_prefix(1);
  std::int64_t v = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || p != text.data() + text.size()) return std::nullopt;
  return v;
}

bool STR2BOOL(std::string_view text) {
  // Only a text of exactly four characters can match: "TRUE" and "True" are true, while " true"
  // and "1" are false.
  if (text.size() != 4) return false;
  const char* t = "true";
  for (std::size_t i = 0; i < 4; ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != t[i]) return false;
  return true;
}

// The absolute difference, got by subtracting the smaller value from the larger.
double DELTAD(double a, double b) { return a > b ? a - b : b - a; }

std::int32_t DELTAL(std::int32_t a, std::int32_t b) { return a > b ? a - b : b - a; }

// std::nearbyint follows the current rounding mode; under the default one 2.5 gives 2, 3.5 gives 4
// and -2.5 gives -2.
std::int64_t roundEven(double v) { return static_cast<std::int64_t>(std::nearbyint(v)); }

}  // namespace stridula
