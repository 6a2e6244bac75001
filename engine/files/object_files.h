#pragma once
// Object files: visualizations (.vis), terminals (.trm) and predicates (.prd),
// one object per file, flat little-endian images of the records at the offsets
// of core/record_layout.h, recognised by extension alone.
//
// Names are relative to their project folder (GPR.CUEDIR, MODDIR, PREDDIR) and
// may contain sub-folders ("Crickets\chirp1.trm"). Writers create missing
// folders, replace existing files, set GUPDATE when the file is new, and refuse
// (message, nothing written, false) a name that would leave its folder.
// Readers refuse a name that would leave its folder ("Name not valid: NAME",
// false, nothing opened). They check that the counts a file announces fit its
// length before they allocate, and the records against core/record_checks.h:
// such a file is "File read error! NAME: what" and false.
#include <cstdint>
#include <string>
#include <vector>

#include "core/records.h"

namespace stridula {

class AppState;

inline constexpr std::size_t kTerminalFileHeader = 632;   // TCH + TMH
inline constexpr std::size_t kPredicateFileHeader = 528;  // TCH + TPH + TICOO
inline constexpr std::size_t kPredicateEntrySize = 1066;

bool WRITECUE(AppState& st, const std::string& name, const TCH& ch);
bool READCUE(AppState& st, const std::string& name, TCUE& cue);
bool FILEISCUE(const std::string& path);

// Sets MH.PP/NP/YP to the list lengths, then writes.
bool WRITETERMINAL(AppState& st, const std::string& name, TTERMINAL& t);
// location: a short caller tag, unused by the reader.
bool READTERMINAL(AppState& st, const std::string& name, const std::string& location, TTERMINAL& t);
bool FILEISTERMINAL(const std::string& path);

bool WRITEPREDICATE(AppState& st, const std::string& name, const TPREDICATE& p);
bool READPREDICATE(AppState& st, const std::string& name, TPREDICATE& p);
bool FILEISPREDICATE(const std::string& path);

}  // namespace stridula
