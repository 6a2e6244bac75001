// Number formatting in the fixed format: "." decimal separator, "," thousands
// separator. Built with std::to_chars, which never consults the locale and
// rounds exactly representable ties to even (0.125 -> "0.12").
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "util/numformat.h"

namespace stridula {
namespace {

// Text for NaN and the infinities, shared by every format.
std::string nonFinite(double v) {
  if (std::isnan(v)) return "NAN";
  return v < 0 ? "-INF" : "INF";
}

std::string toChars(double v, std::chars_format fmt, int precision) {
  // Large enough for any fixed-notation double (309 integer digits) with 8 decimals.
  char buf[400];
  auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v, fmt, precision);
  return ec == std::errc() ? std::string(buf, p) : std::string();
}

// Fixed notation with `decimals` digits; a result that rounds to zero carries
// no minus sign ("-0.001" -> "0.00").
std::string fixed(double v, int decimals) {
  if (!std::isfinite(v)) return nonFinite(v);
  std::string s = toChars(v, std::chars_format::fixed, decimals);
  if (!s.empty() && s.front() == '-' && s.find_first_not_of("0.", 1) == std::string::npos) s.erase(0, 1);
  return s;
}

// Inserts "," every three digits into a string of decimal digits.
std::string groupDigits(std::string_view digits) {
  std::string out;
  out.reserve(digits.size() + digits.size() / 3);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

// Splits a to_chars scientific text "-d.dddde+xx" into sign, the significant
// digits without the point and the decimal exponent of the first digit.
struct Decimal {
  bool negative = false;
  std::string digits;
  int exponent = 0;
};

Decimal splitScientific(std::string_view s) {
  Decimal d;
  if (!s.empty() && s.front() == '-') {
    d.negative = true;
    s.remove_prefix(1);
  }
  const auto e = s.find('e');
  for (char c : s.substr(0, e))
    if (c != '.') d.digits.push_back(c);
  std::string_view exp = s.substr(e + 1);
  if (!exp.empty() && exp.front() == '+') exp.remove_prefix(1);
  std::from_chars(exp.data(), exp.data() + exp.size(), d.exponent);
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

}  // namespace

std::string FORMATP(double v) {
  if (!std::isfinite(v)) return nonFinite(v);
  const double r = std::nearbyint(v);  // ties to even under the default rounding mode
  std::string digits = toChars(std::fabs(r), std::chars_format::fixed, 0);
  std::string out = groupDigits(digits);
  if (r < 0) out.insert(out.begin(), '-');
  return out;
}

std::string FORMATE4(double v) {
  if (!std::isfinite(v)) return nonFinite(v);
  const std::string s = toChars(v, std::chars_format::scientific, 3);  // "-1.235e+03"
  const auto e = s.find('e');
  std::string out = s.substr(0, e);
  const char sign = s[e + 1];
  std::string exp = s.substr(e + 2);
  while (exp.size() < 3) exp.insert(exp.begin(), '0');
  out += 'E';
  out += sign;
  out += exp;
  return out;
}

std::string FORMATR2(double v) { return fixed(v, 2); }
std::string FORMATR4(double v) { return fixed(v, 4); }
std::string FORMATR8(double v) { return fixed(v, 8); }

std::string formatThousands(std::int64_t v, int width) {
  // Magnitude as unsigned so that INT64_MIN has one too.
  const std::uint64_t mag = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  char buf[24];
  auto [p, ec] = std::to_chars(buf, buf + sizeof buf, mag);
  (void)ec;
  std::string out = groupDigits(std::string_view(buf, static_cast<std::size_t>(p - buf)));
  if (v < 0) out.insert(out.begin(), '-');
  if (width > 0 && out.size() < static_cast<std::size_t>(width))
    out.insert(out.begin(), static_cast<std::size_t>(width) - out.size(), ' ');
  return out;
}

std::string formatReal(double v) {
  if (!std::isfinite(v)) return nonFinite(v);
  if (v == 0) return "0";

  // The shortest round-trip digits; when they need more than 15 significant
  // digits the value is written correctly rounded to 15 instead.
  char buf[64];
  auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  (void)ec;
  Decimal d = splitScientific(std::string_view(buf, static_cast<std::size_t>(p - buf)));
  if (d.digits.size() > 15) d = splitScientific(toChars(v, std::chars_format::scientific, 14));

  std::string out = d.negative ? "-" : "";
  const int n = static_cast<int>(d.digits.size());
  if (d.exponent >= -5 && d.exponent < 15) {
    if (d.exponent < 0) {
      out += "0.";
      out.append(static_cast<std::size_t>(-d.exponent - 1), '0');
      out += d.digits;
    } else if (n <= d.exponent + 1) {
      out += d.digits;
      out.append(static_cast<std::size_t>(d.exponent + 1 - n), '0');
    } else {
      out += d.digits.substr(0, static_cast<std::size_t>(d.exponent + 1));
      out += '.';
      out += d.digits.substr(static_cast<std::size_t>(d.exponent + 1));
    }
  } else {
    out += d.digits.front();
    if (n > 1) {
      out += '.';
      out += d.digits.substr(1);
    }
    out += d.exponent < 0 ? "E-" : "E+";
    out += std::to_string(std::abs(d.exponent));
  }
  return out;
}

std::string printfText(const char* format, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

std::string rightAligned(std::int64_t v, int width) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%*lld", width, static_cast<long long>(v));
  return buf;
}

std::string printfText(const char* format, long long v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

}  // namespace stridula
