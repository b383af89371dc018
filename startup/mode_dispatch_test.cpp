/*
 * Runs Main on a FakeDesktop and checks which mode an argument text starts, how the program ends
 * and what was asked of the desktop on the way. The dispatch tests go through RunMain, whose
 * recording entries open no window, and judge the Outcome it returns; the last tests use the
 * program's own entries and look at the windows themselves. ReadPasswordSwitch is also called
 * directly, with registry values of several sizes. Arguments, registry values, foreign windows and
 * form failures are set before Start, because Main runs inside that call.
 */
#include "startup/mode_dispatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/fake/fake_desktop.h"
#include "saver/saver_window.h"

namespace lumivane {
namespace {

using platform::fake::FakeDesktop;
using platform::fake::ProgramState;
using platform::fake::RegistryValue;

constexpr const char* kDesktopKey = "Control Panel\\desktop";
constexpr const char* kUsePassword = "ScreenSaveUsePassword";

enum class Mode { None, Pane, PasswordChange, Settings, Saver };

// What one run of Main did, seen from the desktop and the mode entries.
struct Outcome {
  Mode Started = Mode::None;
  // Starts at -1 so that a pane given window 0, as a bare /p gives, differs from a pane entry that
  // did not run.
  platform::WindowHandle Parent = -1;
  std::optional<std::string> PasswordChangeCall;
  ProgramState State = ProgramState::NotStarted;
  ModuleVariables Module;
  std::int32_t CursorCount = 0;
  std::vector<std::string> Calls;
};

// Runs Main on a fake desktop with entries that only note which mode began.
Outcome RunMain(FakeDesktop& desktop) {
  Outcome outcome;
  ModeEntries entries;
  entries.PreviewPane = [&](platform::Platform&, ModuleVariables&, platform::WindowHandle parent) {
    outcome.Started = Mode::Pane;
    outcome.Parent = parent;
  };
  entries.SettingsDialog = [&](platform::Platform&, ModuleVariables&) {
    outcome.Started = Mode::Settings;
  };
  entries.Saver = [&](platform::Platform&, ModuleVariables&) { outcome.Started = Mode::Saver; };
  // The entries write to outcome by reference while Main runs; the desktop's state, cursor count
  // and calls are copied only afterwards, when they are final.
  desktop.Start([&] { Main(desktop, outcome.Module, entries); });
  outcome.State = desktop.State();
  outcome.CursorCount = desktop.CursorCount();
  outcome.Calls = desktop.Calls();
  // ModeEntries has no member for the password change, so that mode is recognised by its service
  // call in the log. rfind with position 0 can match only at the start of the text, which makes it
  // a prefix test.
  for (const auto& call : outcome.Calls) {
    if (call.rfind("PwdChangePassword", 0) == 0) {
      outcome.Started = Mode::PasswordChange;
      outcome.PasswordChangeCall = call;
    }
  }
  return outcome;
}

// The desktop key exists without the value, so the password switch reads 0. 777 is a foreground
// window number that no argument text here contains, so an owner of 777 can only be the fallback.
Outcome RunMain(const std::string& arguments) {
  FakeDesktop desktop(arguments);
  desktop.AddRegistryKey(kDesktopKey);
  desktop.SetForegroundWindow(777);
  return RunMain(desktop);
}

struct ModeCase {
  std::string Arguments;
  Mode Expected;
  std::int32_t CursorCount;  // the desktop's display count afterwards
};

TEST(Main, TheSecondCharacterPicksTheMode) {
  // The first byte is free, even a null byte, and "s" alone has no second byte to dispatch on. The
  // bytes F3 and E3 would become 's' (73) and 'c' (63) if their top bit were dropped, so these
  // cases show that the whole byte is compared. The explicit length 2 keeps the null bytes in the
  // std::string.
  const std::vector<ModeCase> cases = {
      {"/s", Mode::Saver, -1},
      {"/S", Mode::Saver, -1},
      {"-s", Mode::Saver, -1},
      {"/s 123", Mode::Saver, -1},
      {"", Mode::Saver, 0},
      {"s", Mode::None, 0},
      {"/x", Mode::None, 0},
      {"/", Mode::None, 0},
      {"/c", Mode::Settings, 0},
      {"/C", Mode::Settings, 0},
      {"/c:123", Mode::Settings, 0},
      {"/p 1", Mode::Pane, 0},
      {"/a 1", Mode::PasswordChange, 0},
      {std::string("\0s", 2), Mode::Saver, -1},
      {std::string("/\0", 2), Mode::None, 0},
      {"/\xf3", Mode::None, 0},
      {"/\xe3\x83\xab", Mode::None, 0},
      {"/s" + std::string(9998, 'x'), Mode::Saver, -1},
      {std::string(10000, 'x'), Mode::None, 0},
  };
  for (const auto& c : cases) {
    const Outcome outcome = RunMain(c.Arguments);
    EXPECT_EQ(outcome.Started, c.Expected) << '"' << c.Arguments << '"';
    EXPECT_EQ(outcome.CursorCount, c.CursorCount) << '"' << c.Arguments << '"';
    // Main stores the count that hiding the cursor gave, so module and desktop must agree: -1
    // after /s, 0 where the cursor was left alone.
    EXPECT_EQ(outcome.Module.lngCursorCount, c.CursorCount) << '"' << c.Arguments << '"';
  }
}

TEST(Main, ModesThatDoNotStartTheSaverEndOrReturnWithoutWindow) {
  struct Case {
    std::string Arguments;
    ProgramState State;
  };
  // EndCalled means that the program was ended by a call to End, NoWindowLeft that Main returned
  // with no window loaded. /c gives the first because Main ends the program after its entry
  // returns.
  const std::vector<Case> cases = {
      {"/x", ProgramState::EndCalled},
      {"s", ProgramState::EndCalled},
      {"/c", ProgramState::EndCalled},  // when the dialog returns
      {"/a 5", ProgramState::NoWindowLeft},
      {"/p 5", ProgramState::NoWindowLeft},  // the entry here opens no window
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RunMain(c.Arguments).State, c.State) << c.Arguments;
  }
}

TEST(Main, PaneWindowNumberIsReadFromTheFourthCharacter) {
  // One separator is skipped whatever it is, so "/p123" loses its 1 and gives 23. Spaces between
  // digits are passed over, &H1F is hexadecimal (16 + 15 = 31), and a number too large gives 0. A
  // null byte stops the reading at 12; that literal is split because "\03" would be read as one
  // octal escape.
  const std::vector<std::pair<std::string, platform::WindowHandle>> cases = {
      {"/p 123", 123},
      {"/p:123", 123},
      {"/p123", 23},
      {"/p", 0},
      {"/p ", 0},
      {"/P 42", 42},
      {"/p &H1F", 31},
      {"/p -7", -7},
      {"/p 1 2 3", 123},
      {"/p 99999999999", 0},
      {"/p " + std::string(10000, '1'), 0},
      {std::string("/p 12\0"
                   "3",
                   7),
       12},
  };
  for (const auto& [arguments, parent] : cases) {
    const Outcome outcome = RunMain(arguments);
    EXPECT_EQ(outcome.Started, Mode::Pane) << arguments;
    EXPECT_EQ(outcome.Parent, parent) << arguments;
  }
}

TEST(Main, PasswordChangeOwnerIsTheNumberOrTheForegroundWindow) {
  // Reading starts one byte earlier than for /p, so "/a0" gives 0 and ":123" is no number; both
  // fall back to the foreground window 777, as does 4294967296.
  const std::vector<std::pair<std::string, platform::WindowHandle>> cases = {
      {"/a 123", 123}, {"/a   77  ", 77}, {"/a0", 777}, {"/a 0", 777},
      {"/a", 777},     {"/a:123", 777},   {"/A 5", 5},  {"/a 4294967296", 777},
  };
  for (const auto& [arguments, owner] : cases) {
    const Outcome outcome = RunMain(arguments);
    // Fatal, since the next check dereferences the optional.
    ASSERT_TRUE(outcome.PasswordChangeCall.has_value()) << arguments;
    EXPECT_EQ(*outcome.PasswordChangeCall,
              "PwdChangePassword(\"SCRSAVE\", " + std::to_string(owner) + ")")
        << arguments;
  }
}

TEST(Main, PasswordChangeWithoutTheServiceStillEnds) {
  FakeDesktop desktop("/a 5");
  desktop.SetPasswordChangeAvailable(false);
  const Outcome outcome = RunMain(desktop);
  EXPECT_EQ(outcome.State, ProgramState::NoWindowLeft);
}

TEST(Main, ASecondCopyEndsEveryMode) {
  const std::vector<std::string> titles = {std::string(kSaverTitle), std::string(kSettingsTitle)};
  // "/x" and "s" end the program in any case; for the others, Mode::None shows that the search for
  // a second copy comes before the dispatch.
  const std::vector<std::string> arguments = {"/s", "", "/p 1", "/a 1", "/c", "/x", "s"};
  for (const auto& title : titles) {
    for (const auto& argument : arguments) {
      FakeDesktop desktop(argument);
      desktop.AddRegistryKey(kDesktopKey);
      desktop.AddForeignWindow(title);
      const Outcome outcome = RunMain(desktop);
      EXPECT_EQ(outcome.Started, Mode::None) << title << " " << argument;
      EXPECT_EQ(outcome.State, ProgramState::EndCalled) << title << " " << argument;
      EXPECT_EQ(outcome.CursorCount, 0) << title << " " << argument;
      // Both searches are made, and nothing else before the end.
      const std::vector<std::string> expected = {
          "FindWindow(\"" + std::string(kSaverTitle) + "\") -> " +
              std::to_string(title == kSaverTitle ? desktop.WindowTitled(title) : 0),
          "FindWindow(\"" + std::string(kSettingsTitle) + "\") -> " +
              std::to_string(title == kSettingsTitle ? desktop.WindowTitled(title) : 0),
          "End"};
      // With a window titled kSaverTitle the first search gives its number and the second 0: a hit
      // does not cut the second search short.
      EXPECT_EQ(outcome.Calls, expected) << title << " " << argument;
    }
  }
}

TEST(Main, OtherTitlesAreNoSecondCopy) {
  FakeDesktop desktop("/s");
  // One title differs by a trailing space, the next by case alone; neither may count as a match.
  desktop.AddForeignWindow("Lumivane_Main ");
  desktop.AddForeignWindow("lumivane_main");
  EXPECT_EQ(RunMain(desktop).Started, Mode::Saver);
}

TEST(Main, PasswordSwitchIsReadInBothSaverModesOnly) {
  for (const std::string arguments : {"/s", "", "/c", "/p 1", "/a 1", "/x"}) {
    FakeDesktop desktop(arguments);
    desktop.SetRegistryValue(kDesktopKey, kUsePassword,
                             {platform::fake::kRegistryDword, {1, 0, 0, 0}});
    const Outcome outcome = RunMain(desktop);
    const bool saver = arguments == "/s" || arguments.empty();
    EXPECT_EQ(outcome.Module.intUsePassword, saver ? 1 : 0) << arguments;
    // Counting the key openings catches a needless registry read in the other modes, which
    // intUsePassword staying 0 could not show.
    EXPECT_EQ(std::count_if(outcome.Calls.begin(), outcome.Calls.end(),
                            [](const std::string& c) { return c.rfind("RegOpenKey", 0) == 0; }),
              saver ? 1 : 0)
        << arguments;
  }
}

struct RegistryCase {
  const char* Name;
  std::optional<RegistryValue> Value;  // empty: the value is missing
  std::int16_t Expected;
};

TEST(ReadPasswordSwitch, AnyValueGivesTheNumberOrZero) {
  using platform::fake::kRegistryBinary;
  using platform::fake::kRegistryDword;
  using platform::fake::kRegistryString;
  // Values whose low 16 bits look valid tell a range check from truncation: 32768 would wrap to
  // -32768, and -32769 to 32767, yet both give 0. Short values are filled with zero bytes and not
  // sign-extended, so FF FF is 65535 and gives 0, not -1. Bytes 1, 2, 3 make 1 + 512 + 196608 =
  // 197121, also out of range. Text is read as raw bytes: "1" is 0x31, or 49.
  const std::vector<RegistryCase> cases = {
      {"missing value", std::nullopt, 0},
      {"number 1", RegistryValue{kRegistryDword, {1, 0, 0, 0}}, 1},
      {"number 0", RegistryValue{kRegistryDword, {0, 0, 0, 0}}, 0},
      {"2 to the 16", RegistryValue{kRegistryDword, {0, 0, 1, 0}}, 0},
      {"32767", RegistryValue{kRegistryDword, {0xFF, 0x7F, 0, 0}}, 32767},
      {"32768", RegistryValue{kRegistryDword, {0x00, 0x80, 0, 0}}, 0},
      {"-32768", RegistryValue{kRegistryDword, {0x00, 0x80, 0xFF, 0xFF}}, -32768},
      {"-32769", RegistryValue{kRegistryDword, {0xFF, 0x7F, 0xFF, 0xFF}}, 0},
      {"-1", RegistryValue{kRegistryDword, {0xFF, 0xFF, 0xFF, 0xFF}}, -1},
      {"one byte 01", RegistryValue{kRegistryBinary, {1}}, 1},
      {"text 1", RegistryValue{kRegistryString, {0x31, 0x00}}, 49},
      {"two bytes FF FF", RegistryValue{kRegistryBinary, {0xFF, 0xFF}}, 0},
      {"three bytes", RegistryValue{kRegistryBinary, {1, 2, 3}}, 0},
      {"three small bytes", RegistryValue{kRegistryBinary, {1, 0, 0}}, 1},
      {"no bytes", RegistryValue{kRegistryBinary, {}}, 0},
      {"five bytes", RegistryValue{kRegistryDword, {1, 0, 0, 0, 0}}, 0},
      {"eight bytes", RegistryValue{kRegistryBinary, {1, 0, 0, 0, 0, 0, 0, 0}}, 0},
      {"text 0", RegistryValue{kRegistryString, {0x30, 0x00}}, 48},
  };
  for (const auto& c : cases) {
    FakeDesktop desktop;
    // The key is present in each case, so opening it succeeds and only the query's result varies.
    desktop.AddRegistryKey(kDesktopKey);
    if (c.Value) desktop.SetRegistryValue(kDesktopKey, kUsePassword, *c.Value);
    EXPECT_EQ(ReadPasswordSwitch(desktop), c.Expected) << c.Name;
    // The key is closed whether the query succeeded or not.
    EXPECT_EQ(desktop.CountCalls("RegCloseKey"), 1) << c.Name;
    EXPECT_EQ(desktop.CountCalls("RegQueryValue(\"ScreenSaveUsePassword\", 4)"), 1) << c.Name;
  }
}

TEST(ReadPasswordSwitch, MissingKeyGivesZeroAndStillLoadsTheSaver) {
  FakeDesktop desktop("/s");
  EXPECT_EQ(ReadPasswordSwitch(desktop), 0);
  // A key that did not open leaves nothing to close. This is checked before RunMain adds its own
  // calls to the same desktop.
  EXPECT_EQ(desktop.CountCalls("RegCloseKey"), 0);
  const Outcome outcome = RunMain(desktop);
  EXPECT_EQ(outcome.Started, Mode::Saver);
  EXPECT_EQ(outcome.Module.intUsePassword, 0);
}

// With the program's own entries: the cursor is hidden before the saver
// window exists, and the saver window is what keeps the program running.
TEST(Main, SaverModeHidesTheCursorBeforeLoadingTheWindow) {
  FakeDesktop desktop("/s");
  ModuleVariables module;
  desktop.Start([&] { Main(desktop, module); });
  EXPECT_EQ(desktop.State(), ProgramState::Running);
  EXPECT_NE(desktop.WindowTitled(kSaverTitle), 0);
  EXPECT_TRUE(desktop.IsVisible(desktop.WindowTitled(kSaverTitle)));
  const auto& calls = desktop.Calls();
  const auto hide = std::find(calls.begin(), calls.end(), "ShowCursor(0) -> -1");
  const auto create = std::find(calls.begin(), calls.end(), "CreateForm(\"Lumivane_Main\")");
  // Both positions must be found first; an end iterator would make the order check below
  // meaningless.
  ASSERT_NE(hide, calls.end());
  ASSERT_NE(create, calls.end());
  EXPECT_LT(hide, create);
  EXPECT_EQ(module.lngCursorCount, -1);
}

TEST(Main, DefaultEntriesOfModesStillToComeEndTheProgram) {
  // No window has the number 12 on this desktop, so the pane set-up gets no rectangle and ends the
  // program before making a form.
  for (const std::string arguments : {"/p 12"}) {
    FakeDesktop desktop(arguments);
    ModuleVariables module;
    desktop.Start([&] { Main(desktop, module); });
    EXPECT_EQ(desktop.State(), ProgramState::EndCalled) << arguments;
  }
}

// The settings dialog shows modally and keeps the program up until one of
// its ways out ends it.
TEST(Main, SettingsModeShowsTheDialogModally) {
  FakeDesktop desktop("/c", 800, 600);
  ModuleVariables module;
  platform::WindowHandle dialog = 0;
  // Both events are scheduled before Start, because the modal dialog holds Main until the program
  // ends. The dialog's number can be looked up only once it is shown, hence the first event at 1
  // ms.
  desktop.ScheduleAt(platform::fake::kMillisecond, [&] {
    dialog = desktop.WindowTitled(kSettingsTitle);
    desktop.PostTick();
  });
  // Captures dialog by reference, so the click at 50 ms uses the number stored at 1 ms and not the
  // initial 0.
  desktop.ScheduleAt(50 * platform::fake::kMillisecond,
                     [&] { desktop.PostClick(dialog, "Cmd_OK"); });
  desktop.Start([&] { Main(desktop, module); });
  EXPECT_EQ(desktop.State(), ProgramState::EndCalled);
  ASSERT_NE(dialog, 0);
  EXPECT_EQ(desktop.CountCalls("ShowModal(" + std::to_string(dialog) + ")"), 1);
  EXPECT_TRUE(desktop.IsVisible(dialog));
  EXPECT_GE(desktop.BoxRefreshTimes(dialog, "Display").size(), 3U);  // the preview ran
  // The clock stands at the moment of the click, so Cmd_OK ended the program without further
  // waiting.
  EXPECT_EQ(desktop.Now(), 50 * platform::fake::kMillisecond);
}

TEST(Main, SaverThatCannotBeMadeLeavesNoWindow) {
  FakeDesktop desktop("");
  // The empty argument text selects the saver, whose form then fails; Main returns without calling
  // End, hence NoWindowLeft.
  desktop.FailNextForm();
  ModuleVariables module;
  desktop.Start([&] { Main(desktop, module); });
  EXPECT_EQ(desktop.State(), ProgramState::NoWindowLeft);
}

}  // namespace
}  // namespace lumivane
