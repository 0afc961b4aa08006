// Names from the manifest that are joined below a base folder.
#pragma once

#include <string_view>

// Whether `name`, joined below a base folder, stays inside that folder. It
// does not when it is rooted ("\x", "/x"), names a drive or a stream (any
// colon), or has a ".." part. Parts are separated by '\' or '/'; a trail byte
// of a code page 932 character with the value of '\' separates nothing.
// Parts made only of dots and blanks with two dots or more ("...", ".. ")
// count as ".." too, since Windows drops trailing dots and blanks from names.
bool staysInsideBase(std::string_view name);

// Whether `name`, joined below a base folder, names something inside it
// rather than the base folder itself: "", ".", ".\" and "\" name the base.
// Parts made only of dots and blanks name no file, since Windows drops
// trailing dots and blanks from names.
bool namesBelowBase(std::string_view name);
