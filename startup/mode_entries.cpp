#include "mode_entries.h"

namespace lumivane {

void ShowPreviewPane(platform::Platform& platform, ModuleVariables& /*module*/,
                     platform::WindowHandle /*parent*/) {
  platform.End();
}

void ShowSettingsDialog(platform::Platform& platform, ModuleVariables& /*module*/) {
  platform.End();
}

}  // namespace lumivane
