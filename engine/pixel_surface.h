// PixelSurface: a window's 32-bit picture as the painting code sees it.
//
// The live pixels are a block of Width x Height 32-bit values that someone
// else owns (the window's picture, or a test's or tool's buffer).  Rows run
// bottom-up: pixel index i is column i % Width of row i / Width, row 0 is the
// bottom row, and rows follow each other without gaps.  A pixel's value is
// red * 65536 + green * 256 + blue, so in memory its bytes are blue, green,
// red and a reserved fourth byte.
//
// Beside the live pixels the surface owns Backup, one value per pixel that
// holds the background, and the span log: the boxes of temporary dabs, which
// RestoreSpans copies back from Backup to erase them.
//
// Every operation that changes pixels notes where in Changes, which the
// window that shows them reads and clears once it has shown them.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/background_allocator.h"
#include "engine/changed_area.h"

namespace lumivane {

// A surface's background values.
using Background = std::vector<std::uint32_t, BackgroundAllocator<std::uint32_t>>;

struct PixelSurface {
  // Two views of the same caller-owned block.  PixelBytes gives each pixel as
  // four bytes in memory order blue, green, red, reserved (4 * PixelCount
  // bytes); PixelValues gives each pixel as one 32-bit value.  Neither owns
  // the memory.
  std::span<std::uint8_t> PixelBytes;
  std::span<std::uint32_t> PixelValues;

  std::int32_t MaxX = 0;    // Width - 1
  std::int32_t MaxY = 0;    // Height - 1
  std::int32_t Width = 0;   // pixels
  std::int32_t Height = 0;  // pixels
  float HalfWidth = 0.0f;   // Width / 2
  float HalfHeight = 0.0f;  // Height / 2
  // Width * Height.  Every pixel operation does nothing while it is below 1.
  std::int32_t PixelCount = 0;

  // The background, indexed like the pixels, in memory from the resource it
  // was bound with (BindSurface).
  Background Backup;

  // The span log.  Entry k (k = 1 .. SpanCount) is element k - 1 of each list:
  // the pixel index of the first pixel of the box's bottom row, that of its
  // top row, and the number of pixels in one row minus one.  The lists may be
  // longer than SpanCount; the extra elements mean nothing.
  std::vector<std::int32_t> SpanStarts;
  std::vector<std::int32_t> SpanEnds;
  std::vector<std::int32_t> SpanWidths;
  std::int32_t SpanCount = 0;

  // Where the pixels changed since whoever shows them last cleared this.
  ChangedArea Changes;
};

// Binds the surface to a caller's block of width x height pixels, the engine
// half of attaching a window's picture: the log is emptied, the sizes are
// set, both views are emptied and, when the area is at least one pixel, both
// views are pointed at the block and Backup is replaced by PixelCount zeros,
// in blocks from `background` where they are given (the picture's, say),
// else where Backup's memory came from so far (at first the free store).
// The whole surface counts as changed.
// The block's contents are not touched; callers fill the surface next.
//
// A zero or negative side leaves the surface empty: sizes set (MaxX or MaxY
// is then -1 or less), PixelCount at most 0, no views, Backup as it was.
// Returns false, and leaves the surface empty with all sizes 0, when the area
// does not fit a 32-bit signed integer or the block holds fewer than
// width * height pixels; the views then point at nothing.
bool BindSurface(PixelSurface& surface, std::span<std::uint32_t> block, std::int32_t width,
                 std::int32_t height, BackgroundBlocks background = {});

// Empties both views.  The pixel memory is not touched; Backup, the log and
// the sizes stay.  Pixel operations must not run on the surface afterwards
// (they find empty views and write nothing).
void EmptySurfaceViews(PixelSurface& surface) noexcept;

// Sets every pixel and every Backup value to the colour (reserved byte 0);
// the whole surface counts as changed.  Does nothing while PixelCount is
// below 1.
void FillSurface(PixelSurface& surface, std::uint8_t red, std::uint8_t green,
                 std::uint8_t blue) noexcept;

// Copies every logged box from Backup back into the pixels and empties the
// log (SpanCount 0; the lists keep their storage and contents), noting the
// boxes as changed.  An entry with
// a negative width or with its end before its start restores nothing.  Pixels
// of an entry that lie outside the surface are left alone, so no entry can
// write outside it.  Does nothing, and keeps the log, while PixelCount is
// below 1.  Entries past the end of any of the three lists are none: a
// SpanCount larger than the lists restores only the entries they hold.
void RestoreSpans(PixelSurface& surface) noexcept;

}  // namespace lumivane
