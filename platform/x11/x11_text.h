// Text of the X11 desktop's controls, drawn through Xft with the font that
// fontconfig picks for a control's font design.
#pragma once

#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/platform.h"

namespace lumivane::platform::x11 {

// The size a text takes in a font, in pixels.
struct TextExtent {
  std::int32_t Width = 0;   // the pen's advance over the whole text
  std::int32_t Height = 0;  // ascent + descent of the font
};

// One opened font.  Names of fonts the desktop lacks fall back: a design for
// the Japanese character set asks after its own name for the proportional
// Japanese gothics of free desktops (IPAPGothic, VL PGothic, Noto Sans CJK
// JP), so that a missing font draws its text in a font that has the glyphs
// rather than as boxes.  Half-width katakana stay half-width.
class TextFont {
 public:
  // The nearest font for the design at the screen's twips per pixel
  // (sizes in points become pixels at 1440 / twipsPerPixel dots per inch);
  // empty when fontconfig finds none at all.
  [[nodiscard]] static std::unique_ptr<TextFont> Open(Display* display, int screen,
                                                      const FontDesign& design,
                                                      std::int32_t twipsPerPixel);
  ~TextFont();
  TextFont(const TextFont&) = delete;
  TextFont& operator=(const TextFont&) = delete;

  [[nodiscard]] TextExtent Measure(std::string_view utf8) const;
  [[nodiscard]] std::int32_t Ascent() const noexcept;
  // The family fontconfig chose, for the curious and the tests.
  [[nodiscard]] std::string Family() const;

  // Draws the text with the top of its line box at (left, top) in the
  // colour, underlined when the design asks for it.  Only the pixels of the
  // glyphs (and the underline) change.
  void Draw(XftDraw* draw, std::int32_t left, std::int32_t top, std::string_view utf8,
            Colour colour) const;

 private:
  TextFont(Display* display, XftFont* font, bool underline)
      : display_(display), font_(font), underline_(underline) {}

  Display* display_;
  XftFont* font_;  // owned
  bool underline_;
};

}  // namespace lumivane::platform::x11
