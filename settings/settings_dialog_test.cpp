/*
 * Runs the settings dialog on a simulated desktop and checks what it builds, draws, calls and
 * leaves behind. Most tests use DialogRun: they schedule clicks, resizes or a stop time first,
 * then call Run, which plays the events against a simulated clock and returns at the stop time or
 * when the program ends. The results are read afterwards from the desktop's records and through
 * DialogProbe, while hooks on the frame wait look at the preview between two frames. The re-roll
 * tests use ShownDialog instead, which loads and shows the dialog without a preview loop and
 * delivers clicks directly. Scripted random draws make brushes predictable, so frames can be
 * compared pixel by pixel with a reference painting.
 */
#include "settings/settings_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/trig.h"
#include "resources/icons/dialog_icons.h"
#include "settings/build_settings.h"
#include "settings/testing/dialog_run.h"

namespace lumivane {
namespace {

using platform::ShownImage;
using platform::fake::FakeDesktop;
using platform::fake::kMillisecond;
using platform::fake::PointerKind;
using platform::fake::ProgramState;
using testing_support::Below;
using testing_support::DialogRun;
using testing_support::RedDisc;
using testing_support::ReferenceFrame;
using testing_support::Roll;
using testing_support::RollDraws;

// Pixels are packed with red in bits 16 to 23, green in bits 8 to 15 and blue in the low byte.
constexpr std::uint32_t kRed = 0x00FF0000;
constexpr std::uint32_t kWhite = 0x00FFFFFF;
// Where a brush at phase 0 and one at phase pi stand in the 245 x 173 box:
// 50 pixels above and below the middle row (surface y grows upward).
constexpr std::int32_t kCentreColumn = 122;
constexpr std::int32_t kRowAtPhaseZero = 35;
constexpr std::int32_t kRowAtPhasePi = 136;

// Returns a copy, so that a frame saved during one wait is not changed by the frames painted after
// it.
std::vector<std::uint32_t> Pixels(const ShownImage& image) { return image.Pixels; }

// --- The window ---

struct ControlCase {
  // Looked up in the picture boxes, buttons and labels in turn; the table does not say which kind
  // of control it names.
  const char* Name;
  std::int32_t Left, Top, Width, Height;  // twips
  std::int16_t TabIndex;
};

TEST(SettingsWindow, HasTheDesignedFormAndControls) {
  DialogRun run;
  // The first tick is due at 1 ms, so stopping at 0 shows the dialog as its load left it, before
  // the preview loop has begun.
  run.Desktop().SetStopTime(0);
  run.Run();
  const platform::FormDesign* design = run.Desktop().DesignOf(run.Window());
  ASSERT_NE(design, nullptr);
  EXPECT_EQ(design->Title, kSettingsTitle);
  EXPECT_TRUE(design->Border);
  EXPECT_TRUE(design->FixedSingle);
  EXPECT_FALSE(design->ShowInTaskbar);
  EXPECT_EQ(design->ClientWidth, 4545);
  EXPECT_EQ(design->ClientHeight, 4245);
  EXPECT_EQ(design->BackColour, 0x00808080U);
  // Compares addresses, not contents: the design must refer to the icon resource itself, and an
  // equal copy would fail.
  EXPECT_EQ(design->Icon.data(), DialogIconFile().data());

  const std::vector<ControlCase> cases = {
      {"Display", 360, 300, 3735, 2655, 4}, {"Cmd_Change", 1620, 3060, 1215, 315, 3},
      {"Cmd_OK", 2880, 3060, 1215, 315, 0}, {"lbl", 360, 3480, 2475, 195, 2},
      {"lbl_URL", 360, 3780, 3210, 195, 1},
  };
  const std::string font =
      "\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF";
  for (const ControlCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The -1 values are no control's real bounds, so a name found in none of the three lists fails
    // the comparisons at the end of the loop.
    std::int32_t left = -1, top = -1, width = -1, height = -1;
    std::int16_t tab = -1;
    for (const auto& box : design->PictureBoxes) {
      if (box.Name == c.Name)
        std::tie(left, top, width, height, tab) = std::tie(
            box.Bounds.Left, box.Bounds.Top, box.Bounds.Width, box.Bounds.Height, box.TabIndex);
    }
    // The attributes that the buttons share are checked in passing, while the bounds go into the
    // common variables and are compared once below.
    for (const auto& button : design->Buttons) {
      if (button.Name != c.Name) continue;
      std::tie(left, top, width, height, tab) =
          std::tie(button.Bounds.Left, button.Bounds.Top, button.Bounds.Width, button.Bounds.Height,
                   button.TabIndex);
      EXPECT_EQ(button.BackColour, 0x00C0C0C0U);
      EXPECT_EQ(button.Font.Name, font);
      EXPECT_EQ(button.Font.Size, 9.75f);
      EXPECT_EQ(button.Font.Charset, 128);
      EXPECT_FALSE(button.Font.Underline);
    }
    for (const auto& label : design->Labels) {
      if (label.Name != c.Name) continue;
      std::tie(left, top, width, height, tab) =
          std::tie(label.Bounds.Left, label.Bounds.Top, label.Bounds.Width, label.Bounds.Height,
                   label.TabIndex);
      EXPECT_EQ(label.ForeColour, kWhite);
      EXPECT_TRUE(label.TransparentBackground);
      EXPECT_EQ(label.Font.Name, font);
      EXPECT_EQ(label.Font.Size, 9.75f);
      EXPECT_EQ(label.Font.Charset, 128);
      // The expected value is itself a condition: the link label must be underlined and the credit
      // label must not.
      EXPECT_EQ(label.Font.Underline, label.Name == "lbl_URL");
    }
    EXPECT_EQ(left, c.Left);
    EXPECT_EQ(top, c.Top);
    EXPECT_EQ(width, c.Width);
    EXPECT_EQ(height, c.Height);
    EXPECT_EQ(tab, c.TabIndex);
  }
  // Controls are addressed by position from here on, so these checks also fix the order of the
  // buttons and labels within the design.
  EXPECT_EQ(design->Buttons[0].Caption,
            "\xEF\xBE\x81\xEF\xBD\xAA\xEF\xBE\x9D\xEF\xBD\xBC\xEF\xBE\x9E");
  EXPECT_EQ(design->Buttons[1].Caption, "\xE6\x88\xBB\xE3\x82\x8B");
  const auto& credit = design->Labels[0];
  EXPECT_EQ(credit.Index, 9);
  EXPECT_TRUE(credit.Caption.ends_with("Ver.1.0.0")) << credit.Caption;
  EXPECT_NE(credit.Caption.find("Lumivane"), std::string::npos);
  EXPECT_EQ(design->Labels[1].Caption, kHomePageAddress);
}

// The 12000 case is the horizontal placing on an 800 pixel screen: 12000 - 4545 is 7455, half of
// that is 3727.5, and 3727 is kept. The negative case tells truncation from rounding down, which
// would give -364 instead of -363.
TEST(SettingsWindow, CentredEdgeTruncatesTheHalfOfAnOddDifference) {
  struct Case {
    std::int32_t Screen, Window, Expected;
  };
  const std::vector<Case> cases = {
      {1000, 273, 363},   // a difference of 727
      {1000, 145, 427},   // 855
      {273, 1000, -363},  // a window wider than the screen: toward zero, not down
      {4545, 4545, 0},   {12000, 4545, 3727},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CentredEdge(c.Screen, c.Window), c.Expected) << c.Screen << " " << c.Window;
  }
}

TEST(SettingsWindow, LoadCentresZoomsFromTheCursorAndStartsTheTimer) {
  DialogRun run;
  run.Desktop().SetStopTime(0);
  run.Run();
  FakeDesktop& d = run.Desktop();
  EXPECT_EQ(d.State(), ProgramState::Stopped);  // waiting for the first tick
  // 800 x 600 pixels is 12000 x 9000 twips; the window is 4545 x 4245.
  const auto* record = d.FindForm<Lumivane_P>();
  ASSERT_NE(record, nullptr);
  // A pixel is 15 twips here (12000 / 800). 3727 / 15 is 248.5 and 2377 / 15 is 158.5, and both
  // lose their fraction on the way to pixels.
  EXPECT_EQ(d.WindowRect(run.Window())->Left, 248);  // 3727 twips
  EXPECT_EQ(d.WindowRect(run.Window())->Top, 158);   // 2377 twips
  EXPECT_EQ(run.Module().intCursorX, 500);
  EXPECT_EQ(run.Module().intCursorY, 400);
  const auto& calls = d.Calls();
  // The zoom starts from an empty rectangle at the cursor. The target's far corner is the near one
  // plus the window size in pixels: 4545 / 15 is 303 and 4245 / 15 is 283, giving 248 + 303 = 551
  // and 158 + 283 = 441.
  const std::string zoom = "AnimateCaptionZoom(" + std::to_string(run.Window()) +
                           ", (500, 400, 500, 400) -> (248, 158, 551, 441))";
  const auto seed = std::find(calls.begin(), calls.end(), "Randomize(1234.5)");
  const auto opening = std::find(calls.begin(), calls.end(), zoom);
  const auto pointer = std::find(calls.begin(), calls.end(), "SetScreenMousePointer(0)");
  const auto modal =
      std::find(calls.begin(), calls.end(), "ShowModal(" + std::to_string(run.Window()) + ")");
  // Positions in the call log stand for time, so comparing the iterators below checks the order of
  // the steps. This check comes first because a missing zoom would yield the end position and make
  // the next comparison pass wrongly.
  ASSERT_NE(opening, calls.end());
  EXPECT_LT(seed, opening);
  EXPECT_LT(opening, pointer);
  EXPECT_LT(pointer, modal);  // the load runs before the dialog shows
  // The flag is already on although no tick has come: loading attaches the surface and arms the
  // preview, and the tick only enters the loop.
  EXPECT_EQ(DialogProbe::PreviewRunning(run.Dialog()), kOn);
  // The surface is white and the size of the box's inner area.
  EXPECT_EQ(run.Surface().Width, 245);
  // The box measures 3735 x 2655 twips, which is 249 x 177 pixels; the surface is 4 pixels smaller
  // each way because it covers only the inner area.
  EXPECT_EQ(run.Surface().Height, 173);
  // The half is kept as a fraction, not cut to 122, and the brushes take it as their horizontal
  // centre.
  EXPECT_EQ(run.Surface().HalfWidth, 122.5f);
  EXPECT_TRUE(std::all_of(run.Surface().PixelValues.begin(), run.Surface().PixelValues.end(),
                          [](std::uint32_t v) { return v == kWhite; }));
}

TEST(SettingsWindow, WithoutACursorPositionBothZoomsUseTheScreenCorner) {
  DialogRun run;
  // Replaces the position that DialogRun's constructor set; it has to happen before Run, because
  // the load reads the cursor.
  run.Desktop().SetCursorPosition(std::nullopt);
  // At 2 ms the first tick has already entered the preview loop, so the close request is handled
  // inside the loop's wait and not by the modal loop alone.
  run.Desktop().ScheduleAt(2 * kMillisecond, [&] { run.Desktop().PostCloseRequest(run.Window()); });
  run.Run();
  const std::string h = std::to_string(run.Window());
  EXPECT_EQ(run.Desktop().CountCalls("AnimateCaptionZoom(" + h +
                                     ", (0, 0, 0, 0) -> (248, 158, 551, 441))"),
            1);
  EXPECT_EQ(run.Desktop().CountCalls("AnimateCaptionZoom(" + h +
                                     ", (248, 158, 551, 441) -> (0, 0, 0, 0))"),
            1);
}

TEST(SettingsWindow, TheGradientDrawsOneLinePerRowZeroToScaleHeight) {
  DialogRun run;
  run.Desktop().SetStopTime(0);
  run.Run();
  const auto lines = run.Desktop().LinesOf(run.Window());
  // The client area has 283 rows, 0 to 282; the loop includes its upper bound and so draws one
  // line more.
  ASSERT_EQ(lines.size(), 284U);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].Y, static_cast<std::int32_t>(i));
    EXPECT_EQ(lines[i].X1, 0);
    EXPECT_EQ(lines[i].X2, 303);
  }
  struct Row {
    std::int32_t Y;
    std::uint32_t Level;  // red and green; blue is 30 more
  };
  // Row 10 as an example: 283 / 3.142 is 90.07, 10 / 90.07 is 0.111, its sine times 220 is 24.4,
  // and the level is 24. At row 283 the angle is 3.142, just past pi, so the sine is slightly
  // negative; the absolute value keeps the level at 0.
  const std::vector<Row> rows = {{0, 0},     {10, 24},   {70, 154}, {141, 220},
                                 {142, 220}, {212, 156}, {282, 2},  {283, 0}};
  const ShownImage& screen = run.Desktop().Screen(run.Window());
  for (const Row& row : rows) {
    const std::uint32_t colour = row.Level << 16U | row.Level << 8U | (row.Level + 30U);
    EXPECT_EQ(lines[static_cast<std::size_t>(row.Y)].LineColour, colour) << row.Y;
    // Row 283 lies just below the client area.
    if (row.Y < screen.Height) {
      // Column 300 lies to the right of the controls, which end at pixel 273 (4095 twips), so the
      // pixel read there belongs to the background.
      EXPECT_EQ(screen.At(300, row.Y), colour) << row.Y;
    }
  }
  EXPECT_EQ(screen.Height, 283);
}

