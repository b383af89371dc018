// Labels and buttons of the Windows desktop: their fonts, the labels drawn
// on the form over its image, the owner-drawn buttons, and the 3-D edges
// that buttons and picture boxes share.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/win32/win32_desktop_state.h"
#include "platform/win32/win32_text.h"

namespace lumivane::platform::win32 {

namespace {

// Colours of the 3-D edges and of a button's caption: the classic ones,
// whatever the system's colour scheme, so that every desktop shows the
// forms alike.
constexpr COLORREF kEdgeHighlight = RGB(0xFF, 0xFF, 0xFF);
constexpr COLORREF kEdgeLight = RGB(0xC0, 0xC0, 0xC0);
constexpr COLORREF kEdgeShadow = RGB(0x80, 0x80, 0x80);
constexpr COLORREF kEdgeDarkShadow = RGB(0x00, 0x00, 0x00);
constexpr COLORREF kButtonText = RGB(0x00, 0x00, 0x00);
// The bevel of a button, inside which its caption is clipped.
constexpr LONG kBevel = 2;
// The focus rectangle's distance from the button's edge.
constexpr LONG kFocusInset = 4;

constexpr BYTE kShiftJisCharset = SHIFTJIS_CHARSET;
// Gothics with Japanese and Latin glyphs, in the order of their likeness to
// the dialog font they stand in for.
constexpr std::array<const wchar_t*, 4> kJapaneseGothics = {L"MS PGothic", L"IPAPGothic",
                                                            L"VL PGothic", L"Noto Sans CJK JP"};

void Fill(HDC dc, LONG left, LONG top, LONG right, LONG bottom, COLORREF colour) {
  const RECT rect{left, top, right, bottom};
  SetDCBrushColor(dc, colour);
  FillRect(dc, &rect, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

// Two nested 1-pixel frames: the outer one topLeft1 / bottomRight1, the
// inner one topLeft2 / bottomRight2.  The top-left colours take the top
// row and left column but the last pixel of each.
void DrawEdge(HDC dc, const RECT& rect, COLORREF topLeft1, COLORREF bottomRight1, COLORREF topLeft2,
              COLORREF bottomRight2) {
  const LONG l = rect.left;
  const LONG t = rect.top;
  const LONG r = rect.right;  // exclusive
  const LONG b = rect.bottom;
  if (r - l < 4 || b - t < 4) return;
  Fill(dc, l, t, r - 1, t + 1, topLeft1);
  Fill(dc, l, t, l + 1, b - 1, topLeft1);
  Fill(dc, l, b - 1, r, b, bottomRight1);
  Fill(dc, r - 1, t, r, b, bottomRight1);
  Fill(dc, l + 1, t + 1, r - 2, t + 2, topLeft2);
  Fill(dc, l + 1, t + 1, l + 2, b - 2, topLeft2);
  Fill(dc, l + 1, b - 2, r - 1, b - 1, bottomRight2);
  Fill(dc, r - 2, t + 1, r - 1, b - 1, bottomRight2);
}

[[nodiscard]] int TextLength(std::wstring_view text) noexcept {
  return static_cast<int>(std::min<std::size_t>(
      text.size(), static_cast<std::size_t>(std::numeric_limits<int>::max())));
}

[[nodiscard]] FontPtr CreateNamedFont(const FontDesign& font, int height, const wchar_t* name) {
  return FontPtr(CreateFontW(height, 0, 0, 0, font.Weight, FALSE, font.Underline ? TRUE : FALSE,
                             FALSE, font.Charset, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, name));
}

// Whether the font has a glyph for every character of the text.
[[nodiscard]] bool Covers(HFONT font, std::wstring_view text) {
  if (text.empty()) return true;
  const WindowDc screen(nullptr);
  if (screen.Get() == nullptr) return true;
  const SavedDc saved(screen.Get());
  SelectObject(screen.Get(), font);
  std::vector<WORD> glyphs(text.size());
  if (GetGlyphIndicesW(screen.Get(), text.data(), TextLength(text), glyphs.data(),
                       GGI_MARK_NONEXISTING_GLYPHS) == GDI_ERROR) {
    return true;
  }
  return std::none_of(glyphs.begin(), glyphs.end(), [](WORD glyph) { return glyph == 0xFFFF; });
}

}  // namespace

// The height is the em size in pixels at the screen's resolution, negative
// so that the desktop matches the glyphs' size rather than the cell's.
// Where the desktop's nearest font lacks glyphs of the text (a desktop
// without the design's Japanese font may hand out one with no Latin
// letters), a Japanese gothic that has them all stands in.
FontPtr CreateDesignFont(const FontDesign& font, std::int32_t dpiY, std::wstring_view text) {
  const double pixels = std::nearbyint(static_cast<double>(font.Size) * dpiY / 72.0);
  const int height = -static_cast<int>(std::clamp(pixels, 1.0, 4096.0));
  const std::wstring name = Utf8ToWide(font.Name);
  FontPtr nearest = CreateNamedFont(font, height, name.c_str());
  if (!nearest || font.Charset != kShiftJisCharset || Covers(nearest.get(), text)) return nearest;
  for (const wchar_t* standIn : kJapaneseGothics) {
    FontPtr candidate = CreateNamedFont(font, height, standIn);
    if (candidate && Covers(candidate.get(), text)) return candidate;
  }
  return nearest;
}

SIZE MeasureText(HFONT font, std::wstring_view text) {
  SIZE size{};
  const WindowDc screen(nullptr);
  if (screen.Get() == nullptr) return size;
  const SavedDc saved(screen.Get());
  SelectObject(screen.Get(), font);
  GetTextExtentPoint32W(screen.Get(), text.data(), TextLength(text), &size);
  return size;
}

void DrawSunkenEdge(HDC dc, const RECT& rect) {
  DrawEdge(dc, rect, kEdgeShadow, kEdgeHighlight, kEdgeDarkShadow, kEdgeLight);
}

// Labels over the form's image, where they meet area; each clipped to its
// own rectangle.
void Win32Desktop::DesktopState::DrawLabels(const WindowRecord& record, HDC dc,
                                            const RECT& area) const {
  for (const auto& control : record.Controls) {
    if (control->Type != ControlRecord::Kind::Label || !control->Font) continue;
    const PixelRect& bounds = control->Bounds;
    const RECT clip{std::max<LONG>(bounds.Left, area.left), std::max<LONG>(bounds.Top, area.top),
                    std::min<LONG>(bounds.Left + bounds.Width, area.right),
                    std::min<LONG>(bounds.Top + bounds.Height, area.bottom)};
    if (clip.left >= clip.right || clip.top >= clip.bottom) continue;
    const SavedDc saved(dc);
    SelectObject(dc, control->Font.get());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, control->ForeColour);
    SetTextAlign(dc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
    ExtTextOutW(dc, bounds.Left, bounds.Top, ETO_CLIPPED, &clip, control->Caption.c_str(),
                static_cast<UINT>(TextLength(control->Caption)), nullptr);
  }
}

// The whole face, bevel and centred caption of a button, whatever part the
// system asks for; a button pressed by the mouse (the system's state) or by
// Space (the form's keyboard) shows sunken with its caption one pixel down
// and to the right.  The focused button of a form with the keyboard has a
// dotted rectangle inside its bevel, as the form's keyboard, not the
// system's focus state, says.
void Win32Desktop::DesktopState::DrawButton(const WindowRecord& record, std::size_t index,
                                            const DRAWITEMSTRUCT& item) const {
  const ControlRecord& button = *record.Controls[index];
  const std::size_t number = index - record.FirstButton;
  HDC dc = item.hDC;
  const RECT& rect = item.rcItem;
  const bool pressed = (item.itemState & ODS_SELECTED) != 0 || record.Keys.ShowsPressed(number);
  Fill(dc, rect.left, rect.top, rect.right, rect.bottom, button.Face);
  if (pressed) {
    DrawEdge(dc, rect, kEdgeDarkShadow, kEdgeHighlight, kEdgeShadow, button.Face);
  } else {
    DrawEdge(dc, rect, kEdgeHighlight, kEdgeDarkShadow, button.Face, kEdgeShadow);
  }
  if (record.Keys.ShowsFocus(number)) {
    const RECT focus{rect.left + kFocusInset, rect.top + kFocusInset, rect.right - kFocusInset,
                     rect.bottom - kFocusInset};
    if (focus.left < focus.right && focus.top < focus.bottom) DrawFocusRect(dc, &focus);
  }
  if (!button.Font) return;
  const SavedDc saved(dc);
  SelectObject(dc, button.Font.get());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, kButtonText);
  SetTextAlign(dc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
  const SIZE extent = MeasureText(button.Font.get(), button.Caption);
  const LONG shift = pressed ? 1 : 0;
  const LONG width = rect.right - rect.left;
  const LONG height = rect.bottom - rect.top;
  const RECT clip{rect.left + kBevel, rect.top + kBevel,
                  std::max(rect.left + kBevel, rect.right - kBevel),
                  std::max(rect.top + kBevel, rect.bottom - kBevel)};
  ExtTextOutW(dc, rect.left + (width - extent.cx) / 2 + shift,
              rect.top + (height - extent.cy) / 2 + shift, ETO_CLIPPED, &clip,
              button.Caption.c_str(), static_cast<UINT>(TextLength(button.Caption)), nullptr);
}

}  // namespace lumivane::platform::win32
