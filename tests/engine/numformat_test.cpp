/*
 * Checks the number formatters against fixed tables and against random round trips. FORMATP,
 * FORMATE4 and FORMATR2/4/8 are compared row by row with expected texts. Every formatter must give
 * the same texts for NaN and the infinities. formatThousands is checked with padding widths, and
 * formatReal is checked both for its exact text and for reading back through parseReal. The last
 * test draws from a fixed-seed xorshift generator, so every run sees the same 20000 draws and a
 * failure can be repeated.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "util/numformat.h"

namespace stridula {
namespace {

// The rows fix the rounding rules. Exact binary ties go to the even neighbour at every precision,
// so 0.125 gives "0.12" and 0.375 gives "0.38" with two decimals, and 999.5 rounds to 1000 and
// gains a separator. FORMATE4 can carry into the exponent, as 9.9996e15 becomes "1.000E+016".
// FORMATR8 shows the double's own digits, as "...0.40000010" for 1234567890.4. -0.001 loses its
// sign in FORMATP and FORMATR2 but keeps it in FORMATR4.
TEST(NumFormat, FixedFormatsRoundAndSeparate) {
  const struct {
    double v;
    const char* p;
    const char* e4;
    const char* r2;
    const char* r4;
    const char* r8;
  } cases[] = {
      {1234.56789, "1,235", "1.235E+003", "1234.57", "1234.5679", "1234.56789000"},
      {-1234.56789, "-1,235", "-1.235E+003", "-1234.57", "-1234.5679", "-1234.56789000"},
      {0, "0", "0.000E+000", "0.00", "0.0000", "0.00000000"},
      {2.5, "2", "2.500E+000", "2.50", "2.5000", "2.50000000"},  // FORMATP: tie to even
      {3.5, "4", "3.500E+000", "3.50", "3.5000", "3.50000000"},
      {-2.5, "-2", "-2.500E+000", "-2.50", "-2.5000", "-2.50000000"},
      {0.125, "0", "1.250E-001", "0.12", "0.1250", "0.12500000"},  // exact tie: even
      {0.375, "0", "3.750E-001", "0.38", "0.3750", "0.37500000"},
      {1.005, "1", "1.005E+000", "1.00", "1.0050", "1.00500000"},  // 1.00499999999999989...
      {-0.001, "0", "-1.000E-003", "0.00", "-0.0010", "-0.00100000"},
      {-0.4, "0", "-4.000E-001", "-0.40", "-0.4000", "-0.40000000"},
      {999.5, "1,000", "9.995E+002", "999.50", "999.5000", "999.50000000"},
      {1234567890.4, "1,234,567,890", "1.235E+009", "1234567890.40", "1234567890.4000", "1234567890.40000010"},
      {1.23456e-120, "0", "1.235E-120", "0.00", "0.0000", "0.00000000"},
      {9.9996e15, "9,999,600,000,000,000", "1.000E+016", "9999600000000000.00", "9999600000000000.0000",
       "9999600000000000.00000000"},
  };
  for (const auto& c : cases) {
    // Tags any failure below with the input value, since the five expectations share one row.
    SCOPED_TRACE(c.v);
    EXPECT_EQ(FORMATP(c.v), c.p);
    EXPECT_EQ(FORMATE4(c.v), c.e4);
    EXPECT_EQ(FORMATR2(c.v), c.r2);
    EXPECT_EQ(FORMATR4(c.v), c.r4);
    EXPECT_EQ(FORMATR8(c.v), c.r8);
  }
}

TEST(NumFormat, NonFiniteValuesHaveFixedTexts) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The braced list deduces a single std::initializer_list element type, so all six formatters
  // must share one function-pointer type for this loop to compile.
  for (auto f : {FORMATP, FORMATE4, FORMATR2, FORMATR4, FORMATR8, formatReal}) {
    EXPECT_EQ(f(nan), "NAN");
    EXPECT_EQ(f(inf), "INF");
    EXPECT_EQ(f(-inf), "-INF");
  }
}

// A width wider than the text pads on the left, while a narrower one, as 3 for "12,345", leaves
// the text whole. The int64 minimum is included because its magnitude has no int64 representation.
TEST(NumFormat, ThousandsRightAligned) {
  const struct {
    std::int64_t v;
    int width;
    const char* text;
  } cases[] = {
      {0, 0, "0"},
      {999, 0, "999"},
      {1000, 0, "1,000"},
      {-1234567, 0, "-1,234,567"},
      {12345, 8, "  12,345"},
      {12345, 3, "12,345"},
      {-5, 4, "  -5"},
      {std::numeric_limits<std::int64_t>::min(), 0, "-9,223,372,036,854,775,808"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatThousands(c.v, c.width), c.text) << c.v;
}

// The rows place the switch to exponent form: 0.00001 stays plain while 1.25E-6 does not, and
// 999999999999999 stays plain while 1E+15 does not. Inexact rows such as 0.1 + 0.2 print "0.3"
// because 15 digits round away the double's error, so the read-back can only be near.
TEST(NumFormat, RealIsShortestTextWithAtMost15DigitsAndReadsBack) {
  const struct {
    double v;
    const char* text;
    bool exact;  // false where 15 digits cannot hold the double
  } cases[] = {
      {0.1, "0.1", true},
      {0.25, "0.25", true},
      {2000, "2000", true},
      {-2000, "-2000", true},
      {-0.0, "0", true},
      {1.0 / 3.0, "0.333333333333333", false},
      {2.0 / 3.0, "0.666666666666667", false},
      {0.1 + 0.2, "0.3", false},
      {1e-7, "1E-7", true},
      {-1.5e-7, "-1.5E-7", true},
      {1e-5, "0.00001", true},
      {1.25e-6, "1.25E-6", true},
      {2e20, "2E+20", true},
      {1e15, "1E+15", true},
      {999999999999999, "999999999999999", true},
      {123456.5, "123456.5", true},
      {123456789012345678.0, "1.23456789012346E+17", false},
      {1e300, "1E+300", true},
      {std::numeric_limits<double>::denorm_min(), "5E-324", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string text = formatReal(c.v);
    EXPECT_EQ(text, c.text);
    const auto back = parseReal(text);
    ASSERT_TRUE(back.has_value());
    // Inexact values must still agree to about the 14th significant digit; for 1/3 the allowed gap
    // is about 3.3e-15.
    if (c.exact)
      EXPECT_EQ(*back, c.v);
    else
      EXPECT_NEAR(*back, c.v, std::fabs(c.v) * 1e-14);
  }
}

// Significant digits of a formatReal text (mantissa digits without leading zeros).
int significantDigits(const std::string& text) {
  // Only the part before any 'E' counts; with no 'E', find returns npos and substr keeps the whole
  // text. Signs and the point are skipped, and zeros count once a nonzero digit has been seen, so
  // "0.00001" gives 1 and "2000" gives 4.
  const std::string mantissa = text.substr(0, text.find('E'));
  int count = 0;
  bool leading = true;
  for (char c : mantissa) {
    if (c < '0' || c > '9') continue;
    if (leading && c == '0') continue;
    leading = false;
    ++count;
  }
  return count;
}

TEST(NumFormat, RealRoundTripsEveryDoubleWithA15DigitForm) {
  // Doubles read from random decimals of up to 15 digits must come back
  // exactly; arbitrary doubles come back to within the 15th digit.
  std::uint64_t seed = 0x9E3779B97F4A7C15ull;
  // Xorshift steps on the 64-bit state; the fixed seed makes the sequence identical on every run.
  auto next = [&seed] {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return seed;
  };
  for (int i = 0; i < 20000; ++i) {
    // Gives up to 15 decimal digits, 0 to 999999999999999, with exponents from -30 to 30, so x is
    // the double nearest a decimal that 15 digits can hold and must come back exactly.
    const std::uint64_t mantissa = next() % 1000000000000000ull;
    const int exponent = static_cast<int>(next() % 61) - 30;
    const std::string decimal = std::to_string(mantissa) + "E" + std::to_string(exponent);
    const double x = *parseReal(decimal);
    const std::string text = formatReal(x);
    ASSERT_LE(significantDigits(text), 15) << text;
    // parseReal returns an optional; comparing it with x fails on an empty result as well as on a
    // different value.
    ASSERT_EQ(parseReal(text), x) << decimal << " -> " << text;

    double y;
    // The second half uses random bit patterns, which can need 17 digits, so only closeness within
    // the 15th digit is demanded.
    const std::uint64_t bits = next();
    static_assert(sizeof y == sizeof bits);
    // memcpy reinterprets the bits without breaking aliasing rules; NaNs and infinities among them
    // are skipped next.
    std::memcpy(&y, &bits, sizeof y);
    if (!std::isfinite(y)) continue;
    const std::string ytext = formatReal(y);
    ASSERT_LE(significantDigits(ytext), 15) << ytext;
    const auto yback = parseReal(ytext);
    ASSERT_TRUE(yback.has_value()) << ytext;
    ASSERT_LE(std::fabs(*yback - y), std::fabs(y) * 5e-15) << ytext;
  }
}

}  // namespace
}  // namespace stridula