TEST(SettingsWindow, TheHandShowsOverTheButtonsAndTheLinkOnly) {
  DialogRun run;
  run.Desktop().SetStopTime(0);
  run.Run();
  struct Point {
    float X, Y;
    bool Hand;
  };
  // The points are pixels inside the designed bounds. Cmd_Change, for example, runs from 1620 to
  // 2835 twips, which is 108 to 189 pixels, and from row 204 to 225, so (148, 214) is near its
  // middle.
  const std::vector<Point> points = {
      {148, 214, true},   // Cmd_Change
      {232, 214, true},   // Cmd_OK
      {30, 258, true},    // lbl_URL
      {30, 238, false},   // lbl
      {140, 100, false},  // Display
      {5, 5, false},      // the form
  };
  for (const Point& p : points) {
    const auto shown = run.Desktop().PointerAt(run.Window(), p.X, p.Y);
    EXPECT_EQ(shown.Kind, p.Hand ? PointerKind::Icon : PointerKind::Arrow) << p.X << "," << p.Y;
    if (p.Hand) {
      EXPECT_EQ(shown.Icon.data(), HandCursorFile().data());
    }
  }
}

// --- Leaving and the link ---

TEST(SettingsWindow, OkEndsWithoutAZoomAndNoFrameFollows) {
  DialogRun run;
  // At 40 ms the frames of 1, 16.7 and 33.3 ms have been shown and the loop is waiting for the
  // refresh at 50 ms, so a frame painted after the click would be noticed.
  run.ClickAt(40 * kMillisecond, "Cmd_OK");
  run.Run();
  FakeDesktop& d = run.Desktop();
  EXPECT_EQ(d.State(), ProgramState::EndCalled);
  EXPECT_EQ(d.CountCalls("AnimateCaptionZoom"), 1);  // the opening only
  // An empty pixel view together with the flag being off shows that the surface was detached
  // before the program ended.
  EXPECT_TRUE(run.Surface().PixelValues.empty());
  EXPECT_EQ(DialogProbe::PreviewRunning(run.Dialog()), kOff);
  const auto frames = d.BoxRefreshTimes(run.Window(), "Display");
  ASSERT_FALSE(frames.empty());
  EXPECT_LT(frames.back(), 40 * kMillisecond);
  // Nothing may be logged after the end, neither a further frame nor a second call from the code
  // that showed the dialog.
  EXPECT_EQ(d.Calls().back(), "End");
}

