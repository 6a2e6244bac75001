#pragma once
// Number formats. Every number written to or read from files, settings tables
// and labels uses one fixed format (decimal ".", thousands ",", date "/"),
// never the user's locale.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace stridula {

std::string FORMATP(double v);   // rounded to whole, thousands separators: 1,235
std::string FORMATE4(double v);  // 1.235E+003
std::string FORMATR2(double v);  // 1234.57
std::string FORMATR4(double v);  // 1234.5679
std::string FORMATR8(double v);  // 1234.56789000

// Whole number with thousands separators, right-aligned to at least `width`
// characters ("%6.0n" is formatThousands(v, 6)).
std::string formatThousands(std::int64_t v, int width = 0);

// Shortest text with at most 15 significant digits that reads back to the same
// double when one exists (else 15 digits): 0.25, 2000, -1.5E-7. Used for every
// real in tables and settings.
std::string formatReal(double v);
// printf of one number with a fixed format ("%6.2f", "%3lld"). printf reads
// the decimal point of LC_NUMERIC, which the processes keep at "C" (the
// desktop application resets it after the toolkit has set the user's locale).
std::string printfText(const char* format, double v);
std::string printfText(const char* format, long long v);
// A whole number right-aligned in width characters ("%*lld").
std::string rightAligned(std::int64_t v, int width);

// Parsing in the fixed format; nullopt when the whole text is not a number.
std::optional<double> parseReal(std::string_view text);
std::optional<std::int64_t> parseInteger(std::string_view text);

bool STR2BOOL(std::string_view text);  // lower-cased text equals "true"
double DELTAD(double a, double b);
std::int32_t DELTAL(std::int32_t a, std::int32_t b);
template <typename T>
bool ININTERVAL(T x, T lo, T hi) {
  return lo <= x && x <= hi;
}

// Round half to even, the rounding of the system wherever it says "round".
std::int64_t roundEven(double v);

}  // namespace stridula
