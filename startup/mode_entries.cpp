#include "mode_entries.h"

namespace lumivane {

void ShowSettingsDialog(platform::Platform& platform, ModuleVariables& /*module*/) {
  platform.End();
}

}  // namespace lumivane
