// The shared notices and the wizard's status line.
#pragma once

#include "core/updater_state.h"

// Error box with one OK button, caption "INSTCMMN", owned by ownerWindow.
void showSettingsNotice(const UpdaterState& state, const char* text);
// Error box with one OK button, caption `caption`, owned by ownerWindow.
void showUpdaterNotice(const UpdaterState& state, const char* text);

// Wizard control ids, fixed by the dialog templates.
inline constexpr int kIdNext = 1;
inline constexpr int kIdCancelButton = 2;
inline constexpr int kIdBack = 4;
inline constexpr int kIdAgreementText = 1000;
inline constexpr int kIdStatusLine = 1001;
inline constexpr int kIdAgree = 1002;
inline constexpr int kIdDisagree = 1003;

// Formats printf-style into a 1024-byte text and shows it in the status line.
void setStatusLine(plat::Window window, const char* format, ...) __attribute__((format(printf, 2, 3)));