TEST(SettingsWindow, CloseRequestZoomsBackToTheRecordedPointAndEnds) {
  DialogRun run;
  FakeDesktop& d = run.Desktop();
  d.ScheduleAt(30 * kMillisecond, [&] {
    // Moved away from (500, 400), so that a zoom that read the cursor afresh would end at (10, 20)
    // and fail.
    d.SetCursorPosition(platform::ScreenPoint{10, 20});  // the cursor has moved
    d.PostCloseRequest(run.Window());
  });
  run.Run();
  EXPECT_EQ(d.State(), ProgramState::EndCalled);
  // Takes exactly the last three calls, so the window's rectangle must be read at closing time,
  // directly before the zoom, and nothing may come between the zoom and the end.
  const std::vector<std::string> tail(d.Calls().end() - 3, d.Calls().end());
  const std::string h = std::to_string(run.Window());
  EXPECT_EQ(tail, (std::vector<std::string>{
                      "GetWindowRect(" + h + ")",
                      "AnimateCaptionZoom(" + h + ", (248, 158, 551, 441) -> (500, 400, 500, 400))",
                      "End"}));
  EXPECT_TRUE(run.Surface().PixelValues.empty());
  EXPECT_EQ(DialogProbe::PreviewRunning(run.Dialog()), kOff);
}

