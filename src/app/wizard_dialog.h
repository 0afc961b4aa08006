// The update wizard: the program's one window.
#pragma once

#include "core/updater_state.h"

inline constexpr int kTemplateWizard = 100;
inline constexpr int kTemplateWizardAgreement = 101;

// The state the dialog procedure works on while the wizard is open.
void attachWizardState(UpdaterState* state);

intptr_t wizardDialogProc(plat::Window window, uint32_t message, uintptr_t wParam, intptr_t lParam);
void initWizard(UpdaterState& state, plat::Window window);
void showConfirmPage(plat::Window window);
