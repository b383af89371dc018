// The Windows screen saver `lumivane.scr`: the start-up routine on the
// Windows desktop.
#include "platform/platform_factory.h"
#include "program/module_variables.h"
#include "startup/mode_dispatch.h"

int main(int argc, char** argv) {
  lumivane::ModuleVariables module;
  lumivane::platform::RunProgram(
      argc, argv, lumivane::platform::RunForms::Any,
      [&module](lumivane::platform::Platform& platform) { lumivane::Main(platform, module); });
}
