#include "core/wizard_buttons.h"

#include "core/notices.h"

void disableWizardButton(plat::Window window, int id) {
  if (plat::isControlFocused(window, id)) {
    for (int other : {kIdBack, kIdCancelButton, kIdNext}) {
      if (other != id && plat::isControlEnabled(window, other)) {
        plat::focusControl(window, other);
        break;
      }
    }
  }
  plat::enableControl(window, id, 0);
}
