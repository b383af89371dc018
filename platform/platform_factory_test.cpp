/*
 * Runs ChooseDesktop over a table of stub backends and checks which runs end with a desktop, which
 * callbacks were called and which reasons come back, then checks how ArgumentText joins a command
 * line. The stubs write to one shared log, asked, so a case can check the order of the calls as
 * well as their outcome. The log outlives a case and has to be emptied before the next.
 */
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

// The empty lambda still makes RunEventLoop a non-empty std::function, which is what the test
// looks for in an opened desktop; the loop itself is not run here.
OpenedDesktop OpenFake(int /*argc*/, char** /*argv*/, std::string& /*why*/) {
  asked.emplace_back("open fake");
  return {std::make_unique<fake::FakeDesktop>(), [] {}};
}

// Fails the way a backend must: a null Desktop and an empty RunEventLoop, with the cause in why.
// ChooseDesktop puts the backend's name in front, giving "failing: cannot open the display :9".
OpenedDesktop FailToOpen(int /*argc*/, char** /*argv*/, std::string& why) {
  asked.emplace_back("open failing");
  why = "cannot open the display :9";
  return {};
}

std::string MayRun() {
  asked.emplace_back("may?");
  return {};
}

// Leaves no entry in asked, unlike MayRun, so a case with kAbsent expects its reason but no "may?"
// for it.
std::string NoDisplay() { return "no display named"; }

// Its Open would succeed, so if the refusal were ignored, an "open fake" entry and an opened
// desktop would give it away.
const Backend kAbsent{"absent", NoDisplay, OpenFake};
const Backend kFailing{"failing", MayRun, FailToOpen};
const Backend kFake{"fake", MayRun, OpenFake};
const Backend kSaverOnly{"saver-only", MayRun, OpenFake, RunForms::SaverOnly};

struct ChoiceCase {
  const char* Name;
  std::vector<const Backend*> Backends;
  std::string Forced;
  RunForms Forms = RunForms::Any;
  bool Opens;
  // The log does not say which backend wrote "may?"; the position in the sequence tells.
  std::vector<std::string> Asked;
  std::vector<std::string> Reasons;
};

TEST(ChooseDesktop, TriesTheBackendsInOrderOrOnlyTheOneNamed) {
  const std::vector<ChoiceCase> cases = {
      {"the first that may run and opens",
       {&kAbsent, &kFailing, &kFake},
       "",
       RunForms::Any,
       true,
       {"may?", "open failing", "may?", "open fake"},
       {"absent: no display named", "failing: cannot open the display :9"}},
      {"an earlier one that opens wins",
       {&kFake, &kFailing},
       "",
       RunForms::Any,
       true,
       {"may?", "open fake"},
       {}},
      {"one that shows the saver alone, for the saver",
       {&kSaverOnly, &kFake},
       "",
       RunForms::SaverOnly,
       true,
       {"may?", "open fake"},
       {}},
      {"one that shows the saver alone is passed over for a dialog, unasked",
       {&kSaverOnly, &kFake},
       "",
       RunForms::Any,
       true,
       {"may?", "open fake"},
       {"saver-only: shows the full-screen saver only"}},
      {"named for a dialog, it is still passed over",
       {&kSaverOnly, &kFake},
       "saver-only",
       RunForms::Any,
       false,
       {},
       {"saver-only: shows the full-screen saver only"}},
      {"none opens: a reason from each",
       {&kAbsent, &kFailing},
       "",
       RunForms::Any,
       false,
       {"may?", "open failing"},
       {"absent: no display named", "failing: cannot open the display :9"}},
      {"the one named, though another comes first",
       {&kFailing, &kFake},
       "fake",
       RunForms::Any,
       true,
       {"may?", "open fake"},
       {}},
      {"the one named cannot run: no other is tried",
       {&kAbsent, &kFake},
       "absent",
       RunForms::Any,
       false,
       {},
       {"absent: no display named"}},
      {"a name the build does not have",
       {&kAbsent, &kFake},
       "wayland",
       RunForms::Any,
       false,
       {},
       {"wayland: no such desktop in this build (it has absent, fake)"}},
      {"a build without backends", {}, "", RunForms::Any, false, {}, {}},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.Name);
    asked.clear();
    const Choice choice = ChooseDesktop(c.Backends, c.Forced, c.Forms, 0, nullptr);
    EXPECT_EQ(choice.Opened.Desktop != nullptr, c.Opens);
    // Desktop and loop come as a pair: both are there or neither is.
    EXPECT_EQ(static_cast<bool>(choice.Opened.RunEventLoop), c.Opens);
    EXPECT_EQ(asked, c.Asked);
    EXPECT_EQ(choice.Reasons, c.Reasons);
  }
}

TEST(ArgumentText, JoinsTheArgumentsAfterTheProgramWithSingleBlanks) {
  struct Case {
    std::vector<std::string> Words;
    std::string Text;
  };
  // An empty argument keeps its separator, so "/p", "", "1 2" gives two blanks after "/p", and the
  // blank inside "1 2" is not quoted.
  for (const Case& c : std::vector<Case>{{{"lumivane"}, ""},
                                         {{"lumivane", "/s"}, "/s"},
                                         {{"lumivane", "/p", "123"}, "/p 123"},
                                         {{"lumivane", "/p", "", "1 2"}, "/p  1 2"},
                                         {{"lumivane", "/c:\xE3\x83\xAB"}, "/c:\xE3\x83\xAB"}}) {
    // argv needs writable char pointers, so the const case is copied; the pointers stay valid
    // because words is not changed afterwards.
    std::vector<std::string> words = c.Words;
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    EXPECT_EQ(ArgumentText(static_cast<int>(argv.size()), argv.data()), c.Text);
  }
}

}  // namespace
}  // namespace lumivane::platform
