/*
 * Tries the desktop backends in the given order and returns the first that opens, with a reason
 * for each one tried before it.
 */
#include <string>

#include "platform/platform_factory.h"

namespace lumivane::platform {

// Single spaces join the arguments, so one that holds a space can no longer be told from two.
std::string ArgumentText(int argc, char** argv) {
  std::string text;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) text.push_back(' ');
    text.append(argv[i]);
  }
  return text;
}

Choice ChooseDesktop(std::span<const Backend* const> backends, std::string_view forced,
                     RunForms forms, int argc, char** argv) {
  Choice choice;
  // Separates a forced name that no backend has from one whose backend was found but did not open.
  bool named = false;
  for (const Backend* backend : backends) {
    if (!forced.empty() && forced != backend->Name) continue;
    named = true;
    std::string why;
    if (forms == RunForms::Any && backend->Shows == RunForms::SaverOnly) {
      why = "shows the full-screen saver only";
    } else if (backend->WhyNot != nullptr) {
      why = backend->WhyNot();
    }
    if (why.empty()) {
      choice.Opened = backend->Open(argc, argv, why);
      if (choice.Opened.Desktop) return choice;
      // Keeps the reason from being blank when Open fails without giving one.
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
