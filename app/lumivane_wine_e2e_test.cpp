// The Windows program lumivane.scr under Wine on a private X server, driven
// and looked at as a user would: the saver (/s and no arguments), leaving
// it, the password switch, the second-copy check, the preview pane in a
// host program's window (/p) and the password change (/a); then, with
// stand-ins for the password services Wine lacks, the password check on
// leaving, the switch as the registry holds it, the password change's
// arguments, and close requests the saver refuses.  The settings dialog
// (/c) is tried in lumivane_wine_dialog_e2e_test.cpp.  The Windows build's
// programs come from LUMIVANE_WINDOWS_BUILD; the Wine prefix is the run's
// own, made fresh before the first test.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "app/testing/e2e_constants.h"
#include "app/testing/password_stand_ins.h"
#include "app/testing/wine_prefix.h"
#include "app/testing/wine_run.h"
#include "platform/x11/testing/xvfb_session.h"

namespace lumivane {
namespace {

using namespace e2e;
using platform::x11::testing::ProgramRun;
using platform::x11::testing::WaitUntil;
using platform::x11::testing::WindowId;
using platform::x11::testing::XvfbSession;
using testing::CommandResult;
using testing::PasswordChangeStandIn;
using testing::PasswordCheckStandIn;
using testing::VerifyCall;
using testing::WinePrefix;
using namespace std::chrono_literals;

const std::string kWindowsBuild = LUMIVANE_WINDOWS_BUILD;
const std::string kSaver = kWindowsBuild + "/app/lumivane.scr";
const std::string kPaneHost = kWindowsBuild + "/app/lumivane_pane_host.exe";
const std::string kPostClose = kWindowsBuild + "/app/lumivane_post_close.exe";
const std::string kCheckStandIn = kWindowsBuild + "/app/stand-ins/password.cpl";
const std::string kChangeStandIn = kWindowsBuild + "/app/stand-ins/mpr.dll";
const std::string kWorkFolder = LUMIVANE_WINE_E2E_DIR;

// --- The run's Wine prefix ---

testing::WineRun* const kRun =
    testing::AddWineRun(LUMIVANE_WINE, LUMIVANE_WINESERVER, LUMIVANE_WINEBOOT, kWorkFolder);

// Screenshots are kept in the build tree, to be looked at.
void Keep(const std::vector<std::uint32_t>& pixels, int width, int height,
          const std::string& name) {
  kRun->Keep(pixels, width, height, name);
}

std::vector<std::uint32_t> Screen(const XvfbSession& x) {
  int width = 0;
  int height = 0;
  auto pixels = x.Screenshot(width, height);
  if (width != kScreenWidth || height != kScreenHeight) return {};
  return pixels;
}

// The saver's picture: dabs of colour, which neither a window not yet
// painted (black) nor the server's background (black and white) shows.
bool ShowsTheSaver(const std::vector<std::uint32_t>& pixels) {
  constexpr std::uint32_t kBlack = 0;
  const auto coloured = std::count_if(pixels.begin(), pixels.end(), [](std::uint32_t pixel) {
    return pixel != kWhite && pixel != kBlack;
  });
  return coloured >= 300;
}

class WineOnXvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(kSaver))
        << kSaver << " is missing: run `make windows` to build the Windows program first";
    ASSERT_TRUE(kRun->Problem().empty()) << kRun->Problem();
    ASSERT_FALSE(x.Failed()) << x.Why();
  }
  // Every Wine program of the test goes before its X server does, so that
  // the next test finds no window of this one.
  void TearDown() override { kRun->Prefix().Shutdown(); }

  [[nodiscard]] std::unique_ptr<ProgramRun> Start(const std::vector<std::string>& arguments) const {
    std::vector<std::string> words = {kSaver};
    words.insert(words.end(), arguments.begin(), arguments.end());
    auto run = std::make_unique<ProgramRun>(kRun->Prefix().Wine(), x.Name(), words);
    EXPECT_TRUE(run->Started());
    return run;
  }

  // Starts the program with the pointer at (100, 100) and waits until the
  // window with the title shows.
  std::unique_ptr<ProgramRun> StartShown(const std::vector<std::string>& arguments,
                                         const std::string& title = kSaverTitle) {
    x.MovePointer(100, 100);
    auto run = Start(arguments);
    EXPECT_TRUE(WaitUntil([&] { return x.Viewable(x.FindTitled(title)); }, kWinePatience))
        << "no window titled " << title << " showed";
    return run;
  }

  // A saver that ended goes from the screen only a while later under Wine:
  // whether it still paints tells whether it still runs.
  // Two screenshots of the saver that differ: it still runs its timer and
  // paints.  Each kept under the name and a number.
  bool KeepsPainting(const std::string& name) const {
    const auto first = Screen(x);
    Keep(first, kScreenWidth, kScreenHeight, name + "-1");
    if (!ShowsTheSaver(first)) return false;
    std::vector<std::uint32_t> later;
    const bool changed = WaitUntil(
        [&] {
          later = Screen(x);
          return ShowsTheSaver(later) && later != first;
        },
        kWinePatience);
    Keep(later, kScreenWidth, kScreenHeight, name + "-2");
    return changed;
  }

  XvfbSession x{kScreenWidth, kScreenHeight};
};

