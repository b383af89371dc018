/*
 * Runs the real saver window on a fake desktop and checks its painting, its timer cycle, its
 * handling of resizes and the ways it ends. Most painting tests script the random draws, run one
 * tick or resize, and compare the surface with a picture built by the same dab painter from
 * hand-worked brushes. The scripts must therefore follow the order in which PaintBatch and the
 * smear loop draw. Events raised during the smear are posted from the desktop's OnYield hook,
 * which is where the saver lets input in.
 */
#include "saver/saver_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "engine/testing/single_steps.h"
#include "platform/fake/fake_desktop.h"
#include "program/mode_character.h"
#include "program/window_titles.h"
#include "saver/testing/saver_probe.h"

namespace lumivane {

namespace {

using platform::ShownImage;
using platform::fake::FakeDesktop;
using platform::fake::ProgramState;
using testing_support::Below;

// These two repeat constants private to saver_window.cpp and must change with them: the scripts
// are built to these lengths, and a different batch or smear would take its draws out of step.
constexpr int kPasses = 500;
constexpr int kBlocks = 6000;
constexpr std::uint32_t kWhite = 0x00FFFFFF;

// The saver started by Main, on a 320 x 240 desktop unless told.
struct ScreenSize {
  // The default size lies on both sides of the 256-pixel smear block: 320 - 256 = 64 and 240 - 256
  // = -16, so block positions are tested with a positive and a negative range.
  std::int32_t Width = 320;
  std::int32_t Height = 240;
};

// Owns the desktop and the module variables the saver refers to, and keeps a plain pointer to the
// form, which the platform owns. Tests still read the surface through that pointer after the saver
// has ended, so they rely on the desktop keeping the form object after its window is unloaded.
class SaverRun {
 public:
  // No verifier stands for a desktop without a password check. A queue gives the answers in turn,
  // 0 being a refusal; the exit cases below also count on an exhausted queue not refusing.
  explicit SaverRun(std::string arguments, std::int16_t usePassword = 0,
                    std::optional<std::deque<std::int32_t>> verifier = std::nullopt,
                    ScreenSize screen = {})
      : desktop_(std::move(arguments), screen.Width, screen.Height) {
    desktop_.SetPasswordVerifier(std::move(verifier));
    // The clock has to be set before the start, because Form_Load seeds the generator from it.
    desktop_.SetClock(4321.25);
    // What start-up hands the saver: the cursor hidden in the /s mode, the
    // password switch read, then the window loaded.
    desktop_.Start([&, usePassword] {
      if (ModeCharacter(desktop_.ArgumentText()) == 'S') {
        // Hiding takes the count from 0 to -1. EndSaver uses the stored count as its show flag, so
        // without this step the flag would be 0 and it would hide the cursor instead of showing
        // it.
        module_.lngCursorCount = desktop_.ShowCursor(false);
      }
      module_.intUsePassword = usePassword;
      (void)LoadLumivane_S(desktop_, module_);
    });
    saver_ = desktop_.FindForm<Lumivane_S>();
    window_ = desktop_.WindowTitled(kSaverTitle);
  }

  FakeDesktop& Desktop() { return desktop_; }
  ModuleVariables& Module() { return module_; }
  platform::WindowHandle Window() const { return window_; }
  const PixelSurface& Surface() const { return SaverProbe::Surface(*saver_); }
  const BrushState& Brush() const { return SaverProbe::Brush(*saver_); }
  std::int32_t TickCount() const { return SaverProbe::TickCount(*saver_); }
  std::vector<std::uint32_t> Pixels() const {
    // A copy, so a picture taken before a tick can be compared with the surface after it.
    return {Surface().PixelValues.begin(), Surface().PixelValues.end()};
  }
  // Whether the screen shows exactly the surface (its rows flipped).
  bool ScreenShowsSurface() const {
    const ShownImage& image = desktop_.Screen(window_);
    const PixelSurface& s = Surface();
    // Unequal sizes have to be rejected first, since the loops index both images with the
    // surface's size.
    if (image.Width != s.Width || image.Height != s.Height) return false;
    for (std::int32_t y = 0; y < s.Height; ++y) {
      for (std::int32_t x = 0; x < s.Width; ++x) {
        // Surface rows run from the bottom up. At 320 x 240, screen pixel (5, 0) is compared with
        // surface element 239 * 320 + 5 = 76485.
        if (image.At(x, y) !=
            s.PixelValues[static_cast<std::size_t>((s.Height - 1 - y) * s.Width + x)]) {
          return false;
        }
      }
    }
    return true;
  }
  // Posting alone runs nothing; dispatching here means the handler has finished when Move returns.
  void Move(float x, float y) {
    desktop_.PostMouseMove(window_, x, y);
    desktop_.DispatchEvents();
  }
  // The position is fixed because Form_MouseDown ignores it.
  void Press(std::int16_t button = 1, std::int16_t shift = 0) {
    desktop_.PostMouseDown(window_, button, shift, 3.0f, 4.0f);
    desktop_.DispatchEvents();
  }

