#include "platform/x11/x11_text.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "platform/form/twips.h"

namespace lumivane::platform::x11 {

namespace {

// The desktop's character-set number of the Japanese set.
constexpr std::uint8_t kJapaneseCharset = 128;

// Proportional Japanese gothics found on free desktops, in order of
// likeness to the dialog font they stand in for.
constexpr std::array<const char*, 3> kJapaneseGothics = {"IPAPGothic", "VL PGothic",
                                                         "Noto Sans CJK JP"};

[[nodiscard]] const FcChar8* Text(const char* text) noexcept {
  return reinterpret_cast<const FcChar8*>(text);
}

}  // namespace

std::unique_ptr<TextFont> TextFont::Open(Display* display, int screen, const FontDesign& design,
                                         std::int32_t twipsPerPixel) {
  FcPattern* pattern = FcPatternCreate();
  if (pattern == nullptr) return nullptr;
  if (!design.Name.empty()) {
    FcPatternAddString(pattern, FC_FAMILY, Text(design.Name.c_str()));
  }
  if (design.Charset == kJapaneseCharset) {
    // A bare request for a font that is not installed falls back to the
    // desktop's default sans, which has no Japanese glyphs: name the
    // stand-ins, and ask for the language as well.
    for (const char* family : kJapaneseGothics)
      FcPatternAddString(pattern, FC_FAMILY, Text(family));
    FcPatternAddString(pattern, FC_LANG, Text("ja"));
  }
  const double dotsPerInch = static_cast<double>(kTwipsPerInch) / std::max(twipsPerPixel, 1);
  const double pixels =
      std::clamp(static_cast<double>(design.Size), 1.0, 1000.0) * dotsPerInch / 72.0;
  FcPatternAddDouble(pattern, FC_PIXEL_SIZE, std::nearbyint(pixels));
  FcPatternAddInteger(pattern, FC_WEIGHT,
                      design.Weight >= 600 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  // Crisp glyphs at dialog sizes, as the desktop's own dialogs have them.
  FcPatternAddBool(pattern, FC_ANTIALIAS, FcTrue);
  FcPatternAddBool(pattern, FC_HINTING, FcTrue);

  FcResult result = FcResultNoMatch;
  FcPattern* match = XftFontMatch(display, screen, pattern, &result);
  FcPatternDestroy(pattern);
  if (match == nullptr) return nullptr;
  XftFont* font = XftFontOpenPattern(display, match);  // takes the pattern
  if (font == nullptr) {
    FcPatternDestroy(match);
    return nullptr;
  }
  return std::unique_ptr<TextFont>(new TextFont(display, font, design.Underline));
}

TextFont::~TextFont() { XftFontClose(display_, font_); }

TextExtent TextFont::Measure(std::string_view utf8) const {
  XGlyphInfo info{};
  XftTextExtentsUtf8(display_, font_, reinterpret_cast<const FcChar8*>(utf8.data()),
                     static_cast<int>(utf8.size()), &info);
  return {info.xOff, font_->ascent + font_->descent};
}

std::int32_t TextFont::Ascent() const noexcept { return font_->ascent; }

std::string TextFont::Family() const {
  FcChar8* family = nullptr;
  if (FcPatternGetString(font_->pattern, FC_FAMILY, 0, &family) != FcResultMatch ||
      family == nullptr) {
    return {};
  }
  return reinterpret_cast<const char*>(family);
}

void TextFont::Draw(XftDraw* draw, std::int32_t left, std::int32_t top, std::string_view utf8,
                    Colour colour) const {
  if (draw == nullptr || utf8.empty()) return;
  XRenderColor render{};
  render.red = static_cast<unsigned short>(((colour >> 16U) & 0xFFU) * 257U);
  render.green = static_cast<unsigned short>(((colour >> 8U) & 0xFFU) * 257U);
  render.blue = static_cast<unsigned short>((colour & 0xFFU) * 257U);
  render.alpha = 0xFFFF;
  XftColor xftColour{};
  if (XftColorAllocValue(display_, XftDrawVisual(draw), XftDrawColormap(draw), &render,
                         &xftColour) == 0) {
    return;
  }
  const int baseline = top + font_->ascent;
  XftDrawStringUtf8(draw, &xftColour, font_, left, baseline,
                    reinterpret_cast<const FcChar8*>(utf8.data()), static_cast<int>(utf8.size()));
  if (underline_) {
    const TextExtent extent = Measure(utf8);
    // One pixel under the baseline, one pixel thick at dialog sizes.
    const int thickness = std::max(1, static_cast<int>(std::lrint(font_->height / 16.0)));
    XftDrawRect(draw, &xftColour, left, baseline + 1,
                static_cast<unsigned>(std::max(extent.Width, 0)), static_cast<unsigned>(thickness));
  }
  XftColorFree(display_, XftDrawVisual(draw), XftDrawColormap(draw), &xftColour);
}

}  // namespace lumivane::platform::x11
