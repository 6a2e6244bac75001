#pragma once
// The message table: short keys to user texts. Errors the user can cause are
// reported by key; a key that is not in the table is shown unchanged, so a
// complete sentence may be passed too.
#include <stdexcept>
#include <string>

namespace stridula {

class UI;

// Text of a key; the key itself when it is not in the table (exact match).
std::string K2S(const std::string& key);

// Information box with OK showing K2S(key).
void EEE(UI& ui, const std::string& key);
// Yes/No question showing K2S(key); true for Yes.
bool QQQ(UI& ui, const std::string& key);
// Application-wide cursor: 'D', 'H', 'P'; other characters do nothing.
void SETSC(UI& ui, char mode);

// The few low-level routines that raise an error with a fixed text instead of
// reporting a key (wildcard depth, special folders, file mapping).
class StridulaError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace stridula
