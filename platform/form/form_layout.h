// The layout of a form's design in pixels: where each control stands and
// how much of a picture box its border leaves, at the screen's scale.  Each
// backend builds its windows and controls from this, adding only what its
// system needs (window limits, text measured for auto-sized labels).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/form/twips.h"
#include "platform/platform.h"

namespace lumivane::platform {

// The width of a picture box's 3-D border on each side, in pixels.
inline constexpr std::int32_t kBoxBorder = 2;

// A rectangle in a window's pixels: left and top edges included, width and
// height counted from them.
struct PixelRect {
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Width = 0;
  std::int32_t Height = 0;

  [[nodiscard]] bool Contains(std::int32_t x, std::int32_t y) const noexcept {
    return x >= Left && x - Left < Width && y >= Top && y - Top < Height;
  }
  [[nodiscard]] bool Contains(float x, float y) const noexcept {
    return x >= static_cast<float>(Left) &&
           x < static_cast<float>(Left) + static_cast<float>(Width) &&
           y >= static_cast<float>(Top) && y < static_cast<float>(Top) + static_cast<float>(Height);
  }
};

// A label, button or picture box of the design, in the form's pixels.
struct ControlPlace {
  std::string_view Name;  // the design's name; the design must outlive the layout
  PixelRect Bounds;
  std::int16_t MousePointer = kPointerDefault;
};

// A picture box: its design rectangle and its inner area, which the border
// (when it has one) leaves: kBoxBorder pixels in from each side, never
// negative.
struct BoxPlace {
  ControlPlace Control;
  std::int32_t Border = 0;  // pixels on each side
  std::int32_t InnerWidth = 0;
  std::int32_t InnerHeight = 0;
};

// Where an image control stands, in the form's pixels; the fraction is kept.
struct ImagePlace {
  float Left = 0.0f;
  float Top = 0.0f;
  float Width = 0.0f;
  float Height = 0.0f;
};

struct FormLayout {
  // The inner size the design asks for, in pixels; both 0 when the design
  // leaves the size to the desktop (either side 0 or less).
  std::int32_t ClientWidth = 0;
  std::int32_t ClientHeight = 0;
  // In the order of the design.
  std::vector<ControlPlace> Labels;
  std::vector<ControlPlace> Buttons;
  std::vector<BoxPlace> Boxes;
  std::vector<ImagePlace> Images;
};

// The design at the scale: every twips value to the nearest pixel, halves to
// even, image places as Singles.
[[nodiscard]] FormLayout LayOutForm(const FormDesign& design, TwipsScale scale);

}  // namespace lumivane::platform