TEST(SettingsWindow, TheLinkOpensItsCaptionUnderTheHourglassAndThePreviewGoesOn) {
  DialogRun run;
  FakeDesktop& d = run.Desktop();
  d.SetStopTime(100 * kMillisecond);
  run.ClickAt(30 * kMillisecond, "lbl_URL");
  run.Run();
  EXPECT_EQ(d.State(), ProgramState::Stopped);  // still running
  // Read from the label rather than from the constant, so that the address opened is tied to the
  // text the user sees.
  std::string caption;
  for (const auto& label : d.DesignOf(run.Window())->Labels) {
    if (label.Name == "lbl_URL") caption = label.Caption;
  }
  const auto& calls = d.Calls();
  // The dialog's own window stands behind the browser's start.
  const auto open =
      std::find(calls.begin(), calls.end(),
                "OpenAddress(" + std::to_string(run.Window()) + ", \"" + caption + "\")");
  ASSERT_NE(open, calls.end());
  // The neighbours in the log must be the pointer changes themselves: the busy pointer is set
  // directly before the browser's start and taken back directly after it.
  EXPECT_EQ(*(open - 1), "SetScreenMousePointer(11)");
  EXPECT_EQ(*(open + 1), "SetScreenMousePointer(0)");
  EXPECT_EQ(d.ScreenMousePointer(), platform::kPointerDefault);
  // A frame later than the click shows that the link's handler returned to the loop and did not
  // stop the preview.
  EXPECT_GT(d.BoxRefreshTimes(run.Window(), "Display").back(), 30 * kMillisecond);
}

