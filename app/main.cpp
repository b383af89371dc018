// The Linux program `lumivane`: answers --help and --version, or runs the
// start-up routine on this build's desktop.
#include <cstdio>
#include <string_view>
#include <vector>

#include "app/command_line_queries.h"
#include "platform/platform_factory.h"
#include "program/module_variables.h"
#include "startup/mode_dispatch.h"

int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  if (const auto answer = lumivane::app::AnswerQuery(arguments)) {
    std::fputs(answer->c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  lumivane::ModuleVariables module;
  lumivane::platform::RunProgram(argc, argv, [&module](lumivane::platform::Platform& platform) {
    lumivane::Main(platform, module);
  });
}
