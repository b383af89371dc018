#include <string>

#include "platform/platform_factory.h"

namespace lumivane::platform {

Choice ChooseDesktop(std::span<const Backend* const> backends, std::string_view forced, int argc,
                     char** argv) {
  Choice choice;
  bool named = false;
  for (const Backend* backend : backends) {
    if (!forced.empty() && forced != backend->Name) continue;
    named = true;
    std::string why = backend->WhyNot != nullptr ? backend->WhyNot() : std::string();
    if (why.empty()) {
      choice.Opened = backend->Open(argc, argv, why);
      if (choice.Opened.Desktop) return choice;
      if (why.empty()) why = "cannot open its desktop";
    }
    choice.Reasons.push_back(std::string(backend->Name) + ": " + why);
  }
  if (!forced.empty() && !named) {
    std::string known;
    for (const Backend* backend : backends)
      known += std::string(known.empty() ? "" : ", ") + backend->Name;
    choice.Reasons.push_back(std::string(forced) + ": no such desktop in this build (it has " +
                             (known.empty() ? std::string("none") : known) + ")");
  }
  return choice;
}

}  // namespace lumivane::platform
