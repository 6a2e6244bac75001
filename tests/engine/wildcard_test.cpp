/*
 * Checks COMPAREWILDSTRING, which matches a whole file name case-insensitively, with '?' standing
 * for exactly one character and '*' for any run, empty included. A '*' can back-track to a later
 * occurrence of what follows it. At most eight '*' may be pending; reaching a ninth raises a
 * StridulaError naming the pattern and the name.
 */
#include <gtest/gtest.h>

#include <string>

#include "util/messages.h"
#include "util/wildcard.h"

namespace stridula {
namespace {

TEST(Wildcard, MatchesCaseInsensitively) {
  const struct {
    const char* wild;
    const char* name;
    bool match;
  } cases[] = {
      {"*.WAV", "rec1.wav", true},
      {"*.wav", "rec1.wav.bak", false},
      {"*.wav", "wav", false},
      {"a?c", "ABC", true},
      {"a?c", "AC", false},
      {"a?c", "abcd", false},
      {"?", "", false},
      {"*", "", true},
      {"", "", true},
      {"", "a", false},
      {"*", "anything at all", true},
      {"**", "x", true},
      {"a*", "a", true},
      {"*a", "ba", true},
      {"*a", "ab", false},
      {"*ab*cd*", "xxabyyabzzcdww", true},
      {"*ab*cd", "xxabyycdzzcd", true},  // the last "cd" needs the '*' to back-track past the first
      {"*ab*cd", "xxabyycdzzc", false},
      {"*?*?", "a", false},
      {"*?*?", "ab", true},
      {"*.visp", "Init.visp", true},
      {"*.visp", "Init.visp2", false},
      {"rec?.*", "REC7.dat", true},
      {"2024 ?? *", "2024 05 17 - 12 00 00.000.wav", true},
  };
  // The pattern is the first argument, the name the second.
  for (const auto& c : cases) EXPECT_EQ(COMPAREWILDSTRING(c.wild, c.name), c.match) << c.wild << " / " << c.name;
}

TEST(Wildcard, EightPendingStarsAreTheLimit) {
  EXPECT_TRUE(COMPAREWILDSTRING("********", "abc"));
  // Eight stars, each of which must find its letter.
  EXPECT_TRUE(COMPAREWILDSTRING("*a*b*c*d*e*f*g*h", "aXbXcXdXeXfXgXh"));

  // The message carries pattern and name as the caller wrote them.
  try {
    COMPAREWILDSTRING("*********", "Rec.wav");
    FAIL() << "nine '*' did not raise";
  } catch (const StridulaError& e) {
    EXPECT_STREQ(e.what(), "CompareWildString(*********, Rec.wav)\r\ntoo many levels of '*'");
  }
  // A ninth '*' is only an error when it is reached.
  EXPECT_FALSE(COMPAREWILDSTRING("x*********", "abc"));
  // Here the ninth '*' is reached, so it raises.
  EXPECT_THROW(COMPAREWILDSTRING("*a*a*a*a*a*a*a*a*a", "aaaaaaaaa"), StridulaError);
}

}  // namespace
}  // namespace stridula
