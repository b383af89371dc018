#include "platform/platform_factory.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace lumivane::platform {

void RunProgram(int argc, char** argv, RunForms forms,
                const std::function<void(Platform&)>& entry) {
  const char* forced = std::getenv("LUMIVANE_BACKEND");
  Choice choice =
      ChooseDesktop(BuildBackends(), forced != nullptr ? forced : "", forms, argc, argv);
  if (!choice.Opened.Desktop) {
    std::fputs("lumivane: no desktop to run on\n", stderr);
    for (const std::string& reason : choice.Reasons) std::fprintf(stderr, "  %s\n", reason.c_str());
    std::exit(1);
  }
  OpenedDesktop opened = std::move(choice.Opened);
  entry(*opened.Desktop);
  opened.RunEventLoop();
  // The loop ends the process itself; should it come back, the program is
  // over all the same.
  std::exit(0);
}

}  // namespace lumivane::platform
