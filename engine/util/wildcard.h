#pragma once
#include <string>

namespace stridula {

// Case-insensitive wildcard match ('*' any run, '?' one character) with a
// backtracking stack of at most 8 '*'. Throws StridulaError with the text
// "CompareWildString(<wild>, <name>)\r\ntoo many levels of '*'" when a ninth
// '*' is reached while eight are pending.
bool COMPAREWILDSTRING(const std::string& wild, const std::string& name);

}  // namespace stridula
