// The Linux program `lumivane`: answers --help and --version, or runs the
// start-up routine on this build's desktop.
#include <cstdio>
#include <string_view>
#include <vector>

#include "app/command_line_queries.h"
#include "platform/platform_factory.h"
#include "program/mode_character.h"
#include "program/module_variables.h"
#include "startup/mode_dispatch.h"

int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  if (const auto answer = lumivane::app::AnswerQuery(arguments)) {
    std::fputs(answer->c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  lumivane::ModuleVariables module;
  // A desktop that shows the saver alone (a compositor's overlay) takes the
  // saver's runs; the dialog and the pane go to one that shows every form.
  const auto forms = lumivane::ShowsOnlyTheSaver(lumivane::platform::ArgumentText(argc, argv))
                         ? lumivane::platform::RunForms::SaverOnly
                         : lumivane::platform::RunForms::Any;
  lumivane::platform::RunProgram(
      argc, argv, forms,
      [&module](lumivane::platform::Platform& platform) { lumivane::Main(platform, module); });
}
