// The wizard's push buttons as the run and the wizard change them.
#pragma once

#include "platform/platform.h"

// Disables a wizard button (次へ, 中止 or 戻る). When it has the keyboard
// focus, the focus first moves to another enabled button: 戻る where it is
// enabled, else 中止, else 次へ. Disabling the focused control would leave
// the focus nowhere, and Enter, Escape and Tab would then do nothing at all.
void disableWizardButton(plat::Window window, int id);
