/*
 * Checks that K2S finds a message only by an exact, case-sensitive key. Any other string,
 * including an empty one or a whole sentence, comes back unchanged.
 */
#include <gtest/gtest.h>

#include "util/messages.h"

namespace stridula {
namespace {

TEST(Messages, K2SLooksUpKeysExactlyAndReturnsUnknownKeysUnchanged) {
  const struct {
    const char* key;
    const char* text;
  } cases[] = {
      {"company", "Close Current Project?"},
      {"nf", "File cannot be found!"},
      {"ts", "File to short!"},
      {"sltb", "Use \"Select Terminals and Scan Current Visualization\" for this operation!"},
      {"pfin", "Init.visp is missing!"},
      {"xyz", "xyz"},
      {"NF", "NF"},  // keys are case-sensitive
      {"Audio format of the file is not compatible.", "Audio format of the file is not compatible."},
      {"", ""},
  };
  // The key is streamed after each check, so a failure names its case.
  for (const auto& c : cases) EXPECT_EQ(K2S(c.key), c.text) << c.key;
}

}  // namespace
}  // namespace stridula
