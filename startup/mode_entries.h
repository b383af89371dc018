// The modes that start-up hands over to and whose windows are still to come:
// until they exist, each ends the program.
#pragma once

#include "module_variables.h"
#include "platform.h"

namespace lumivane {

// The settings dialog, modally.
void ShowSettingsDialog(platform::Platform& platform, ModuleVariables& module);

}  // namespace lumivane