// --- The saver ---

using SaverUnderWine = WineOnXvfb;

TEST_F(SaverUnderWine, CoversTheScreenAndPaintsMovingDabs) {
  auto run = StartShown({"/s"});
  const auto geometry = x.Geometry(x.FindTitled(kSaverTitle));
  ASSERT_TRUE(geometry);
  EXPECT_EQ(geometry->X, 0);
  EXPECT_EQ(geometry->Y, 0);
  EXPECT_EQ(geometry->Width, kScreenWidth);
  EXPECT_EQ(geometry->Height, kScreenHeight);

  std::vector<std::uint32_t> first;
  int painted = 0;
  EXPECT_TRUE(WaitUntil(
      [&] {
        // A new window shows black until its first paint: the saver's
        // white background must be there, dabs on it.
        first = Screen(x);
        painted = PaintedPixels(first, kScreenWidth, kScreenHeight);
        const auto white = std::count(first.begin(), first.end(), kWhite);
        return white >= kScreenWidth * kScreenHeight / 2 && painted >= 300;
      },
      kWinePatience))
      << painted << " painted pixels";
  Keep(first, kScreenWidth, kScreenHeight, "saver");
  std::vector<std::uint32_t> later;
  EXPECT_TRUE(WaitUntil(
      [&] {
        later = Screen(x);
        return !later.empty() && later != first;
      },
      kWinePatience))
      << "the screen stays the same";
  Keep(later, kScreenWidth, kScreenHeight, "saver-later");
  EXPECT_TRUE(run->Running());
}

// The saver's ticks lie on a grid of 55 ms however late Wine wakes the
// program: the moments the screen changes (each a tick's batch, or the
// smear with the clear) are read every few milliseconds for seconds, and the
// gaps between them, each counted as the whole number of ticks it spans,
// must give 55 ms a tick within 2 %.  A grid pushed by each late wake-up
// gives every gap a few milliseconds more.
TEST_F(SaverUnderWine, TicksEvery55MillisecondsAsTheClockGoes) {
  using Clock = std::chrono::steady_clock;
  constexpr double kTick = 0.055;  // seconds
  auto run = StartShown({"/s"});
  ASSERT_TRUE(WaitUntil(
      [&] { return PaintedPixels(Screen(x), kScreenWidth, kScreenHeight) >= 300; }, kWinePatience));
  std::vector<double> changes;  // seconds from the start of the reading
  const Clock::time_point begin = Clock::now();
  std::vector<std::uint32_t> previous = Screen(x);
  for (;;) {
    const double now = std::chrono::duration<double>(Clock::now() - begin).count();
    if (now >= 6.0) break;
    std::vector<std::uint32_t> screen = Screen(x);
    if (!screen.empty() && screen != previous) changes.push_back(now);
    previous = std::move(screen);
  }
  // A change within 20 ms of the last one belongs to the same tick's
  // drawing.
  std::vector<double> ticks;
  double last = -1.0;
  for (const double when : changes) {
    if (ticks.empty() || when - last > 0.020) ticks.push_back(when);
    last = when;
  }
  ASSERT_GE(ticks.size(), 60U) << "the screen changed at too few moments to count ticks";
  std::int64_t spanned = 0;
  double measured = 0.0;
  for (std::size_t i = 1; i < ticks.size(); ++i) {
    const double gap = ticks[i] - ticks[i - 1];
    spanned += static_cast<std::int64_t>(std::lround(gap / kTick));
    measured += gap;
  }
  ASSERT_GT(spanned, 0);
  const double perTick = measured / static_cast<double>(spanned);
  EXPECT_NEAR(perTick, kTick, kTick * 0.02)
      << ticks.size() << " ticks seen over " << measured << " s";
  EXPECT_TRUE(run->Running());
}

