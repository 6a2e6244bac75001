#pragma once
// Names and folders. Names stored in object files, tables and file lists are
// relative and use "\" as separator (as the stored formats do); folders held in
// the project record are absolute native paths ending in "/". Conversion to a
// native path happens only here, at the file-system boundary; both separators
// are accepted on input.
#include <string>
#include <string_view>

namespace stridula {

// "a\b/c.trm" -> "a/b/c.trm"
std::string toNativeSeparators(std::string_view name);
// "a/b\c.trm" -> "a\b\c.trm"
std::string toStoredSeparators(std::string_view name);

// folder (absolute, any separators) + relative name -> native absolute path.
// The folder gets a trailing separator when it lacks one.
std::string joinPath(std::string_view folder, std::string_view relName);

// Adds a trailing "/" to a folder path when missing (native form).
std::string withTrailingSeparator(std::string_view folder);

// True when a relative name stays inside its folder: not empty, not absolute
// (no leading separator, no drive letter) and no ".." segment.
bool isContainedName(std::string_view relName);
// A name stored in a file or table that would lead out of its folder: not
// empty and not contained (an empty stored name names nothing).
bool leavesFolder(std::string_view storedName);

// Relative stored name of an absolute path below a folder, "\"-separated;
// empty when the path is not below the folder (a ".." segment climbing out
// of it included).
std::string relativeName(std::string_view folder, std::string_view absPath);

// Last segment of a name (either separator).
std::string baseName(std::string_view name);
// Everything before the last separator, with the separator; empty when none.
std::string folderPart(std::string_view name);
// Lower-cased extension with the dot (".wav"); empty when none.
std::string lowerExtension(std::string_view name);
// Extension with the dot, as it is written.
std::string extension(std::string_view name);
// Name with its extension replaced (ext given with the dot).
std::string changeExtension(std::string_view name, std::string_view ext);
// Last segment without its extension.
std::string fileStem(std::string_view name);

}  // namespace stridula