// --- The preview ---

// A dialog loaded and shown without its modal loop: the test drives it.
struct ShownDialog {
  FakeDesktop Desktop{"/c", 800, 600};
  ModuleVariables Module;
  // Not owned here: the platform keeps the loaded dialog, and this only points to it.
  Lumivane_P* Dialog = nullptr;
  // No tick is posted, unlike in DialogRun, so the preview loop does not start and brush phases
  // change only through a re-roll.
  ShownDialog() {
    Desktop.Start([&] {
      Dialog = LoadLumivane_P(Desktop, Module);
      Dialog->Show();
    });
  }
  platform::WindowHandle Window() const { return Desktop.WindowTitled(kSettingsTitle); }
  const std::array<PreviewBrush, kPreviewBrushCount>& Brushes() const {
    return DialogProbe::Brushes(*Dialog);
  }
  // The draws are scripted before the click is delivered, so the re-roll takes them from its first
  // field on. Loading has already rolled the brushes once, which is why the tests look at the
  // state after this call.
  void Change(const std::vector<float>& draws) {
    Desktop.ScriptDraws(draws);
    Desktop.PostClick(Window(), "Cmd_Change");
    Desktop.DispatchEvents();
  }
};

// The three rolls cover the three kinds and the limits between them: 0.1 for a mix, 0.45 as the
// lowest draw of the hue kind and 0.85 as the lowest of the invert kind. Below(1.0f) stands for
// the largest draw possible.
TEST(PreviewBrushes, TheReRollDrawsEachFieldInOrder) {
  ShownDialog s;
  // Distinct draws, so that a swap shows.
  const Roll first = {0.25f,  0.5f,   0.1f,   0.75f, 0.375f, 0.47f,
                      0.125f, 0.625f, 0.875f, 0.5f,  0.25f,  0.75f};
  Roll second = {0.0f, 0.0f, 0.45f, 0.0f,        Below(1.0f), 0.48f,
                 0.0f, 0.0f, 0.0f,  Below(1.0f), 0.5f,        0.0f};
  Roll third = {Below(1.0f), Below(1.0f), 0.85f,       0.0f, 0.0f, 0.49f,
                Below(1.0f), Below(1.0f), Below(1.0f), 0.0f, 0.5f, Below(1.0f)};
  third.Alpha = 0.0f;  // not drawn: Kind 2
  s.Change(RollDraws({first, second, third}));
  // The script holds 239 draws: 12 for each of 19 brushes and 11 for the invert brush, which draws
  // no alpha. None left means the re-roll took all of them; the field values below then show that
  // it took them in the right order.
  EXPECT_EQ(s.Desktop.ScriptedDrawsLeft(), 0U);
  const auto& b = s.Brushes();

  EXPECT_EQ(b[0].CenterX, 122.5f);
  // The product is formed in double precision and rounded to Single once, as the expected value
  // has to match exactly.
  EXPECT_EQ(b[0].Phase, static_cast<float>(0.25 * 6.2831855));
  EXPECT_EQ(b[0].PhaseStep, static_cast<float>(0.5 * 0.01 + 0.001));
  EXPECT_EQ(b[0].Kind, kKindMix);
  EXPECT_EQ(b[0].Alpha, 216);  // 0.75 * 155 + 100 = 216.25
  EXPECT_EQ(b[0].RingFactor, 0.375f);
  EXPECT_EQ(b[0].Ring, kOff);  // 0.47 + 0.52 is below 1
  EXPECT_EQ(b[0].Red, 32);     // 31.875
  EXPECT_EQ(b[0].Green, 159);  // 159.375
  EXPECT_EQ(b[0].Blue, 223);   // 223.125
  // 0.5 * 22 + 15. The half sizes are drawn in a second pass over the brushes, so this value comes
  // from the script only after the first-pass draws of all twenty.
  EXPECT_EQ(b[0].HalfSize, 26.0f);
  EXPECT_EQ(b[0].EdgeFactor, static_cast<float>(0.75 * 8 + 1.5));  // choice 0.25 < 0.5

  EXPECT_EQ(b[1].Phase, 0.0f);
  EXPECT_EQ(b[1].PhaseStep, 0.001f);
  EXPECT_EQ(b[1].Kind, kKindHue);  // 0.45 is not below 0.45
  // A draw of 0 gives 200, so this kind's alpha starts higher than that of a mix, which starts at
  // 100.
  EXPECT_EQ(b[1].Alpha, 200);
  EXPECT_EQ(b[1].RingFactor, Below(1.0f));
  EXPECT_EQ(b[1].Ring, kOff);  // 0.48 as a Single lies just below 0.48
  EXPECT_EQ(b[1].HalfSize, static_cast<float>(static_cast<double>(Below(1.0f)) * 22 + 15));
  // Choice 0.5 is not below 0.5: the hard edge, HalfSize / (0 * 2 + 1).
  EXPECT_EQ(b[1].EdgeFactor, b[1].HalfSize);

  EXPECT_EQ(b[2].Kind, kKindInvert);
  EXPECT_EQ(b[2].Alpha, 0);  // never rolled before: still 0
  EXPECT_EQ(b[2].RingFactor, 0.0f);
  EXPECT_EQ(b[2].Ring, kOn);  // 0.49 + 0.52 reaches 1
  EXPECT_EQ(b[2].Red, 255);
  // Even the largest draw must stay below a full turn after rounding to Single.
  EXPECT_LT(b[2].Phase, 6.2831855f);
  EXPECT_LT(b[2].PhaseStep, 0.011f);
  EXPECT_EQ(b[2].HalfSize, 15.0f);
  EXPECT_EQ(b[2].EdgeFactor, static_cast<float>(15.0 / (static_cast<double>(Below(1.0f)) * 2 + 1)));
  EXPECT_GE(b[2].EdgeFactor, 5.0f);  // a third of HalfSize at the least
  for (const PreviewBrush& brush : b) EXPECT_EQ(brush.CenterX, 122.5f);
}

