// The settings dialog as the end-to-end tests read it off the screen: where
// its controls stand in its inner area, whether a button's caption is drawn
// in real glyphs, and the colours the preview shows.  Every reader works on
// a shot of the dialog: any type with At(x, y), the pixel (red * 65536 +
// green * 256 + blue) at (x, y) of the dialog's inner area.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>

#include "app/testing/e2e_constants.h"

namespace lumivane::dialog_screen {

using e2e::kWhite;

// The dialog's inner size at 15 twips per pixel: 4545 x 4245 twips.
inline constexpr int kDialogWidth = 303;
inline constexpr int kDialogHeight = 283;

// A rectangle of the dialog's inner area, in its pixels.
struct Area {
  int Left;
  int Top;
  int Width;
  int Height;
};
// The Display box's inner area (inside its 2-pixel border), and the two
// buttons.
inline constexpr Area kPreview{26, 22, 245, 173};
inline constexpr Area kChange{108, 204, 81, 21};
inline constexpr Area kOK{192, 204, 81, 21};
// The surface's vertical centre line: HalfWidth 122.5, whose pixel column
// is 122.
inline constexpr int kCentreLine = kPreview.Left + 122;

// Dark pixels: a caption's ink on a button's light grey face, or a focus
// rectangle's dots.
[[nodiscard]] inline bool Dark(std::uint32_t pixel) {
  const std::uint32_t sum = ((pixel >> 16U) & 0xFFU) + ((pixel >> 8U) & 0xFFU) + (pixel & 0xFFU);
  return sum < 3U * 0x70U;
}

// Dark pixels of a focus rectangle's left side: the column 4 pixels inside
// the button's left edge, between its top and bottom sides.  The caption,
// centred, never reaches it; a button without the focus has its light grey
// face there.  Shot is a view of the dialog's inner area (At(x, y)).
template <class Shot>
[[nodiscard]] int FocusDots(const Shot& shot, const Area& button) {
  int dots = 0;
  for (int py = button.Top + 4; py < button.Top + button.Height - 4; ++py) {
    if (Dark(shot.At(button.Left + 4, py))) ++dots;
  }
  return dots;
}

// A caption's ink split into glyph clusters (runs of inked columns between
// blank ones), and how many of them are outline boxes.  A font without the
// glyphs draws every character as the same hollow box, whose outer rows and
// columns are inked end to end; Japanese glyphs are not such boxes.
struct CaptionInk {
  int Pixels = 0;
  int Clusters = 0;
  int Boxes = 0;
};

template <class Shot>
[[nodiscard]] CaptionInk ReadCaption(const Shot& shot, const Area& button) {
  const int left = button.Left + 2;  // inside the bevel
  const int top = button.Top + 2;
  const int right = button.Left + button.Width - 2;
  const int bottom = button.Top + button.Height - 2;
  const auto inked = [&](int cx, int cy) { return Dark(shot.At(cx, cy)); };
  const auto columnInked = [&](int cx) {
    for (int cy = top; cy < bottom; ++cy) {
      if (inked(cx, cy)) return true;
    }
    return false;
  };
  CaptionInk ink;
  int cx = left;
  while (cx < right) {
    if (!columnInked(cx)) {
      ++cx;
      continue;
    }
    const int first = cx;
    while (cx < right && columnInked(cx)) ++cx;
    const int last = cx - 1;
    int high = bottom;
    int low = top - 1;
    for (int gx = first; gx <= last; ++gx) {
      for (int gy = top; gy < bottom; ++gy) {
        if (!inked(gx, gy)) continue;
        ++ink.Pixels;
        high = std::min(high, gy);
        low = std::max(low, gy);
      }
    }
    ++ink.Clusters;
    const auto rowFull = [&](int gy) {
      int count = 0;
      for (int gx = first; gx <= last; ++gx) count += inked(gx, gy) ? 1 : 0;
      return count * 5 >= (last - first + 1) * 4;
    };
    const auto columnFull = [&](int gx) {
      int count = 0;
      for (int gy = high; gy <= low; ++gy) count += inked(gx, gy) ? 1 : 0;
      return count * 5 >= (low - high + 1) * 4;
    };
    if (last - first >= 2 && low - high >= 2 && rowFull(high) && rowFull(low) &&
        columnFull(first) && columnFull(last)) {
      ++ink.Boxes;
    }
  }
  return ink;
}

// Colour counts of the preview's painted (not white) pixels, 3 bits a channel.
template <class Shot>
[[nodiscard]] std::map<std::uint32_t, int> PaintHistogram(const Shot& shot) {
  std::map<std::uint32_t, int> histogram;
  for (int py = kPreview.Top; py < kPreview.Top + kPreview.Height; ++py) {
    for (int px = kPreview.Left; px < kPreview.Left + kPreview.Width; ++px) {
      const std::uint32_t pixel = shot.At(px, py);
      if (pixel == kWhite) continue;
      ++histogram[(pixel >> 21U & 7U) << 6U | (pixel >> 13U & 7U) << 3U | (pixel >> 5U & 7U)];
    }
  }
  return histogram;
}

// How much two pictures' colours overlap: 1 for the same mix, 0 for none.
[[nodiscard]] inline double Likeness(const std::map<std::uint32_t, int>& a,
                                     const std::map<std::uint32_t, int>& b) {
  long shared = 0;
  long totalA = 0;
  long totalB = 0;
  for (const auto& [bin, count] : a) {
    totalA += count;
    const auto other = b.find(bin);
    if (other != b.end()) shared += std::min(count, other->second);
  }
  for (const auto& [bin, count] : b) totalB += count;
  const long larger = std::max(totalA, totalB);
  return larger == 0 ? 1.0 : static_cast<double>(shared) / static_cast<double>(larger);
}

}  // namespace lumivane::dialog_screen
