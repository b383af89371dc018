#include "engine/pixel_surface.h"

#include <algorithm>
#include <limits>

namespace lumivane {

namespace {

// Notes the rows of pixels first .. last (both on the surface): as one box
// where they lie in one row, else as whole rows.
void NoteRun(PixelSurface& surface, std::int64_t first, std::int64_t last) noexcept {
  const std::int64_t width = surface.Width;
  const auto firstRow = static_cast<std::int32_t>(first / width);
  const auto lastRow = static_cast<std::int32_t>(last / width);
  if (firstRow == lastRow) {
    NoteChangedBox(surface.Changes, {static_cast<std::int32_t>(first % width), firstRow,
                                     static_cast<std::int32_t>(last % width) + 1, firstRow + 1});
    return;
  }
  NoteChangedBox(surface.Changes, {0, firstRow, surface.Width, lastRow + 1});
}

// Notes rows first, first + width, .. up to last (pixel indices of their
// first pixels, first at least -columns), each columns + 1 pixels long and
// clipped to the surface.
void NoteRows(PixelSurface& surface, std::int64_t first, std::int64_t last, std::int64_t columns,
              std::int64_t count) noexcept {
  const std::int64_t width = surface.Width;
  const std::int64_t lo = std::max<std::int64_t>(first, 0);
  const std::int64_t hi = std::min(last + columns, count - 1);
  if (lo > hi) return;
  const std::int64_t column = first % width;
  if (first < 0 || column + columns >= width) {
    // Rows that wrap into the next one: the rows whole.
    NoteChangedBox(surface.Changes, {0, static_cast<std::int32_t>(lo / width), surface.Width,
                                     static_cast<std::int32_t>(hi / width) + 1});
    return;
  }
  NoteChangedBox(
      surface.Changes,
      {static_cast<std::int32_t>(column), static_cast<std::int32_t>(lo / width),
       static_cast<std::int32_t>(column + columns) + 1, static_cast<std::int32_t>(hi / width) + 1});
}

}  // namespace

bool BindSurface(PixelSurface& surface, std::span<std::uint32_t> block, std::int32_t width,
                 std::int32_t height, BackgroundBlocks background) {
  surface.SpanCount = 0;  // older entries belong to the old picture
  NoteWholeChanged(surface.Changes);
  surface.PixelBytes = {};
  surface.PixelValues = {};

  const std::int64_t count = std::int64_t{width} * height;
  const bool positive = width > 0 && height > 0;
  if (count > std::numeric_limits<std::int32_t>::max() ||
      (positive && static_cast<std::uint64_t>(count) > block.size())) {
    surface.Width = surface.Height = surface.MaxX = surface.MaxY = 0;
    surface.HalfWidth = surface.HalfHeight = 0.0f;
    surface.PixelCount = 0;
    return false;
  }

  // A side of INT32_MIN cannot be lowered by one without leaving the range;
  // the picture is empty either way.
  surface.Width = width;
  surface.Height = height;
  surface.MaxX = width > std::numeric_limits<std::int32_t>::min() ? width - 1 : width;
  surface.MaxY = height > std::numeric_limits<std::int32_t>::min() ? height - 1 : height;
  surface.HalfWidth = static_cast<float>(width / 2.0);
  surface.HalfHeight = static_cast<float>(height / 2.0);
  if (!positive) {
    // Width x Height as it stands where that is not positive; two negative
    // sides, whose product is positive, still make an empty picture.
    const bool fits = count <= 0 && count >= std::numeric_limits<std::int32_t>::min();
    surface.PixelCount = fits ? static_cast<std::int32_t>(count) : 0;
    return true;
  }
  surface.PixelCount = static_cast<std::int32_t>(count);

  const auto pixels = block.first(static_cast<std::size_t>(count));
  surface.PixelBytes = {reinterpret_cast<std::uint8_t*>(pixels.data()), pixels.size_bytes()};
  if (!background.Given() || background == surface.Backup.get_allocator().Blocks()) {
    surface.Backup.assign(pixels.size(), 0);
  } else {
    surface.Backup = Background(pixels.size(), 0, BackgroundAllocator<std::uint32_t>(background));
  }
  surface.PixelValues = pixels;
  return true;
}

void EmptySurfaceViews(PixelSurface& surface) noexcept {
  surface.PixelBytes = {};
  surface.PixelValues = {};
}

void FillSurface(PixelSurface& surface, std::uint8_t red, std::uint8_t green,
                 std::uint8_t blue) noexcept {
  if (surface.PixelCount < 1 || surface.PixelValues.empty()) return;
  const std::uint32_t c = std::uint32_t{red} << 16 | std::uint32_t{green} << 8 | blue;
  std::fill(surface.PixelValues.begin(), surface.PixelValues.end(), c);
  std::fill(surface.Backup.begin(), surface.Backup.end(), c);
  NoteWholeChanged(surface.Changes);
}

void RestoreSpans(PixelSurface& surface) noexcept {
  if (surface.PixelCount < 1) return;
  const std::int64_t count = std::min<std::int64_t>(
      {surface.PixelCount, static_cast<std::int64_t>(surface.PixelValues.size()),
       static_cast<std::int64_t>(surface.Backup.size())});
  const std::int64_t width = surface.Width;
  // Entries past the end of any of the lists do not exist: a SpanCount
  // larger than the lists restores only what they hold.
  const std::int64_t n = std::min<std::int64_t>(
      {std::int64_t{surface.SpanCount}, static_cast<std::int64_t>(surface.SpanStarts.size()),
       static_cast<std::int64_t>(surface.SpanEnds.size()),
       static_cast<std::int64_t>(surface.SpanWidths.size())});
  std::uint32_t* const live = surface.PixelValues.data();
  const std::uint32_t* const back = surface.Backup.data();

  for (std::int64_t k = 0; k < n && count > 0; ++k) {
    const auto at = static_cast<std::size_t>(k);
    const std::int64_t start = surface.SpanStarts[at];
    const std::int64_t end = surface.SpanEnds[at];
    const std::int64_t w = surface.SpanWidths[at];
    if (w < 0 || end < start) continue;
    if (w >= width - 1) {
      // Rows as long as the surface is wide (or longer) join into one run.
      const std::int64_t lastRow = start + (end - start) / width * width;
      const std::int64_t lo = std::max<std::int64_t>(start, 0);
      const std::int64_t hi = std::min(lastRow + w, count - 1);
      if (lo <= hi) {
        std::copy(back + lo, back + hi + 1, live + lo);
        NoteRun(surface, lo, hi);
      }
      continue;
    }
    // Rows wholly below pixel 0 are stepped over at once, rows at or past the
    // last pixel end the entry; within a row only pixels on the surface move.
    std::int64_t row = start;
    if (row + w < 0) row += (-(row + w) + width - 1) / width * width;
    if (row <= end && row < count) {
      const std::int64_t lastRow = row + (std::min(end, count - 1) - row) / width * width;
      NoteRows(surface, row, lastRow, w, count);
    }
    for (; row <= end && row < count; row += width) {
      const std::int64_t lo = std::max<std::int64_t>(row, 0);
      const std::int64_t hi = std::min(row + w, count - 1);
      std::copy(back + lo, back + hi + 1, live + lo);
    }
  }
  surface.SpanCount = 0;
}

}  // namespace lumivane
