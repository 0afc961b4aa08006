// Texts that reach the wizard's status line as they stand: the intro text
// from the package and the start line built from the game title.
#pragma once

#include <cstddef>

#include "platform/platform.h"

// Treats `source` as a format that has no arguments: "%%" becomes one '%',
// and any other '%' is kept with what follows it, so a directive such as
// "%s" or "%d" is shown as written and no argument is ever read. The result
// goes into `text` (`capacity` bytes), cut on a character boundary.
void resolvePercentSigns(const char* source, char* text, size_t capacity);

// Shows `source` in the status line by the rule of resolvePercentSigns.
void setStatusLineText(plat::Window window, const char* source);
