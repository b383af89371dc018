#include "platform/platform_factory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/fake/fake_desktop.h"

namespace lumivane::platform {
namespace {

// Backends that tell what was asked of them.
std::vector<std::string> asked;

OpenedDesktop OpenFake(int /*argc*/, char** /*argv*/, std::string& /*why*/) {
  asked.emplace_back("open fake");
  return {std::make_unique<fake::FakeDesktop>(), [] {}};
}

OpenedDesktop FailToOpen(int /*argc*/, char** /*argv*/, std::string& why) {
  asked.emplace_back("open failing");
  why = "cannot open the display :9";
  return {};
}

std::string MayRun() {
  asked.emplace_back("may?");
  return {};
}

std::string NoDisplay() { return "no display named"; }

const Backend kAbsent{"absent", NoDisplay, OpenFake};
const Backend kFailing{"failing", MayRun, FailToOpen};
const Backend kFake{"fake", MayRun, OpenFake};

struct ChoiceCase {
  const char* Name;
  std::vector<const Backend*> Backends;
  std::string Forced;
  bool Opens;
  std::vector<std::string> Asked;
  std::vector<std::string> Reasons;
};

TEST(ChooseDesktop, TriesTheBackendsInOrderOrOnlyTheOneNamed) {
  const std::vector<ChoiceCase> cases = {
      {"the first that may run and opens",
       {&kAbsent, &kFailing, &kFake},
       "",
       true,
       {"may?", "open failing", "may?", "open fake"},
       {"absent: no display named", "failing: cannot open the display :9"}},
      {"an earlier one that opens wins", {&kFake, &kFailing}, "", true, {"may?", "open fake"}, {}},
      {"none opens: a reason from each",
       {&kAbsent, &kFailing},
       "",
       false,
       {"may?", "open failing"},
       {"absent: no display named", "failing: cannot open the display :9"}},
      {"the one named, though another comes first",
       {&kFailing, &kFake},
       "fake",
       true,
       {"may?", "open fake"},
       {}},
      {"the one named cannot run: no other is tried",
       {&kAbsent, &kFake},
       "absent",
       false,
       {},
       {"absent: no display named"}},
      {"a name the build does not have",
       {&kAbsent, &kFake},
       "wayland",
       false,
       {},
       {"wayland: no such desktop in this build (it has absent, fake)"}},
      {"a build without backends", {}, "", false, {}, {}},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.Name);
    asked.clear();
    const Choice choice = ChooseDesktop(c.Backends, c.Forced, 0, nullptr);
    EXPECT_EQ(choice.Opened.Desktop != nullptr, c.Opens);
    EXPECT_EQ(static_cast<bool>(choice.Opened.RunEventLoop), c.Opens);
    EXPECT_EQ(asked, c.Asked);
    EXPECT_EQ(choice.Reasons, c.Reasons);
  }
}

}  // namespace
}  // namespace lumivane::platform
