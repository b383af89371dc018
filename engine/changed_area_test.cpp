/*
 * Checks the record of changed pixels in two ways. The first tests feed boxes straight to
 * NoteChangedBox and compare the boxes kept, both while they join and once the list is full. The
 * later ones draw on, restore, fill or rebind a small surface of random pixels, then compare its
 * memory with an earlier copy and look up each pixel that differs in the surface's record. That
 * comparison works one way: the record may cover pixels that stayed the same, but a changed pixel
 * outside it fails.
 */
#include "engine/changed_area.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "engine/dab_painter.h"
#include "engine/pixel_surface.h"

namespace lumivane {
namespace {

// Only the first Count entries are live; joins leave old boxes behind them in the array. A Whole
// record has a Count of 0 and so gives an empty list.
std::vector<SurfaceBox> BoxesOf(const ChangedArea& area) {
  return {area.Boxes.begin(), area.Boxes.begin() + area.Count};
}

bool Covers(const ChangedArea& area, std::int32_t column, std::int32_t row) {
  if (area.Whole) return true;
  for (const SurfaceBox& b : BoxesOf(area)) {
    if (column >= b.FirstColumn && column < b.EndColumn && row >= b.FirstRow && row < b.EndRow) {
      return true;
    }
  }
  return false;
}

TEST(ChangedAreaTest, JoinsBoxesOnlyWhereOneBoxCostsNoMoreThanTwo) {
  struct Case {
    const char* what;
    std::vector<SurfaceBox> noted;
    std::vector<SurfaceBox> kept;
  };
  // Boxes join when their union's area is no larger than their two areas added. Side by side, 32 -
  // 16 - 16 = 0 joins; the corner's overlap, 361 - 100 - 100 = 161, stays two; mostly overlapping,
  // 132 - 200 = -68, joins.
  const Case cases[] = {
      {"an empty box adds nothing", {{5, 5, 5, 9}, {5, 5, 9, 5}, {9, 5, 5, 9}}, {}},
      {"apart", {{0, 0, 4, 4}, {10, 10, 14, 14}}, {{0, 0, 4, 4}, {10, 10, 14, 14}}},
      {"inside", {{0, 0, 10, 10}, {2, 2, 5, 5}}, {{0, 0, 10, 10}}},
      {"side by side", {{0, 0, 4, 4}, {4, 0, 8, 4}}, {{0, 0, 8, 4}}},
      {"a corner's overlap", {{0, 0, 10, 10}, {9, 9, 19, 19}}, {{0, 0, 10, 10}, {9, 9, 19, 19}}},
      {"mostly overlapping", {{0, 0, 10, 10}, {1, 2, 11, 12}}, {{0, 0, 11, 12}}},
      // The third box bridges the first two, whose union then joins them.
      {"a join that makes another", {{0, 0, 4, 4}, {8, 0, 12, 4}, {4, 0, 8, 4}}, {{0, 0, 12, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChangedArea area;
    for (const SurfaceBox& box : c.noted) NoteChangedBox(area, box);
    // The comparison includes the order in which the list holds its boxes.
    EXPECT_EQ(BoxesOf(area), c.kept);
    EXPECT_FALSE(area.Whole);
  }
}

TEST(ChangedAreaTest, AFullListGrowsTheBoxNearestTheNewOne) {
  ChangedArea area;
  // A row of boxes 10 pixels apart, one more than the list holds.
  for (std::int32_t k = 0; k <= static_cast<std::int32_t>(kChangedBoxCapacity); ++k) {
    // Joining two neighbours would cost 300 - 100 - 100 = 100, so none join before the list is
    // full. The 65th box, columns 1280 to 1289, then goes to the 64th at cost 100; the 63rd would
    // cost 300.
    NoteChangedBox(area, {20 * k, 0, 20 * k + 10, 10});
  }
  ASSERT_EQ(area.Count, static_cast<std::int32_t>(kChangedBoxCapacity));
  for (std::int32_t column = 0; column < 20 * static_cast<std::int32_t>(kChangedBoxCapacity) + 10;
       ++column) {
    if (column % 20 < 10) {
      ASSERT_TRUE(Covers(area, column, 5)) << column;
    }
  }
  // Only the last gap was filled.
  EXPECT_FALSE(Covers(area, 20 * static_cast<std::int32_t>(kChangedBoxCapacity) - 25, 5));
  // Column 1275 lies in the gap between the last two boxes, which their union fills; column 1255,
  // one gap earlier, stays uncovered.
  EXPECT_TRUE(Covers(area, 20 * static_cast<std::int32_t>(kChangedBoxCapacity) - 5, 5));
}

TEST(ChangedAreaTest, WholeStaysWholeUntilCleared) {
  ChangedArea area;
  NoteChangedBox(area, {0, 0, 3, 3});
  NoteWholeChanged(area);
  NoteChangedBox(area, {5, 5, 8, 8});
  EXPECT_TRUE(area.Whole);
  // The box noted after the whole was marked is dropped, not stored for later.
  EXPECT_EQ(area.Count, 0);
  ClearChangedArea(area);
  EXPECT_FALSE(area.Whole);
  NoteChangedBox(area, {5, 5, 8, 8});
  EXPECT_EQ(BoxesOf(area), (std::vector<SurfaceBox>{{5, 5, 8, 8}}));
}

// A surface's pixels before and after some operation: every pixel that
// changed must lie in what the surface noted.
struct Watched {
  static constexpr std::int32_t kWidth = 83, kHeight = 47;
  std::vector<std::uint32_t> block = std::vector<std::uint32_t>(kWidth * kHeight);
  PixelSurface surface;
  std::vector<std::uint32_t> before;

  Watched() {
    EXPECT_TRUE(BindSurface(surface, block, kWidth, kHeight));
    std::mt19937 rng(3);
    for (std::uint32_t& v : block) v = rng() & 0xFFFFFF;
    // Backup gets different random values from the block, so that a restore visibly changes the
    // pixels it writes.
    for (std::uint32_t& v : surface.Backup) v = rng() & 0xFFFFFF;
    Look();
  }
  // Copy and record must restart together: the record then covers exactly the changes made since
  // the copy. Binding leaves the record Whole, which would let any pixel pass, hence the call in
  // the constructor.
  void Look() {
    before = block;
    ClearChangedArea(surface.Changes);
  }
  void ExpectChangesNoted(const char* after) {
    for (std::int32_t i = 0; i < kWidth * kHeight; ++i) {
      if (block[static_cast<std::size_t>(i)] != before[static_cast<std::size_t>(i)]) {
        ASSERT_TRUE(Covers(surface.Changes, i % kWidth, i / kWidth))
            << "pixel " << i << " changed unnoted after " << after;
      }
    }
  }
};

TEST(ChangedAreaTest, DabsAndRestoresNoteEveryPixelTheyChange) {
  Watched w;
  DabPainter painter;
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> draw(0.0f, 1.0f);
  for (int n = 0; n < 400; ++n) {
    BrushState& b = painter.Brush;
    b.Kind = static_cast<std::int16_t>(rng() % 3);
    // The top bit keeps the peak coverage at 128 or more, so dabs change pixels strongly.
    b.Alpha = static_cast<std::uint8_t>(rng() | 0x80);
    b.Size = draw(rng) * 60.0f + 0.5f;
    b.EdgeFactor = draw(rng) * 5.0f + 0.8f;
    b.Ring = rng() % 2 ? kOn : kOff;
    b.RingFactor = 2.0f * draw(rng);
    b.LogSpans = rng() % 2 ? kOn : kOff;
    b.Red = static_cast<std::uint8_t>(rng());
    // Centres on the surface and beyond each edge.
    painter.StampDab(w.surface, draw(rng) * (Watched::kWidth + 60.0f) - 30.0f,
                     draw(rng) * (Watched::kHeight + 60.0f) - 30.0f);
    w.ExpectChangesNoted("a dab");
    // Between these points the copy is not renewed, so the record has to hold the changes of
    // several dabs together.
    if (n % 7 == 6) {
      w.Look();
      RestoreSpans(w.surface);
      w.ExpectChangesNoted("a restore of logged dabs");
    }
    // A failed ASSERT in ExpectChangesNoted leaves only that function, so the loop has to stop
    // itself.
    if (testing::Test::HasFatalFailure()) return;
  }
}

TEST(ChangedAreaTest, RestoresOfAnyEntryNoteEveryPixelTheyChange) {
  constexpr std::int32_t kW = Watched::kWidth, kCount = Watched::kWidth * Watched::kHeight;
  struct Case {
    const char* what;
    std::int32_t start, end, width;
  };
  // Start and end are pixel indices counted row by row: 5 * kW + 80 is column 80 of row 5, three
  // columns short of the row's end.
  const Case cases[] = {
      {"a box", 5 * kW + 3, 9 * kW + 3, 10},
      {"rows that wrap into the next", 5 * kW + 80, 8 * kW + 80, 6},
      {"rows as wide as the surface", 3 * kW, 6 * kW, kW - 1},
      {"wider than the surface", 3 * kW + 2, 4 * kW + 2, 3 * kW},
      {"starting below pixel 0", -2 * kW - 3, 3 * kW - 3, 8},
      {"ending past the last pixel", kCount - 2 * kW - 4, kCount + 5 * kW, 9},
      {"one pixel", 17, 17, 0},
      {"its end before its start", 40, 39, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Watched w;
    // The entry is written by hand, to reach shapes and out-of-range indices whatever dabs would
    // log.
    w.surface.SpanStarts = {c.start};
    w.surface.SpanEnds = {c.end};
    w.surface.SpanWidths = {c.width};
    w.surface.SpanCount = 1;
    RestoreSpans(w.surface);
    w.ExpectChangesNoted(c.what);
  }
}

TEST(ChangedAreaTest, BindingAndFillingChangeTheWholeSurface) {
  Watched w;
  FillSurface(w.surface, 255, 255, 255);
  EXPECT_TRUE(w.surface.Changes.Whole);
  // Clears the mark left by the fill, so the next Whole can only come from binding.
  w.Look();
  EXPECT_TRUE(BindSurface(w.surface, w.block, Watched::kWidth, Watched::kHeight));
  EXPECT_TRUE(w.surface.Changes.Whole);
}

}  // namespace
}  // namespace lumivane