// Input after the window shows, with the pointer at (100, 100) when it did.
struct InputCase {
  const char* Name;
  std::vector<std::string> Arguments;
  std::vector<std::pair<int, int>> Moves;
  bool Click;
  bool Ends;
  // ScreenSaveUsePassword set to 1: Wine has no password services, so the
  // saver ends as without it.
  bool Password = false;
};

void PrintTo(const InputCase& input, std::ostream* out) { *out << input.Name; }

constexpr const char* kDesktopKey = "Control Panel\\desktop";
constexpr const char* kUsePassword = "ScreenSaveUsePassword";

class SaverInput : public WineOnXvfb, public ::testing::WithParamInterface<InputCase> {
 protected:
  void TearDown() override {
    if (GetParam().Password) (void)kRun->Prefix().RemoveUserValue(kDesktopKey, kUsePassword);
    WineOnXvfb::TearDown();
  }
};

TEST_P(SaverInput, EndsWithStatusZeroExactlyWhenTheInputAsksForIt) {
  const InputCase& input = GetParam();
  if (input.Password) {
    ASSERT_TRUE(kRun->Prefix().SetUserDword(kDesktopKey, kUsePassword, 1));
  }
  auto run = StartShown(input.Arguments);
  // The window has shown; give it a moment to take the pointer's place as
  // its first.
  std::this_thread::sleep_for(kWineSettle);
  for (const auto& [px, py] : input.Moves) x.MovePointer(px, py);
  if (input.Click) x.Click();
  if (input.Ends) {
    EXPECT_EQ(run->WaitForExit(kWinePatience), 0);
    EXPECT_EQ(x.FindTitled(kSaverTitle), 0u);
    return;
  }
  std::this_thread::sleep_for(kWineSettle);
  ASSERT_TRUE(KeepsPainting(std::string("ignored-") + input.Name))
      << "ended on input it should ignore";
  ASSERT_TRUE(run->Running());
  // It was listening all along: a click ends it.
  x.Click();
  EXPECT_EQ(run->WaitForExit(kWinePatience), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaverInput,
    ::testing::Values(
        InputCase{"MovesInXAndYEndIt", {"/s"}, {{300, 300}, {301, 305}}, false, true},
        InputCase{"AClickEndsIt", {"/s"}, {}, true, true},
        InputCase{
            "WithoutArgumentsMovesNeverEndIt", {}, {{300, 300}, {310, 320}, {5, 7}}, false, false},
        InputCase{"WithoutArgumentsAClickEndsIt", {}, {}, true, true},
        InputCase{
            "WithThePasswordSwitchMovesEndIt", {"/s"}, {{300, 300}, {301, 305}}, false, true, true},
        InputCase{"WithThePasswordSwitchAClickEndsIt", {"/s"}, {}, true, true, true}),
    [](const ::testing::TestParamInfo<InputCase>& test) { return std::string(test.param.Name); });

TEST_F(SaverUnderWine, ASecondCopyEndsAtOnceAndLeavesTheFirstAlone) {
  auto first = StartShown({"/s"});
  const WindowId window = x.FindTitled(kSaverTitle);
  auto second = Start({"/s"});
  EXPECT_EQ(second->WaitForExit(kWinePatience), 0);
  EXPECT_TRUE(first->Running());
  EXPECT_EQ(x.FindTitled(kSaverTitle), window);
  EXPECT_TRUE(x.Viewable(window));
}

TEST_F(SaverUnderWine, ThePasswordChangeReturnsAtOnce) {
  // No password provider answers under Wine: the mode ends, showing nothing.
  auto run = Start({"/a", "0"});
  EXPECT_EQ(run->WaitForExit(kWinePatience), 0);
  EXPECT_EQ(x.FindTitled(kSaverTitle), 0u);
}

// --- The password services, through stand-ins ---

// The saver with password.cpl's stand-in in the prefix, and the password
// switch as a test writes it.
class SaverWithPasswordCheck : public WineOnXvfb {
 protected:
  void TearDown() override {
    if (switchWritten_) (void)kRun->Prefix().RemoveUserValue(kDesktopKey, kUsePassword, x.Name());
    WineOnXvfb::TearDown();
    // Only now: the program, which loads the library, has gone.
    check_.reset();
  }

  ::testing::AssertionResult InstallCheck(const std::string& answers) {
    check_ = std::make_unique<PasswordCheckStandIn>(kRun->Prefix(), kCheckStandIn, answers);
    if (!check_->Problem().empty()) return ::testing::AssertionFailure() << check_->Problem();
    return ::testing::AssertionSuccess();
  }

  // ScreenSaveUsePassword with reg's type name and data.  Written on the
  // test's display, the Wine server reg starts serves the program after it.
  bool WriteSwitch(const std::string& type, const std::string& data) {
    switchWritten_ = true;
    return kRun->Prefix().SetUserValue(kDesktopKey, kUsePassword, type, data, x.Name());
  }

  [[nodiscard]] std::vector<VerifyCall> Calls() const { return check_->Calls(); }

  bool WaitForCalls(std::size_t count) const {
    return WaitUntil([&] { return Calls().size() >= count; }, kWinePatience);
  }

 private:
  std::unique_ptr<PasswordCheckStandIn> check_;
  bool switchWritten_ = false;
};

using Moves = std::vector<std::pair<int, int>>;

// A way to ask the saver to end, tried twice: the check refuses the first
// attempt and accepts the second.  No moves means a click.
struct ExitAttempts {
  const char* Name;
  Moves First;
  Moves Second;
};

void PrintTo(const ExitAttempts& attempts, std::ostream* out) { *out << attempts.Name; }

class RefusedExit : public SaverWithPasswordCheck,
                    public ::testing::WithParamInterface<ExitAttempts> {
 protected:
  void Attempt(const Moves& moves) const {
    if (moves.empty()) x.Click();
    for (const auto& [px, py] : moves) {
      x.MovePointer(px, py);
      // Moves waiting in the queue together reach the window as the last
      // one alone: each is let through before the next, so that after a
      // refusal the saver can take a new first point.
      std::this_thread::sleep_for(kWineSettle);
    }
  }
};

TEST_P(RefusedExit, KeepsTheSaverPaintingAndHidesTheCursorAgainTillTheCheckAccepts) {
  const ExitAttempts& attempts = GetParam();
  ASSERT_TRUE(InstallCheck("0 1"));
  ASSERT_TRUE(WriteSwitch("REG_DWORD", "1"));
  auto run = StartShown({"/s"});
  ASSERT_TRUE(WaitUntil([&] { return ShowsTheSaver(Screen(x)); }, kWinePatience))
      << "the saver does not paint";
  // The pointer's place when the window showed may be taken as the first
  // point: give it the moment.
  std::this_thread::sleep_for(kWineSettle);

  Attempt(attempts.First);
  ASSERT_TRUE(WaitForCalls(1)) << "no password check";
  EXPECT_TRUE(KeepsPainting(std::string("refused-") + attempts.Name)) << "not after the refusal";
  ASSERT_TRUE(run->Running());

  Attempt(attempts.Second);
  EXPECT_EQ(run->WaitForExit(kWinePatience), 0);
  const std::vector<VerifyCall> calls = Calls();
  ASSERT_EQ(calls.size(), 2u);
  for (const VerifyCall& call : calls) {
    // The saver's own window owns the dialog.
    EXPECT_EQ(call.Title, kSaverTitle) << call.Line;
    EXPECT_EQ(call.Owner, calls[0].Owner) << call.Line;
    // Start-up hid the cursor (-1) and each attempt shows it one step for
    // the dialog (0); a refusal hides it again, or the second call would
    // find it at 1.
    EXPECT_EQ(call.Cursor, 0) << call.Line;
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, RefusedExit,
                         ::testing::Values(ExitAttempts{.Name = "AClick"},
                                           // Whichever point the saver took first, each pair has
                                           // one move that differs from it in x and in y.
                                           ExitAttempts{.Name = "MovesInXAndY",
                                                        .First = {{300, 300}, {301, 305}},
                                                        .Second = {{400, 400}, {405, 410}}}),
                         [](const ::testing::TestParamInfo<ExitAttempts>& test) {
                           return std::string(test.param.Name);
                         });

// ScreenSaveUsePassword as the registry holds it, read as at most four
// bytes whatever its type: on when it is a number in 16 bits other than 0.
// The check accepts, so a click ends the saver either way; on, the check is
// asked first.
struct SwitchCase {
  const char* Name;
  const char* Type = nullptr;  // none: the value is not there
  const char* Data = nullptr;
  bool On = false;
  std::vector<std::string> Arguments = {"/s"};
};

void PrintTo(const SwitchCase& value, std::ostream* out) { *out << value.Name; }

class PasswordSwitch : public SaverWithPasswordCheck,
                       public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(PasswordSwitch, DecidesWhetherAClickAsksTheCheck) {
  const SwitchCase& value = GetParam();
  ASSERT_TRUE(InstallCheck("1"));
  if (value.Type != nullptr) {
    ASSERT_TRUE(WriteSwitch(value.Type, value.Data));
  }
  auto run = StartShown(value.Arguments);
  x.Click();
  EXPECT_EQ(run->WaitForExit(kWinePatience), 0);
  EXPECT_EQ(Calls().size(), value.On ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Values, PasswordSwitch,
    ::testing::Values(
        // Text comes as its characters and a closing 0 byte.
        SwitchCase{.Name = "TextOne", .Type = "REG_SZ", .Data = "1", .On = true},      // 31 00: 49
        SwitchCase{.Name = "TextTen", .Type = "REG_SZ", .Data = "10", .On = true},     // 12337
        SwitchCase{.Name = "TextTwelve", .Type = "REG_SZ", .Data = "12", .On = true},  // 12849
        SwitchCase{.Name = "TextOfLetters", .Type = "REG_SZ", .Data = "ab", .On = true},  // 25185
        // 31 32 33 00 is 3355185, past 16 bits.
        SwitchCase{.Name = "TextOfThreeDigits", .Type = "REG_SZ", .Data = "123"},
        // Five bytes do not fit: the query fails.
        SwitchCase{.Name = "TextOfFourDigits", .Type = "REG_SZ", .Data = "1234"},
        SwitchCase{.Name = "NumberOne", .Type = "REG_DWORD", .Data = "1", .On = true},
        SwitchCase{.Name = "NumberZero", .Type = "REG_DWORD", .Data = "0"},
        SwitchCase{.Name = "NumberPast16Bits", .Type = "REG_DWORD", .Data = "65536"},
        SwitchCase{.Name = "OneByte", .Type = "REG_BINARY", .Data = "01", .On = true},
        SwitchCase{.Name = "Missing"},
        // Started with no arguments, the saver ends on a click unasked.
        SwitchCase{
            .Name = "OnWithoutArguments", .Type = "REG_DWORD", .Data = "1", .Arguments = {}}),
    [](const ::testing::TestParamInfo<SwitchCase>& test) { return std::string(test.param.Name); });

// --- Close requests ---

// The saver is left by the mouse alone: a close request, from the keyboard
// or from another program, neither ends it nor asks for the password.
enum class CloseWay { AltF4, PostedClose, PostedSysCommandClose };

struct CloseCase {
  const char* Name;
  CloseWay Way;
  bool Password = false;
};

void PrintTo(const CloseCase& close, std::ostream* out) { *out << close.Name; }

class RefusedClose : public SaverWithPasswordCheck,
                     public ::testing::WithParamInterface<CloseCase> {
 protected:
  void Ask(CloseWay way) const {
    if (way == CloseWay::AltF4) {
      // With no window manager the keyboard follows the pointer, which is
      // over the saver: the keys go to its window.
      x.PressKey("Alt_L");
      x.TypeKey("F4");
      x.ReleaseKey("Alt_L");
      return;
    }
    std::vector<std::string> words = {kPostClose};
    if (way == CloseWay::PostedSysCommandClose) words.emplace_back("--syscommand");
    words.emplace_back(kSaverTitle);
    const CommandResult posted = kRun->Prefix().Run(words, x.Name(), kWinePatience);
    EXPECT_EQ(posted.Status, 0) << posted.Output;
  }
};

TEST_P(RefusedClose, LeavesTheSaverRunningUnasked) {
  const CloseCase& close = GetParam();
  ASSERT_TRUE(std::filesystem::exists(kPostClose))
      << kPostClose << " is missing: run `make windows` to build the Windows programs first";
  ASSERT_TRUE(InstallCheck("1"));
  if (close.Password) {
    ASSERT_TRUE(WriteSwitch("REG_DWORD", "1"));
  }
  auto run = StartShown({"/s"});
  ASSERT_TRUE(WaitUntil([&] { return ShowsTheSaver(Screen(x)); }, kWinePatience))
      << "the saver does not paint";

  Ask(close.Way);
  std::this_thread::sleep_for(kWineSettle);
  ASSERT_TRUE(run->Running()) << "ended on a close request";
  // Under Wine a window that has gone stays on the screen until its
  // process has ended: only a picture that still changes tells.
  EXPECT_TRUE(KeepsPainting(std::string("closed-") + close.Name));
  EXPECT_TRUE(Calls().empty()) << Calls().front().Line;

  // It was listening all along: a click ends it, through the check when on.
  x.Click();
  EXPECT_EQ(run->WaitForExit(kWinePatience), 0);
  EXPECT_EQ(Calls().size(), close.Password ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, RefusedClose,
    ::testing::Values(
        CloseCase{.Name = "AltF4", .Way = CloseWay::AltF4},
        CloseCase{.Name = "AltF4WithThePassword", .Way = CloseWay::AltF4, .Password = true},
        CloseCase{.Name = "PostedClose", .Way = CloseWay::PostedClose},
        CloseCase{
            .Name = "PostedCloseWithThePassword", .Way = CloseWay::PostedClose, .Password = true},
        CloseCase{.Name = "PostedSysCommandClose", .Way = CloseWay::PostedSysCommandClose},
        CloseCase{.Name = "PostedSysCommandCloseWithThePassword",
                  .Way = CloseWay::PostedSysCommandClose,
                  .Password = true}),
    [](const ::testing::TestParamInfo<CloseCase>& test) { return std::string(test.param.Name); });

// --- The password change, through mpr.dll's stand-in ---

// A top-level window of Wine's own that the test puts in front.
constexpr const char* kFrontTitle = "Untitled - Notepad";

struct ChangeCase {
  const char* Name;
  std::vector<std::string> Arguments;
  // The owner the change is handed; none: the foreground window, for which
  // the test first puts Wine's notepad in front.
  std::optional<std::uint64_t> Owner;
};

void PrintTo(const ChangeCase& change, std::ostream* out) { *out << change.Name; }

class PasswordChange : public WineOnXvfb, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(PasswordChange, HandsTheProviderTheOwnerAndTwoZeros) {
  const ChangeCase& change = GetParam();
  const PasswordChangeStandIn standIn(kWorkFolder + "/password-change", kSaver, kChangeStandIn);
  ASSERT_TRUE(standIn.Problem().empty()) << standIn.Problem();
  std::unique_ptr<ProgramRun> front;
  if (!change.Owner) {
    front = std::make_unique<ProgramRun>(kRun->Prefix().Wine(), x.Name(),
                                         std::vector<std::string>{"notepad"});
    ASSERT_TRUE(WaitUntil([&] { return x.Viewable(x.FindTitled(kFrontTitle)); }, kWinePatience))
        << "no window titled " << kFrontTitle << " showed";
  }
  std::vector<std::string> words = {standIn.Program()};
  words.insert(words.end(), change.Arguments.begin(), change.Arguments.end());
  const CommandResult result = kRun->Prefix().Run(words, x.Name(), kWinePatience, "mpr");
  ASSERT_TRUE(result.Status) << "the program did not end:\n" << result.Output;
  EXPECT_EQ(*result.Status, 0) << result.Output;

  const auto calls = standIn.Calls();
  ASSERT_EQ(calls.size(), 1u);
  const auto& call = calls.front();
  EXPECT_EQ(call.Provider, "SCRSAVE") << call.Line;
  EXPECT_EQ(call.Third, 0u) << call.Line;
  EXPECT_EQ(call.Fourth, 0u) << call.Line;
  if (change.Owner) {
    EXPECT_EQ(call.Owner, *change.Owner) << call.Line;
  } else {
    EXPECT_EQ(call.Owner, call.Foreground) << call.Line;
    EXPECT_EQ(call.Title, kFrontTitle) << call.Line;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Owners, PasswordChange,
    ::testing::Values(
        ChangeCase{.Name = "ANumber", .Arguments = {"/a", "77"}, .Owner = 77},
        ChangeCase{.Name = "AHexadecimalNumber", .Arguments = {"/a", "&H10"}, .Owner = 16},
        ChangeCase{
            .Name = "ZeroForTheForegroundWindow", .Arguments = {"/a", "0"}, .Owner = std::nullopt}),
    [](const ::testing::TestParamInfo<ChangeCase>& test) { return std::string(test.param.Name); });

// --- The preview pane in another program's window ---

struct HostCase {
  const char* Name;
  const char* Form;  // lumivane_pane_host's argument
};

void PrintTo(const HostCase& host, std::ostream* out) { *out << host.Name; }

class PaneInHost : public WineOnXvfb, public ::testing::WithParamInterface<HostCase> {};

TEST_P(PaneInHost, ComesAsTheHostsChildCoveringItAndEndsWithIt) {
  ASSERT_TRUE(std::filesystem::exists(kPaneHost))
      << kPaneHost << " is missing: run `make windows` to build the Windows programs first";
  const CommandResult host = kRun->Prefix().Run({kPaneHost, GetParam().Form}, x.Name(), 90s);
  ASSERT_TRUE(host.Status) << "the host did not end:\n" << host.Output;
  EXPECT_EQ(*host.Status, 0) << host.Output;
  EXPECT_NE(host.Output.find("pane: a child of the host, at 0,0 to 152,112"), std::string::npos)
      << host.Output;
  EXPECT_NE(host.Output.find("saver ended: status 0"), std::string::npos) << host.Output;
}

INSTANTIATE_TEST_SUITE_P(Forms, PaneInHost,
                         ::testing::Values(HostCase{"NumberAsTheNextArgument", "separate"},
                                           HostCase{"NumberAfterAColon", "joined"}),
                         [](const ::testing::TestParamInfo<HostCase>& test) {
                           return std::string(test.param.Name);
                         });

}  // namespace
}  // namespace lumivane
