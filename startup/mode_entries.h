// The modes that start-up hands over to.  A mode whose window is still to
// come ends the program.
#pragma once

#include "module_variables.h"
#include "platform.h"

namespace lumivane {

// The settings dialog, modally; returns when it is closed (it never is:
// both its ways out end the program).
void ShowSettingsDialog(platform::Platform& platform, ModuleVariables& module);

}  // namespace lumivane