TEST(PreviewBrushes, AKindTwoBrushKeepsItsAlpha) {
  ShownDialog s;
  Roll mix;
  mix.Kind = 0.0f;
  mix.Alpha = 0.5f;  // 177.5 goes to 178
  // Sets a known alpha on the first brush, which the second re-roll must leave as it is.
  s.Change(RollDraws({mix}));
  EXPECT_EQ(s.Brushes()[0].Alpha, 178);
  Roll invert;
  invert.Kind = Below(1.0f);
  s.Change(RollDraws({invert}));
  EXPECT_EQ(s.Desktop.ScriptedDrawsLeft(), 0U);
  EXPECT_EQ(s.Brushes()[0].Kind, kKindInvert);
  EXPECT_EQ(s.Brushes()[0].Alpha, 178);
}

TEST(PreviewLoop, TheFirstFrameAfterEachReRollShowsTheNewPhase) {
  DialogRun run;
  FakeDesktop& d = run.Desktop();
  d.SetStopTime(60 * kMillisecond);
  // Scripted before Run, so the roll made while the dialog loads takes them. The other nineteen
  // brushes keep the default roll, which leaves white pixels white, and the red disc is the only
  // thing to be seen.
  d.ScriptDraws(RollDraws({RedDisc(0.0f)}));
  // 20 ms lies between the second frame and the third, so the new brushes must appear in the
  // third.
  d.ScheduleAt(20 * kMillisecond, [&] {
    d.ScriptDraws(RollDraws({RedDisc(0.5f)}));  // phase pi
    d.PostClick(run.Window(), "Cmd_Change");
  });
  std::vector<std::vector<std::uint32_t>> frames;
  // Called once in each pass after the box has been shown, so each entry is what the user sees
  // until the next refresh.
  d.OnWaitForNextFrame = [&](std::int64_t) { frames.push_back(Pixels(run.DisplayScreen())); };
  run.Run();
  ASSERT_GE(frames.size(), 3U);
  const auto at = [](const std::vector<std::uint32_t>& f, std::int32_t x, std::int32_t y) {
    return f[static_cast<std::size_t>(y * 245 + x)];
  };
  // Frame 1 at 1 ms, frame 2 at the refresh of 16.7 ms: both before the click.
  EXPECT_EQ(at(frames[0], kCentreColumn, kRowAtPhaseZero), kRed);
  // The step draw of 0 still moves the phase by 0.001 a frame, far too little to carry the disc to
  // the other row.
  EXPECT_EQ(at(frames[0], kCentreColumn, kRowAtPhasePi), kWhite);
  // Frame 3, at 33.3 ms, is the first after the re-roll.
  EXPECT_EQ(at(frames[2], kCentreColumn, kRowAtPhasePi), kRed);
  EXPECT_EQ(at(frames[2], kCentreColumn, kRowAtPhaseZero), kWhite);
  // Between frames the surface holds the background only.
  EXPECT_TRUE(std::all_of(run.Surface().PixelValues.begin(), run.Surface().PixelValues.end(),
                          [](std::uint32_t v) { return v == kWhite; }));
  // Erasing also empties the span log, so the next frame begins with nothing to undo.
  EXPECT_EQ(run.Surface().SpanCount, 0);
}