 private:
  FakeDesktop desktop_;
  ModuleVariables module_;
  Lumivane_S* saver_ = nullptr;
  platform::WindowHandle window_ = 0;
};

// The draws of one pass of a batch, in the order the batch makes them.
struct Pass {
  // The defaults make a quiet pass: kind mix, alpha 177.5 to 178, size 37.5, colours 128, 64 and
  // 191, ring off, ring factor 0.5 and edge factor 0.5 * 5 + 0.8 = 3.3, with no stamp. The tests
  // fill this struct by position, so the order of the fields matters as much as their values.
  float Kind = 0.2f;
  float Alpha = 0.5f;
  float Size = 0.5f;
  float Red = 0.5f;
  float Green = 0.25f;
  float Blue = 0.75f;
  float Ring = 0.1f;
  float RingFactor = 0.25f;
  float Edge = 0.9f;
  float EdgeValue = 0.5f;
  float Stamp = 0.9f;
  float StampX = 0.0f;  // drawn only when the pass stamps
  float StampY = 0.0f;
};

// Adds 11 draws, or 13 when the pass stamps. PaintBatch takes the two position draws only then, so
// adding them to a quiet pass would shift every later pass by two.
void AppendPass(std::vector<float>& draws, const Pass& p) {
  draws.insert(draws.end(), {p.Kind, p.Alpha, p.Size, p.Red, p.Green, p.Blue, p.Ring, p.RingFactor,
                             p.Edge, p.EdgeValue, p.Stamp});
  // Must be the same Single threshold as in PaintBatch, or a draw right at the limit would be
  // scripted one way and used the other.
  if (p.Stamp < 0.068f) draws.insert(draws.end(), {p.StampX, p.StampY});
}

// A whole batch: the given passes at the given pass numbers (1-based), every
// other pass quiet (no stamp).
std::vector<float> Batch(const std::vector<std::pair<int, Pass>>& passes) {
  // With no stamping pass this comes to 500 * 11 = 5500 draws, and each stamp adds two. A pass
  // number outside 1 to 500 is ignored, and if a number is given twice the later pass wins.
  std::vector<float> draws;
  for (int number = 1; number <= kPasses; ++number) {
    Pass pass;
    for (const auto& [at, given] : passes) {
      if (at == number) pass = given;
    }
    AppendPass(draws, pass);
  }
  return draws;
}

// A white width x height surface with the dabs stamped on it in order.
struct Dab {
  BrushState Brush;
  float X;
  float Y;
};
// Uses the real DabPainter, so a match proves the brushes, places and order the saver used, not
// that a dab itself is drawn correctly.
std::vector<std::uint32_t> Reference(std::int32_t width, std::int32_t height,
                                     const std::vector<Dab>& dabs) {
  std::vector<std::uint32_t> block(static_cast<std::size_t>(width * height));
  PixelSurface surface;
  // The surface is a view onto block, so what the painter writes is already in the vector that is
  // returned.
  EXPECT_TRUE(BindSurface(surface, block, width, height));
  FillSurface(surface, 255, 255, 255);
  DabPainter painter;
  for (const Dab& dab : dabs) {
    painter.Brush = dab.Brush;
    painter.StampDab(surface, dab.X, dab.Y);
  }
  return block;
}

// A brush with every field the batch sets; LogSpans off.
BrushState MakeBrush(std::int32_t kind, std::uint8_t alpha, float size, std::uint8_t red,
                     std::uint8_t green, std::uint8_t blue, std::int16_t ring, float ringFactor,
                     float edgeFactor) {
  BrushState s;
  s.Kind = kind;
  s.Alpha = alpha;
  s.Size = size;
  s.Red = red;
  s.Green = green;
  s.Blue = blue;
  s.Ring = ring;
  s.RingFactor = ringFactor;
  s.EdgeFactor = edgeFactor;
  return s;
}

// --- Load ---

TEST(SaverLoad, CoversTheScreenTopmostWithAWhiteSurfaceAndStartsTheTimer) {
  SaverRun run("/s");
  FakeDesktop& d = run.Desktop();
  EXPECT_EQ(d.State(), ProgramState::Running);
  EXPECT_TRUE(d.IsVisible(run.Window()));
  EXPECT_TRUE(d.IsTopmost(run.Window()));
  EXPECT_EQ(run.Surface().Width, 320);
  EXPECT_EQ(run.Surface().Height, 240);
  EXPECT_TRUE(run.ScreenShowsSurface());
  EXPECT_EQ(d.CountCalls("Randomize(4321.25)"), 1);
  // The size and the first show each raise Resize; the second finds a
  // picture of its size.
  EXPECT_EQ(d.CountCalls("CreateSurfacePicture"), 1);
  EXPECT_EQ(run.TickCount(), 0);
  const auto draws = d.DrawCount();
  d.Tick();
  // A lower bound, since each stamping pass takes two draws more than the 11 counted here.
  EXPECT_GE(d.DrawCount() - draws, kPasses * 11);  // the timer runs
  EXPECT_EQ(run.TickCount(), 1);
}

// --- PaintBatch ---

struct FieldCase {
  // Last scripts pass 500 of the batch; fields it leaves out keep the quiet defaults.
  const char* Name;
  Pass Last;
  BrushState Expected;  // LogSpans stays off
};

// Each pass overwrites the brush fields the batch sets, so after a tick the brush shows what pass
// 500 drew. The cases sit on and just below each threshold, where a change of comparison or of
// float type would show.
TEST(PaintBatch, TheLastPassSetsEveryFieldFromItsDrawsInOrder) {
  const float nearlyOne = Below(1.0f);
  // Worked values: an edge draw below 0.5 gives 37.5 / (0.5 + 2) = 15, and in the lows 5 / 2 =
  // 2.5. A ring draw of 0.6f is slightly more than 0.6 as a double, so adding 0.4 passes 1 and the
  // ring is on; the next lower Single stays under 1 and leaves it off.
  const std::vector<FieldCase> cases = {
      // Alpha 0.5 * 155 + 100 = 177.5 and red 0.5 * 255 = 127.5 go to even.
      {"halves",
       {0.2f, 0.5f, 0.5f, 0.5f, 0.25f, 0.75f, 0.1f, 0.25f, 0.9f, 0.5f},
       MakeBrush(0, 178, 37.5f, 128, 64, 191, kOff, 0.5f, 3.3f)},
      {"lows",
       {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
       MakeBrush(0, 100, 5.0f, 0, 0, 0, kOff, 0.0f, 2.5f)},
      {"highs",
       {nearlyOne, nearlyOne, 0.25f, nearlyOne, nearlyOne, nearlyOne, nearlyOne, 0.5f, nearlyOne,
        0.0f},
       MakeBrush(2, 255, 21.25f, 255, 255, 255, kOn, 1.0f, 0.8f)},
      {"kind below 0.45", {Below(0.45f)}, MakeBrush(0, 178, 37.5f, 128, 64, 191, kOff, 0.5f, 3.3f)},
      {"kind 0.45", {0.45f}, MakeBrush(1, 178, 37.5f, 128, 64, 191, kOff, 0.5f, 3.3f)},
      {"kind below 0.89", {Below(0.89f)}, MakeBrush(1, 178, 37.5f, 128, 64, 191, kOff, 0.5f, 3.3f)},
      {"kind 0.89", {0.89f}, MakeBrush(2, 178, 37.5f, 128, 64, 191, kOff, 0.5f, 3.3f)},
      {"ring 0.6 as a Single",
       {0.2f, 0.5f, 0.5f, 0.5f, 0.25f, 0.75f, 0.6f},
       MakeBrush(0, 178, 37.5f, 128, 64, 191, kOn, 0.5f, 3.3f)},
      {"ring below 0.6",
       {0.2f, 0.5f, 0.5f, 0.5f, 0.25f, 0.75f, Below(0.6f)},
       MakeBrush(0, 178, 37.5f, 128, 64, 191, kOff, 0.5f, 3.3f)},
      // Step 7 at exactly 0.5 takes draw * 5 + 0.8; below it Size / (draw + 2).
      {"edge 0.5",
       {0.2f, 0.5f, 0.5f, 0.5f, 0.25f, 0.75f, 0.1f, 0.25f, 0.5f, 0.5f},
       MakeBrush(0, 178, 37.5f, 128, 64, 191, kOff, 0.5f, 3.3f)},
      {"edge below 0.5",
       {0.2f, 0.5f, 0.5f, 0.5f, 0.25f, 0.75f, 0.1f, 0.25f, Below(0.5f), 0.5f},
       MakeBrush(0, 178, 37.5f, 128, 64, 191, kOff, 0.5f, 15.0f)},
  };
  for (const auto& c : cases) {
    SaverRun run("/s");
    // Scripted after loading, so the batches painted by the load's resizes do not use up these
    // draws.
    run.Desktop().ScriptDraws(Batch({{kPasses, c.Last}}));
    run.Desktop().Tick();
    // An empty script shows that the batch took exactly the draws laid out for it; a leftover
    // would mean the fields were read from the wrong draws.
    EXPECT_EQ(run.Desktop().ScriptedDrawsLeft(), 0U) << c.Name;
    const BrushState& b = run.Brush();
    EXPECT_EQ(b.Kind, c.Expected.Kind) << c.Name;
    EXPECT_EQ(b.Alpha, c.Expected.Alpha) << c.Name;
    EXPECT_EQ(b.Size, c.Expected.Size) << c.Name;
    EXPECT_EQ(b.Red, c.Expected.Red) << c.Name;
    EXPECT_EQ(b.Green, c.Expected.Green) << c.Name;
    EXPECT_EQ(b.Blue, c.Expected.Blue) << c.Name;
    EXPECT_EQ(b.Ring, c.Expected.Ring) << c.Name;
    EXPECT_EQ(b.RingFactor, c.Expected.RingFactor) << c.Name;
    EXPECT_EQ(b.EdgeFactor, c.Expected.EdgeFactor) << c.Name;
    EXPECT_EQ(b.LogSpans, kOff) << c.Name;
  }
}

// A resize paints one batch on white: with the draws scripted, the surface
// is exactly the white picture with the scripted dabs at their places.
TEST(PaintBatch, StampsExactlyTheScriptedDabsAtTheirPlaces) {
  const float nearlyOne = Below(1.0f);
  Pass red;  // a solid red disc
  red.Kind = 0.0f;
  // 0.99999994 * 155 + 100 rounds to 255, the highest alpha a batch can reach.
  red.Alpha = nearlyOne;
  red.Size = 0.25f;  // 21.25 pixels
  red.Red = nearlyOne;
  red.Green = 0.0f;
  red.Blue = 0.0f;
  red.Stamp = Below(0.068f);
  red.StampX = 0.25f;  // x 75 of 300
  red.StampY = 0.5f;   // y 100 of 200
  Pass inverting = red;
  // A draw equal to the 0.89 threshold is no longer hue, so this pass inverts; its ring draw of
  // 0.6 turns the ring on.
  inverting.Kind = 0.89f;
  inverting.Ring = 0.6f;
  // 0.75 * 300 puts the second dab at x 225, and 0.125 * 200 at y 25.
  inverting.StampX = 0.75f;
  inverting.StampY = 0.125f;
  Pass notStamping = red;
  notStamping.Stamp = 0.068f;  // the threshold itself does not stamp

  SaverRun run("/s");
  run.Desktop().ScriptDraws(Batch({{1, red}, {250, notStamping}, {400, inverting}}));
  // The scale factors are the new window size, because Form_Resize attaches the new surface before
  // it paints. The one batch takes 5500 draws plus two for each of the two stamps.
  run.Desktop().PostResize(run.Window(), 300, 200);
  run.Desktop().DispatchEvents();
  ASSERT_EQ(run.Desktop().ScriptedDrawsLeft(), 0U);

  const BrushState redBrush = MakeBrush(kKindMix, 255, 21.25f, 255, 0, 0, kOff, 0.5f, 3.3f);
  const BrushState ringBrush = MakeBrush(kKindInvert, 255, 21.25f, 255, 0, 0, kOn, 0.5f, 3.3f);
  const auto expected =
      Reference(300, 200, {{redBrush, 75.0f, 100.0f}, {ringBrush, 225.0f, 25.0f}});
  EXPECT_TRUE(run.Pixels() == expected);
  EXPECT_NE(expected, Reference(300, 200, {}));  // the dabs do show
  EXPECT_TRUE(run.ScreenShowsSurface());
}

// --- The timer cycle ---

TEST(SaverCycle, The101stTickSmearsTheScreenThenClearsAndPaintsOneBatch) {
  SaverRun run("/s");
  FakeDesktop& d = run.Desktop();
  // The count reaches 100, and the smear needs more than 100, so nothing has moved yet.
  d.Ticks(100);
  EXPECT_EQ(d.BitBltCount(), 0);
  EXPECT_EQ(run.TickCount(), 100);
  const auto before = run.Pixels();

  // Every block one pixel right and down: x = 64 * 0.5, y = -16 * 0.5.
  std::vector<float> draws;
  // Four draws per block, in the order x, y, dx, dy. A shift draw of 0.9 gives 2 * 0.9 - 1 = 0.8,
  // which rounds to 1, so the block at (32, -8) is copied to (33, -7).
  for (int block = 0; block < kBlocks; ++block) draws.insert(draws.end(), {0.5f, 0.5f, 0.9f, 0.9f});
  Pass dab;
  dab.Alpha = Below(1.0f);
  dab.Stamp = 0.0f;
  dab.StampX = 0.5f;
  dab.StampY = 0.5f;
  const auto batch = Batch({{7, dab}});
  draws.insert(draws.end(), batch.begin(), batch.end());
  // 24000 smear draws come first, then the 5502 of the batch, in the order the tick uses them.
  d.ScriptDraws(draws);

  bool surfaceKept = false;
  bool screenSmeared = false;
  // The look has to happen at the last yield, after the final block and before the clear; once the
  // tick returns, both the smear and the old picture are gone.
  d.OnYield = [&](std::int64_t number) {
    if (number != kBlocks) return;
    surfaceKept = run.Pixels() == before;
    screenSmeared = !run.ScreenShowsSurface();
  };
  const auto refreshes = d.RefreshCount();
  d.Tick();
  EXPECT_EQ(d.BitBltCount(), kBlocks);
  EXPECT_EQ(d.YieldCount(), kBlocks);
  EXPECT_EQ(d.CountCalls("BitBlt(33, -7, 256, 256, 32, -8)"), kBlocks);
  EXPECT_TRUE(surfaceKept);
  EXPECT_TRUE(screenSmeared);
  // One seeding when the window loads and one at the start of the smear.
  EXPECT_EQ(d.CountCalls("Randomize"), 2);
  // The smear blits straight to the screen and refreshes nothing, so the single refresh belongs to
  // the batch after the clear.
  EXPECT_EQ(d.RefreshCount() - refreshes, 1);
  EXPECT_EQ(run.TickCount(), 0);
  EXPECT_EQ(d.ScriptedDrawsLeft(), 0U);

  const BrushState brush = MakeBrush(kKindMix, 255, 37.5f, 128, 64, 191, kOff, 0.5f, 3.3f);
  EXPECT_TRUE(run.Pixels() == Reference(320, 240, {{brush, 160.0f, 120.0f}}));
  EXPECT_TRUE(run.ScreenShowsSurface());
  // These ticks count up from 0 again and stop at 100, one short of the next smear.
  d.Ticks(100);
  EXPECT_EQ(d.BitBltCount(), kBlocks);  // the next restart is 101 ticks later
}

// Each refresh shows the surface exactly, and between smears it sends just
// what the batch changed: a few per cent of a large screen.
TEST(SaverCycle, EveryRefreshShowsTheSurfaceAndSendsOnlyWhatChanged) {
  constexpr ScreenSize kScreen{1920, 1080};
  // 2073600 pixels, so a tick may send fewer than 207360 and the average must stay under 103680.
  constexpr std::int64_t kScreenPixels = std::int64_t{kScreen.Width} * kScreen.Height;
  SaverRun run("/s", 0, std::nullopt, kScreen);
  FakeDesktop& d = run.Desktop();
  d.SetCallRecording(false);
  ASSERT_TRUE(run.ScreenShowsSurface());
  std::int64_t batchPixels = 0;
  // 130 ticks take in the smear at tick 101 and 29 ticks of the cycle after it.
  for (int tick = 1; tick <= 130; ++tick) {
    const std::int64_t before = d.RefreshedPixels();
    d.Tick();
    const std::int64_t sent = d.RefreshedPixels() - before;
    ASSERT_TRUE(run.ScreenShowsSurface()) << "tick " << tick;
    if (tick == 101) {
      // After the smear the screen is shown whole again.
      EXPECT_EQ(sent, kScreenPixels);
    } else {
      EXPECT_LT(sent, kScreenPixels / 10) << "tick " << tick;
      batchPixels += sent;
    }
  }
  // 129 is the 130 ticks less the smear tick, whose full-screen refresh is left out of the sum.
  EXPECT_LT(batchPixels / 129, kScreenPixels / 20);
}

TEST(SaverCycle, SmearBlocksRoundHalvesToEven) {
  struct Case {
    float X, Y, Dx, Dy;
    const char* Expected;
  };
  // 320 x 240: x = 64 * draw, y = -16 * draw; shifts 2 * draw - 1.
  const std::vector<Case> cases = {
      {0.5f / 64, 0.5f / 16, 0.25f, 0.75f, "BitBlt(0, 0, 256, 256, 0, 0)"},
      {1.5f / 64, 1.5f / 16, Below(0.25f), std::nextafter(0.75f, 1.0f),
       "BitBlt(1, -1, 256, 256, 2, -2)"},
      {0.0f, 0.0f, 0.0f, Below(1.0f), "BitBlt(-1, 1, 256, 256, 0, 0)"},
      {Below(1.0f), Below(1.0f), 0.5f, 0.5f, "BitBlt(64, -16, 256, 256, 64, -16)"},
  };
  for (const auto& c : cases) {
    SaverRun run("/s");
    run.Desktop().Ticks(100);
    // Only the first block is scripted; the rest of the smear draws from the generator, which is
    // why the first BitBlt call is the one compared.
    run.Desktop().ScriptDraws({c.X, c.Y, c.Dx, c.Dy});
    run.Desktop().Tick();
    const auto& calls = run.Desktop().Calls();
    const auto first = std::find_if(calls.begin(), calls.end(),
                                    [](const std::string& s) { return s.rfind("BitBlt", 0) == 0; });
    ASSERT_NE(first, calls.end());
    EXPECT_EQ(*first, c.Expected);
  }
}

TEST(SaverCycle, AResizeMidCycleGivesAFreshPictureAndKeepsTheTickCount) {
  SaverRun run("/s");
  FakeDesktop& d = run.Desktop();
  d.Ticks(50);
  // With no dabs the resized picture stays pure white, so anything left over from the old one
  // would show.
  d.ScriptDraws(Batch({}));  // a batch without dabs
  d.PostResize(run.Window(), 200, 150);
  d.DispatchEvents();
  EXPECT_EQ(run.TickCount(), 50);
  EXPECT_EQ(run.Surface().Width, 200);
  EXPECT_TRUE(run.Pixels() == Reference(200, 150, {}));
  EXPECT_TRUE(run.ScreenShowsSurface());
  // 50 ticks before the resize and 50 after make 100, still without a smear; the next tick is the
  // 101st because Form_Resize leaves the count alone.
  d.Ticks(50);
  EXPECT_EQ(d.BitBltCount(), 0);
  d.Tick();
  EXPECT_EQ(d.BitBltCount(), kBlocks);
}

// The picture is kept only where both sides stay: a resize of one side alone
// attaches a picture of the new size and binds the surface to it.
TEST(SaverCycle, AResizeOfOneSideGivesAPictureOfTheNewSize) {
  struct Case {
    const char* Name;
    std::int32_t Width, Height;  // from 320 x 240
  };
  const std::vector<Case> cases = {{"height only", 320, 200}, {"width only", 200, 240}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    SaverRun run("/s");
    FakeDesktop& d = run.Desktop();
    // Kept only to compare addresses with the picture attached after the resize.
    const platform::Picture* old = d.PictureOf(run.Window());
    d.ScriptDraws(Batch({}));  // a batch without dabs
    d.PostResize(run.Window(), c.Width, c.Height);
    d.DispatchEvents();
    platform::Picture* shown = d.PictureOf(run.Window());
    ASSERT_NE(shown, nullptr);
    EXPECT_NE(shown, old);
    EXPECT_EQ(shown->Width(), c.Width);
    EXPECT_EQ(shown->Height(), c.Height);
    EXPECT_EQ(d.CountCalls("CreateSurfacePicture(" + std::to_string(c.Width) + ", " +
                           std::to_string(c.Height) + ")"),
              1);
    EXPECT_EQ(run.Surface().Width, c.Width);
    EXPECT_EQ(run.Surface().Height, c.Height);
    // The surface must view the attached picture's own bits; painting into any other block would
    // never reach the screen.
    EXPECT_EQ(run.Surface().PixelValues.data(), shown->Bits().data());
    EXPECT_TRUE(run.Pixels() == Reference(c.Width, c.Height, {}));
    EXPECT_TRUE(run.ScreenShowsSurface());
  }
}

TEST(SaverCycle, AResizeDuringTheSmearIsClearedAfterIt) {
  SaverRun run("/s");
  FakeDesktop& d = run.Desktop();
  d.Ticks(100);
  d.OnYield = [&](std::int64_t number) {
    // The resize is handled inside Yield, so the loop goes on with the new size. At 100 x 80 the
    // block range turns negative, 100 - 256 = -156, and all 6000 blocks still run before the new
    // surface is cleared.
    if (number == 10) d.PostResize(run.Window(), 100, 80);
  };
  d.Tick();
  EXPECT_EQ(d.BitBltCount(), kBlocks);
  EXPECT_EQ(run.Surface().Width, 100);
  EXPECT_EQ(run.TickCount(), 0);
  EXPECT_TRUE(run.ScreenShowsSurface());
}

TEST(SaverCycle, TicksDoNotNestInsideTheSmear) {
  SaverRun run("/s");
  FakeDesktop& d = run.Desktop();
  d.Ticks(100);
  // A tick handled inside Yield would find the count already above 100 and start a smear within
  // the smear, pushing the blits past 6000.
  d.OnYield = [&](std::int64_t) { d.PostTick(); };
  d.Tick();
  EXPECT_EQ(run.TickCount(), 0);
  EXPECT_EQ(d.BitBltCount(), kBlocks);
}

TEST(SaverCycle, MouseInputEndsTheSaverBetweenTwoSmearBlocks) {
  SaverRun run("/s");
  FakeDesktop& d = run.Desktop();
  d.Ticks(100);
  const auto refreshes = d.RefreshCount();
  const auto picture = std::vector<std::uint32_t>(d.PictureOf(run.Window())->Width() *
                                                  d.PictureOf(run.Window())->Height());
  d.OnYield = [&](std::int64_t number) {
    if (number == 10) d.PostMouseDown(run.Window(), 1, 0, 5.0f, 5.0f);
  };
  d.Tick();
  EXPECT_EQ(d.State(), ProgramState::EndCalled);
  // Timer1_Timer does not test for an end after Yield, so stopping at 10 blocks depends on the
  // platform's End never returning to the loop.
  EXPECT_EQ(d.BitBltCount(), 10);          // the rest of the smear does not run
  EXPECT_EQ(d.RefreshCount(), refreshes);  // nor the batch after it
  EXPECT_EQ(run.TickCount(), 101);         // nor the reset
  // EndSaver empties the surface views before it unloads the window, so none is left pointing into
  // the window's picture.
  EXPECT_TRUE(run.Surface().PixelValues.empty());
  EXPECT_FALSE(d.IsLoaded(run.Window()));
  EXPECT_EQ(d.Calls().back(), "End");
}

TEST(SaverCycle, ARefusedPasswordInTheSmearLetsItGoOn) {
  // The single 0 refuses the one click made at block 10; EndSaver then returns and the smear
  // carries on from there.
  SaverRun run("/s", 1, std::deque<std::int32_t>{0});
  FakeDesktop& d = run.Desktop();
  d.Ticks(100);
  d.OnYield = [&](std::int64_t number) {
    if (number == 10) d.PostMouseDown(run.Window(), 1, 0, 5.0f, 5.0f);
  };
  d.Tick();
  EXPECT_EQ(d.State(), ProgramState::Running);
  EXPECT_EQ(d.CountCalls("VerifyScreenSavePwd"), 1);
  EXPECT_EQ(d.BitBltCount(), kBlocks);
  EXPECT_EQ(run.TickCount(), 0);
}

// --- Window sizes the desktop may report ---

TEST(SaverCycle, EmptyOrNegativeWindowsPaintNothingAndKeepRunning) {
  struct Case {
    std::int32_t Width, Height, PixelCount, MaxX;
  };
  // The surface keeps the sizes it was told even without pixels: -5 x 10 gives a count of -50 and
  // a MaxX of -6. For 70000 x 70000 the product, 4900000000, does not fit in 32 bits, and both
  // figures are 0.
  const std::vector<Case> cases = {
      {0, 0, 0, -1},    {0, 50, 0, -1},         {-5, 10, -50, -6},
      {10, -5, -50, 9}, {-70000, -70000, 0, 0}, {70000, 70000, 0, 0},
  };
  for (const auto& c : cases) {
    SaverRun run("/s");
    FakeDesktop& d = run.Desktop();
    const platform::Picture* shown = d.PictureOf(run.Window());
    d.PostResize(run.Window(), c.Width, c.Height);
    d.DispatchEvents();
    EXPECT_EQ(run.Surface().PixelCount, c.PixelCount) << c.Width << "x" << c.Height;
    EXPECT_EQ(run.Surface().MaxX, c.MaxX) << c.Width << "x" << c.Height;
    EXPECT_TRUE(run.Surface().PixelValues.empty());
    EXPECT_EQ(d.PictureOf(run.Window()), shown);  // the old picture stays
    // Goes through a full cycle with no pixels to paint on, so batches, smear and clear must all
    // cope with an empty surface.
    d.Ticks(101);
    EXPECT_EQ(d.BitBltCount(), kBlocks);
    EXPECT_EQ(run.TickCount(), 0);
    // A usable size afterwards must bring the picture back: 40 * 30 = 1200 pixels.
    d.PostResize(run.Window(), 40, 30);
    d.DispatchEvents();
    EXPECT_EQ(run.Surface().PixelCount, 1200);
  }
}

TEST(SaverCycle, APictureThatCannotBeMadeLeavesTheSurfaceEmpty) {
  SaverRun run("/s");
  FakeDesktop& d = run.Desktop();
  const platform::Picture* shown = d.PictureOf(run.Window());
  // Makes just the next picture fail, so the 100 x 100 resize gets none and the 90 x 90 one
  // succeeds.
  d.FailNextPictures(1);
  d.PostResize(run.Window(), 100, 100);
  d.DispatchEvents();
  EXPECT_EQ(run.Surface().PixelCount, 0);
  EXPECT_TRUE(run.Surface().PixelValues.empty());
  EXPECT_EQ(d.PictureOf(run.Window()), shown);
  // A batch on the empty surface must do no harm before the next resize repairs it.
  d.Tick();
  d.PostResize(run.Window(), 90, 90);
  d.DispatchEvents();
  EXPECT_EQ(run.Surface().PixelCount, 8100);
}

// --- Leaving the saver ---

struct Input {
  bool Press;
  float X;
  float Y;
};
Input MoveTo(float x, float y) { return {false, x, y}; }
// The zeros are placeholders, since Press posts its own position.
Input Click() { return {true, 0.0f, 0.0f}; }

struct ExitCase {
  const char* Name;
  std::string Arguments;
  std::int16_t UsePassword;
  std::optional<std::deque<std::int32_t>> Verifier;
  std::vector<Input> Inputs;
  int EndsAt;  // index of the input that ends the saver, -1 for none
  int VerifyCalls;
  // In the /s mode the count is -1 while the saver runs and 0 once EndSaver has shown the cursor;
  // a refusal takes it back to -1. With empty arguments it stays at 0 throughout.
  std::int32_t CursorCount;     // the desktop's count at the end
  std::int32_t lngCursorCount;  // the module variable at the end
};

// A move that leaves the first point in both directions forgets that point before EndSaver asks
// for the password. After a refusal the next move therefore only records, and a further one is
// needed to ask again. A refused click leaves the point in place, so the next diagonal move asks
// at once.
TEST(EndSaver, MouseInputPasswordAndCursor) {
  using Answers = std::deque<std::int32_t>;
  const std::vector<ExitCase> cases = {
      {.Name = "both differ",
       .Arguments = "/s",
       .UsePassword = 0,
       .Verifier = std::nullopt,
       .Inputs = {MoveTo(100, 100), MoveTo(100, 250), MoveTo(400, 100), MoveTo(101, 101)},
       .EndsAt = 3,
       .VerifyCalls = 0,
       .CursorCount = 0,
       .lngCursorCount = 0},
      {.Name = "ignored moves keep the point",
       .Arguments = "/s",
       .UsePassword = 0,
       .Verifier = std::nullopt,
       .Inputs = {MoveTo(100, 100), MoveTo(180, 100), MoveTo(180, 140)},
       .EndsAt = 2,
       .VerifyCalls = 0,
       .CursorCount = 0,
       .lngCursorCount = 0},
      {.Name = "first move only records",
       .Arguments = "/s",
       .UsePassword = 0,
       .Verifier = std::nullopt,
       .Inputs = {MoveTo(5, 5)},
       .EndsAt = -1,
       .VerifyCalls = 0,
       .CursorCount = -1,
       .lngCursorCount = -1},
      {.Name = "click before any move",
       .Arguments = "/s",
       .UsePassword = 0,
       .Verifier = std::nullopt,
       .Inputs = {Click()},
       .EndsAt = 0,
       .VerifyCalls = 0,
       .CursorCount = 0,
       .lngCursorCount = 0},
      {.Name = "/S",
       .Arguments = "/S",
       .UsePassword = 0,
       .Verifier = std::nullopt,
       .Inputs = {MoveTo(0, 0), MoveTo(5, 5)},
       .EndsAt = 1,
       .VerifyCalls = 0,
       .CursorCount = 0,
       .lngCursorCount = 0},
      {.Name = "-s",
       .Arguments = "-s",
       .UsePassword = 0,
       .Verifier = std::nullopt,
       .Inputs = {MoveTo(0, 0), MoveTo(5, 5)},
       .EndsAt = 1,
       .VerifyCalls = 0,
       .CursorCount = 0,
       .lngCursorCount = 0},
      {.Name = "/s 123",
       .Arguments = "/s 123",
       .UsePassword = 0,
       .Verifier = std::nullopt,
       .Inputs = {MoveTo(0, 0), MoveTo(5, 5)},
       .EndsAt = 1,
       .VerifyCalls = 0,
       .CursorCount = 0,
       .lngCursorCount = 0},
      {.Name = "empty text never ends on moves",
       .Arguments = "",
       .UsePassword = 1,
       .Verifier = Answers{0},
       .Inputs = {MoveTo(100, 100), MoveTo(200, 200), MoveTo(300, 300)},
       .EndsAt = -1,
       .VerifyCalls = 0,
       .CursorCount = 0,
       .lngCursorCount = 0},
      {.Name = "empty text ends on a click, no dialog",
       .Arguments = "",
       .UsePassword = 1,
       .Verifier = Answers{0},
       .Inputs = {MoveTo(1, 1), Click()},
       .EndsAt = 1,
       .VerifyCalls = 0,
       .CursorCount = 0,
       .lngCursorCount = 0},
      {.Name = "refused after a move",
       .Arguments = "/s",
       .UsePassword = 1,
       .Verifier = Answers{0},
       .Inputs = {MoveTo(10, 10), MoveTo(20, 20), MoveTo(30, 30), MoveTo(40, 40)},
       .EndsAt = 3,
       .VerifyCalls = 2,
       .CursorCount = 0,
       .lngCursorCount = 0},
      {.Name = "refused, then moves record anew",
       .Arguments = "/s",
       .UsePassword = 1,
       .Verifier = Answers{0},
       .Inputs = {MoveTo(10, 10), MoveTo(20, 20), MoveTo(30, 30)},
       .EndsAt = -1,
       .VerifyCalls = 1,
       .CursorCount = -1,
       .lngCursorCount = -1},
      {.Name = "refused after a click keeps the point",
       .Arguments = "/s",
       .UsePassword = 1,
       .Verifier = Answers{0},
       .Inputs = {MoveTo(10, 10), Click(), MoveTo(20, 20)},
       .EndsAt = 2,
       .VerifyCalls = 2,
       .CursorCount = 0,
       .lngCursorCount = 0},
      {.Name = "refused twice",
       .Arguments = "/s",
       .UsePassword = 1,
       .Verifier = Answers{0, 0},
       .Inputs = {Click(), Click()},
       .EndsAt = -1,
       .VerifyCalls = 2,
       .CursorCount = -1,
       .lngCursorCount = -1},
      {.Name = "right password",
       .Arguments = "/s",
       .UsePassword = 1,
       .Verifier = Answers{1},
       .Inputs = {Click()},
       .EndsAt = 0,
       .VerifyCalls = 1,
       .CursorCount = 0,
       .lngCursorCount = 0},
      {.Name = "any non-zero answer",
       .Arguments = "/s",
       .UsePassword = -1,
       .Verifier = Answers{-7},
       .Inputs = {Click()},
       .EndsAt = 0,
       .VerifyCalls = 1,
       .CursorCount = 0,
       .lngCursorCount = 0},
      {.Name = "no verifier on this desktop",
       .Arguments = "/s",
       .UsePassword = 1,
       .Verifier = std::nullopt,
       .Inputs = {Click()},
       .EndsAt = 0,
       .VerifyCalls = 1,
       .CursorCount = 0,
       .lngCursorCount = 0},
  };
  for (const auto& c : cases) {
    SaverRun run(c.Arguments, c.UsePassword, c.Verifier);
    int endedAt = -1;
    for (std::size_t i = 0; i < c.Inputs.size(); ++i) {
      const Input& input = c.Inputs[i];
      if (input.Press) {
        run.Press();
      } else {
        run.Move(input.X, input.Y);
      }
      // Inputs after the end are still sent, so only the first index at which the program had
      // ended is kept.
      if (run.Desktop().Ended() && endedAt < 0) endedAt = static_cast<int>(i);
    }
    EXPECT_EQ(endedAt, c.EndsAt) << c.Name;
    // The handle is part of the expected text, so this also checks that the dialog is given the
    // saver's own window.
    EXPECT_EQ(run.Desktop().CountCalls("VerifyScreenSavePwd(" + std::to_string(run.Window()) + ")"),
              c.VerifyCalls)
        << c.Name;
    EXPECT_EQ(run.Desktop().CursorCount(), c.CursorCount) << c.Name;
    EXPECT_EQ(run.Module().lngCursorCount, c.lngCursorCount) << c.Name;
    if (endedAt >= 0) {
      EXPECT_EQ(run.Desktop().State(), ProgramState::EndCalled) << c.Name;
      EXPECT_FALSE(run.Desktop().IsLoaded(run.Window())) << c.Name;
      EXPECT_TRUE(run.Surface().PixelValues.empty()) << c.Name;
    }
  }
}

TEST(EndSaver, AnyButtonAndShiftEndsAtOnce) {
  for (const std::int16_t button : std::initializer_list<std::int16_t>{1, 2, 4}) {
    for (const std::int16_t shift : std::initializer_list<std::int16_t>{0, 1, 7}) {
      // A new run for each pair, because the press ends the saver.
      SaverRun run("/s");
      run.Press(button, shift);
      EXPECT_EQ(run.Desktop().State(), ProgramState::EndCalled) << button << " " << shift;
    }
  }
}

}  // namespace
}  // namespace lumivane
