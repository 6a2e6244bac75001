#include "util/wildcard.h"

#include <cctype>
#include <cstddef>

#include "util/messages.h"

namespace stridula {
namespace {

std::string upper(const std::string& s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

constexpr int kMaxStars = 8;

struct BackTrack {
  std::size_t w;  // pattern position of the '*'
  std::size_t n;  // name position the '*' has swallowed up to
};

}  // namespace

bool COMPAREWILDSTRING(const std::string& wild, const std::string& name) {
  const std::string W = upper(wild);
  const std::string N = upper(name);
  // Positions may sit at the end of their string; the end reads as '\0', which
  // no pattern character other than the end itself equals.
  auto at = [](const std::string& s, std::size_t i) { return i < s.size() ? s[i] : '\0'; };

  BackTrack stack[kMaxStars];
  int depth = 0;
  std::size_t w = 0, n = 0;

  for (;;) {
    if (w >= W.size() && n >= N.size()) return true;

    bool mismatch = false;
    const char pc = at(W, w);
    if (w < W.size() && pc == '*') {
      if (depth == kMaxStars)
        throw StridulaError("CompareWildString(" + wild + ", " + name + ")\r\ntoo many levels of '*'");
      stack[depth++] = {w, n};
      ++w;
    } else if (w < W.size() && pc == '?') {
      if (n >= N.size()) {
        mismatch = true;
      } else {
        ++w;
        ++n;
      }
    } else if (pc == at(N, n)) {
      if (w < W.size()) ++w;
      if (n < N.size()) ++n;
    } else {
      mismatch = true;
    }

    if (mismatch) {
      while (depth > 0 && stack[depth - 1].n >= N.size()) --depth;
      if (depth == 0) return false;
      BackTrack& top = stack[depth - 1];
      w = top.w + 1;
      n = ++top.n;
    }
  }
}

}  // namespace stridula