TEST(PreviewLoop, EachFrameStampsEveryBrushAtItsPhaseAndThenStepsIt) {
  DialogRun run;
  FakeDesktop& d = run.Desktop();
  d.SetStopTime(100 * kMillisecond);
  Roll wrapping = RedDisc(Below(1.0f));
  // The phase starts just under a full turn and the step is almost 0.011, so the first step passes
  // the turn and the phase must go back to exactly 0.
  wrapping.Step = Below(1.0f);  // past the turn after one step
  d.ScriptDraws(RollDraws({wrapping}));
  std::array<PreviewBrush, kPreviewBrushCount> before{};
  int compared = 0;
  d.OnWaitForNextFrame = [&](std::int64_t wait) {
    if (wait == 1) {
      // After the first frame: the first brush's phase went past the turn.
      EXPECT_EQ(run.Brushes()[0].Phase, 0.0f);
      // The offset still belongs to the frame just painted: it comes from the phase as it was
      // before the step.
      EXPECT_EQ(run.Brushes()[0].OffsetY,
                static_cast<float>(Cosine(static_cast<double>(static_cast<float>(
                                       static_cast<double>(Below(1.0f)) * 6.2831855))) *
                                   50.0));
    } else {
      // The reference is painted from the brushes saved at the previous wait. Using the current
      // ones would be a step ahead of the frame shown, since the phases have moved on by now.
      EXPECT_EQ(Pixels(run.DisplayScreen()), ReferenceFrame(245, 173, before)) << wait;
      ++compared;
    }
    before = run.Brushes();
  };
  run.Run();
  // Guards against a test that passes because the hook was hardly called; up to 100 ms there are
  // at least five frames after the first.
  EXPECT_GE(compared, 4);
}

TEST(PreviewLoop, NothingIsPaintedWhileTheSurfaceHasNoHeight) {
  DialogRun run;
  FakeDesktop& d = run.Desktop();
  d.SetStopTime(80 * kMillisecond);
  // Without a picture the surface stays without height, yet the loop must keep running so that a
  // later resize can bring the preview back.
  d.FailNextPictures(1);  // the first attach makes no picture
  d.ScheduleAt(49 * kMillisecond, [&] {
    EXPECT_EQ(run.Surface().Height, 0);
    EXPECT_TRUE(d.BoxRefreshTimes(run.Window(), "Display").empty());
    EXPECT_EQ(d.WaitCount(), 3);  // at 1, 16.7 and 33.3 ms: the loop waits, it does not spin
  });
  // The resize attaches the surface again, and this time the picture can be made because only one
  // failure was asked for.
  d.ScheduleAt(50 * kMillisecond, [&] { d.PostResize(run.Window(), 310, 290); });
  run.Run();
  const auto frames = d.BoxRefreshTimes(run.Window(), "Display");
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames.front(), 50 * kMillisecond);  // the refresh right after the resize
  EXPECT_EQ(d.YieldCount(), 0);
}

