// The hack's command line: where it paints, its pace and its mistakes.
#include "hack/hack_options.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace lumivane::hack {
namespace {

// One command line with the host's window text, and the placement expected from them. WindowId is
// compared only when Where is GivenId; in the other rows its 0 is a filler.
struct PlacementCase {
  std::vector<std::string_view> Arguments;
  std::optional<std::string_view> HostWindow;
  Placement Where;
  std::uint64_t WindowId;
};

class PlacementTest : public ::testing::TestWithParam<PlacementCase> {};

// Also checks that pace and frame counter keep their defaults, so a row here must not carry -delay
// or -fps.
TEST_P(PlacementTest, PicksTheWindow) {
  const PlacementCase& c = GetParam();
  const auto parsed = ParseCommandLine(c.Arguments, c.HostWindow);
  const auto* options = std::get_if<HackOptions>(&parsed);
  // get_if gives null when the result is help, version or an error; the assertion ends the test
  // before the pointer is used.
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(options->Where, c.Where);
  if (c.Where == Placement::GivenId) {
    EXPECT_EQ(options->WindowId, c.WindowId);
  }
  EXPECT_EQ(options->DelayMicroseconds, 55'000);
  EXPECT_FALSE(options->ShowFps);
}

// The same id appears in both bases: 0x400007 is 4194304 + 7 = 4194311. An explicit -window or
// -window-id beats the host's window, while -root gives way to it. In the last row -root comes
// after an id and wins.
INSTANTIATE_TEST_SUITE_P(
    Hack, PlacementTest,
    ::testing::Values(PlacementCase{{}, std::nullopt, Placement::OwnWindow, 0},
                      PlacementCase{{}, "0x400007", Placement::GivenId, 0x400007},
                      PlacementCase{{}, "4194311", Placement::GivenId, 4194311},
                      PlacementCase{{"-window"}, "0x400007", Placement::OwnWindow, 0},
                      PlacementCase{{"-root"}, std::nullopt, Placement::Root, 0},
                      PlacementCase{{"--root"}, "0x400007", Placement::GivenId, 0x400007},
                      PlacementCase{{"-window-id", "123"}, std::nullopt, Placement::GivenId, 123},
                      PlacementCase{{"--window-id", "0X1F"}, "0x400007", Placement::GivenId, 31},
                      PlacementCase{
                          {"-window-id", "0x2", "-root"}, std::nullopt, Placement::Root, 0}));

// Mixes one and two dashes and puts the placement last, so the value after -delay must have been
// skipped for -root to be seen.
TEST(HackOptions, TakesDelayAndFps) {
  const auto parsed = ParseCommandLine({"-delay", "20000", "--fps", "-root"}, std::nullopt);
  const auto* options = std::get_if<HackOptions>(&parsed);
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(options->DelayMicroseconds, 20'000);
  EXPECT_TRUE(options->ShowFps);
  EXPECT_EQ(options->Where, Placement::Root);
}

// Options copied from other hacks' command lines: taken, and the rest of the
// line still counts (the value after -visual is not read as an option).
struct HostHabitCase {
  std::vector<std::string_view> Arguments;
  bool ShowFps;
};

// Runs each borrowed command line without a host window, so that -root stays Placement::Root
// instead of becoming a given id.
class HostHabitTest : public ::testing::TestWithParam<HostHabitCase> {};

// Every row has to hold a root option and a delay of 20000: finding both shows that the ignored
// options did not swallow or stop the rest of the line.
TEST_P(HostHabitTest, ChangesNothingElse) {
  const auto parsed = ParseCommandLine(GetParam().Arguments, std::nullopt);
  const auto* options = std::get_if<HackOptions>(&parsed);
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(options->Where, Placement::Root);
  EXPECT_EQ(options->DelayMicroseconds, 20'000);
  EXPECT_EQ(options->ShowFps, GetParam().ShowFps);
}

// In the third row -fps is the value of -visual, so the counter stays off. In the last two rows
// the later of -fps and -no-fps decides.
INSTANTIATE_TEST_SUITE_P(
    Hack, HostHabitTest,
    ::testing::Values(HostHabitCase{{"-root", "-install", "-delay", "20000"}, false},
                      HostHabitCase{{"-noinstall", "--root", "-delay", "20000", "-mono"}, false},
                      HostHabitCase{{"-visual", "-fps", "-root", "-delay", "20000"}, false},
                      HostHabitCase{{"-root", "--visual", "default", "-fps", "-delay", "20000"},
                                    true},
                      HostHabitCase{{"-root", "-fps", "-delay", "20000", "-no-fps"}, false},
                      HostHabitCase{{"-root", "-no-fps", "-fps", "-delay", "20000"}, true}));

// "zz" is no window id and would be an error with -root alone. The version comes back first,
// because the host's text is read only after the loop. The exact text below has to change together
// with kProgramVersion.
TEST(HackOptions, VersionNamesTheHackAndItsVersion) {
  EXPECT_TRUE(std::holds_alternative<ShowVersion>(ParseCommandLine({"--version"}, std::nullopt)));
  EXPECT_TRUE(std::holds_alternative<ShowVersion>(ParseCommandLine({"-root", "-version"}, "zz")));
  EXPECT_EQ(VersionText(), "lumivane-hack 1.0.0\n");
}

// Help is returned before the host's bad "zz" is looked at. The loop below keeps the usage text in
// step with the options: one that is missing there is named in the failure message.
TEST(HackOptions, HelpWinsOverEverything) {
  EXPECT_TRUE(std::holds_alternative<ShowHelp>(ParseCommandLine({"-root", "--help"}, "zz")));
  EXPECT_TRUE(std::holds_alternative<ShowHelp>(ParseCommandLine({"-h"}, std::nullopt)));
  for (const char* option :
       {"-delay", "-no-fps", "-install", "-noinstall", "-visual", "-mono", "--version"}) {
    EXPECT_NE(UsageText().find(option), std::string::npos) << option;
  }
}

// A command line, or a host's window text, that must be refused.
struct BadCase {
  std::vector<std::string_view> Arguments;
  std::optional<std::string_view> HostWindow;
};

class BadCommandLineTest : public ::testing::TestWithParam<BadCase> {};

// The message must be a single line without a line break, since main puts the program's name
// before it and ends the line itself.
TEST_P(BadCommandLineTest, IsOneLineOfComplaint) {
  const auto parsed = ParseCommandLine(GetParam().Arguments, GetParam().HostWindow);
  const auto* error = std::get_if<UsageError>(&parsed);
  ASSERT_NE(error, nullptr);
  EXPECT_FALSE(error->Message.empty());
  EXPECT_EQ(error->Message.find('\n'), std::string::npos);
}

// 0x1000000000 is 2 to the power 36: it fits the 64-bit value and fails only the 32-bit limit.
// "-1" after -delay is taken as its value, not as an option. "-monochrome" and "-installed" show
// that names are compared whole, not by their beginning.
INSTANTIATE_TEST_SUITE_P(
    Hack, BadCommandLineTest,
    ::testing::Values(
        BadCase{{"-window-id"}, std::nullopt}, BadCase{{"-window-id", "banana"}, std::nullopt},
        BadCase{{"-window-id", "0x"}, std::nullopt}, BadCase{{"-window-id", "0"}, std::nullopt},
        BadCase{{"-window-id", "12x"}, std::nullopt}, BadCase{{"-window-id", "-5"}, std::nullopt},
        BadCase{{"-window-id", "0x1000000000"}, std::nullopt}, BadCase{{"-delay"}, std::nullopt},
        BadCase{{"-delay", "-1"}, std::nullopt}, BadCase{{"-delay", "fast"}, std::nullopt},
        BadCase{{"-delay", "99999999"}, std::nullopt}, BadCase{{"-bogus"}, std::nullopt},
        BadCase{{"root"}, std::nullopt}, BadCase{{}, "not-a-window"},
        BadCase{{"-visual"}, std::nullopt}, BadCase{{"-root", "-monochrome"}, std::nullopt},
        BadCase{{"-installed"}, std::nullopt}));

// 0xffffffff is the largest id let through. The leading space shows that the text is not trimmed.
TEST(WindowId, ReadsBothBases) {
  EXPECT_EQ(ParseWindowId("0x2a"), 42u);
  EXPECT_EQ(ParseWindowId("42"), 42u);
  EXPECT_EQ(ParseWindowId("0xffffffff"), 0xFFFFFFFFu);
  EXPECT_EQ(ParseWindowId(""), std::nullopt);
  EXPECT_EQ(ParseWindowId(" 42"), std::nullopt);
}

}  // namespace
}  // namespace lumivane::hack
