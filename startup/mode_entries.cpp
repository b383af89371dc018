/*
 * Hands the settings mode to ShowLumivane_P, passing both arguments on.
 */
#include "mode_entries.h"

#include "lumivane_p.h"

namespace lumivane {

void ShowSettingsDialog(platform::Platform& platform, ModuleVariables& module) {
  ShowLumivane_P(platform, module);
}

}  // namespace lumivane