TEST(PreviewLoop, AResizeDuringTheLoopStartsAgainOnAWhiteSurface) {
  DialogRun run;
  FakeDesktop& d = run.Desktop();
  d.SetStopTime(100 * kMillisecond);
  const platform::Picture* old = nullptr;
  d.ScheduleAt(40 * kMillisecond, [&] {
    old = d.BoxPictureOf(run.Window(), "Display");
    d.PostResize(run.Window(), 320, 300);
  });
  d.ScheduleAt(40 * kMillisecond, [&] {
    // Runs after the resize: same time, scheduled later.  The box keeps its
    // size, and so its picture.
    EXPECT_EQ(d.BoxPictureOf(run.Window(), "Display"), old);
    const PixelSurface& s = run.Surface();
    EXPECT_EQ(s.SpanCount, 0);
    EXPECT_TRUE(std::all_of(s.PixelValues.begin(), s.PixelValues.end(),
                            [](std::uint32_t v) { return v == kWhite; }));
    EXPECT_TRUE(
        std::all_of(s.Backup.begin(), s.Backup.end(), [](std::uint32_t v) { return v == kWhite; }));
    EXPECT_EQ(d.LinesOf(run.Window()).size(), 284U + 301U);  // the gradient again, 301 rows
  });
  std::array<PreviewBrush, kPreviewBrushCount> before{};
  int compared = 0;
  d.OnWaitForNextFrame = [&](std::int64_t wait) {
    // Only frames after the resize count here, and the first wait is left out because no earlier
    // state has been saved for it.
    if (d.Now() > 40 * kMillisecond && wait > 1) {
      EXPECT_EQ(Pixels(run.DisplayScreen()), ReferenceFrame(245, 173, before)) << wait;
      ++compared;
    }
    before = run.Brushes();
  };
  run.Run();
  EXPECT_GE(compared, 2);
}

// --- Pacing ---

TEST(PreviewPacing, OneFramePerDisplayRefreshAndIdleInBetween) {
  struct Case {
    std::optional<double> Rate;
    double Expected;  // refreshes per second
  };
  // Without a known refresh rate the pacing falls back to 60 a second.
  for (const Case& c : {Case{std::nullopt, 60.0}, Case{75.0, 75.0}, Case{144.0, 144.0}}) {
    SCOPED_TRACE(c.Expected);
    DialogRun run;
    FakeDesktop& d = run.Desktop();
    d.SetDisplayRefreshRate(c.Rate);
    d.SetStopTime(500 * kMillisecond);
    run.Run();
    EXPECT_EQ(d.State(), ProgramState::Stopped);
    const auto frames = d.BoxRefreshTimes(run.Window(), "Display");
    // The first frame comes with the tick at 1 ms, then one at every refresh.
    const platform::FramePacer pacer(c.Expected);
    // At 75 a second, 500 ms holds 37.5 intervals, so refreshes 1 to 37 have passed; with the
    // frame of the first tick that makes 38.
    ASSERT_EQ(static_cast<std::int64_t>(frames.size()), pacer.IntervalOf(500 * kMillisecond) + 1);
    for (std::size_t i = 0; i < frames.size(); ++i) {
      // Frame i must fall in interval i, so no refresh is skipped and none gets two frames, which
      // the total alone would not show.
      EXPECT_EQ(pacer.IntervalOf(frames[i]), static_cast<std::int64_t>(i));
    }
    // One wait per pass of the loop, no plain yields: nothing spins.
    EXPECT_EQ(d.WaitCount(), static_cast<std::int64_t>(frames.size()));
    EXPECT_EQ(d.YieldCount(), 0);
  }
}

TEST(PreviewPacing, InputIsHandledWhenItComesNotAtTheNextRefresh) {
  DialogRun run;
  FakeDesktop& d = run.Desktop();
  d.SetStopTime(40 * kMillisecond);
  std::int64_t drawsBefore = 0;
  d.OnWaitForNextFrame = [&](std::int64_t wait) {
    // Taken at the end of the first frame, so that the draws made while loading are not counted as
    // part of the click's re-roll.
    if (wait == 1) drawsBefore = d.DrawCount();
  };
  run.ClickAt(5 * kMillisecond, "Cmd_Change");
  // One time unit after the click, so it runs as soon as the click has been handled and long
  // before the next refresh.
  d.ScheduleAt(5 * kMillisecond + 1, [&] {
    // The re-roll ran inside the wait, before the next refresh at 16.7 ms:
    // at least 8 draws per brush in the first pass and 3 in the second.
    EXPECT_GE(d.DrawCount() - drawsBefore, 20 * 8 + 20 * 3);
    // Still only the frame of 1 ms: the re-roll changes the brushes but does not paint, and the
    // new ones wait for the next refresh.
    EXPECT_EQ(d.BoxRefreshTimes(run.Window(), "Display").size(), 1U);
  });
  run.Run();
  // The click neither added a frame nor delayed one.
  EXPECT_EQ(d.BoxRefreshTimes(run.Window(), "Display").size(), 3U);  // 1, 16.7 and 33.3 ms
}

}  // namespace
}  // namespace lumivane
