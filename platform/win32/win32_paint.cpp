// Painting of the Windows desktop's forms and picture boxes: the picture,
// the persistent image or background around it, the image controls and the
// labels over them.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/win32/win32_desktop_state.h"
#include "platform/win32/win32_picture.h"

namespace lumivane::platform::win32 {

namespace {

[[nodiscard]] bool IsEmpty(const RECT& rect) noexcept {
  return rect.left >= rect.right || rect.top >= rect.bottom;
}

[[nodiscard]] RECT Intersection(const RECT& a, const RECT& b) noexcept {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

void FillColour(HDC dc, const RECT& area, COLORREF colour) {
  if (IsEmpty(area)) return;
  SetDCBrushColor(dc, colour);
  FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

// The place of an image control in whole pixels: a Single's place rounds
// to the nearest pixel, as the form model's does.
[[nodiscard]] LONG Rounded(float value) noexcept {
  constexpr double kLimit = 1 << 30;
  return static_cast<LONG>(std::clamp<double>(std::nearbyint(value), -kLimit, kLimit));
}

// The part of a decoded picture inside its control and area, drawn at its
// own size from the control's corner.
void DrawImage(HDC dc, const ImagePlacement& placement, const RECT& area) {
  if (!placement.Image) return;
  const DecodedImage& image = *placement.Image;
  const ImagePlace& place = placement.Place;
  const LONG left = Rounded(place.Left);
  const LONG top = Rounded(place.Top);
  const RECT shown{left, top,
                   left + std::min<LONG>(std::max(Rounded(place.Width), 0L), image.Width),
                   top + std::min<LONG>(std::max(Rounded(place.Height), 0L), image.Height)};
  const RECT clip = Intersection(shown, area);
  if (IsEmpty(clip)) return;
  // Negative: rows top-down, as decoded.
  const BITMAPINFO info = Image32Info(image.Width, -image.Height);
  const SavedDc saved(dc);
  IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
  SetDIBitsToDevice(dc, left, top, static_cast<DWORD>(image.Width),
                    static_cast<DWORD>(image.Height), 0, 0, 0, static_cast<UINT>(image.Height),
                    image.Pixels.data(), &info, DIB_RGB_COLORS);
}

}  // namespace

// Each area is painted whole, layer on layer, before the next: where areas
// overlap, the labels are drawn once over the picture, as in one area.  One
// memory device context serves all the areas (a tick of the saver refreshes
// dozens).
void Win32Desktop::DesktopState::Paint(WindowRecord& record, HDC dc, std::span<const RECT> boxes) {
  if (!record.Form.Alive) return;
  const auto* picture = dynamic_cast<const Win32Picture*>(record.Form.CurrentPicture.get());
  std::optional<MemoryDc> source;
  if (picture != nullptr) source.emplace(dc, picture->Bitmap());
  // The background is drawn only where the picture does not cover it, so
  // that a refresh never flashes the background colour.
  const LONG coveredRight = picture != nullptr ? picture->Width() : 0;
  const LONG coveredBottom = picture != nullptr ? picture->Height() : 0;
  for (const RECT& box : boxes) {
    const RECT area = Intersection(box, {0, 0, record.ClientWidth, record.ClientHeight});
    if (IsEmpty(area)) continue;
    FillBackground(record, dc,
                   {std::max(area.left, coveredRight), area.top, area.right, area.bottom});
    FillBackground(record, dc,
                   {area.left, std::max(area.top, coveredBottom),
                    std::min(area.right, coveredRight), area.bottom});
    if (picture != nullptr) picture->Present(dc, source->Get(), area);
    for (const ImagePlacement& placement : record.Images) DrawImage(dc, placement, area);
    DrawLabels(record, dc, area);
  }
  // Shown before the program paints on.
  GdiFlush();
}

void Win32Desktop::DesktopState::PaintAll(WindowRecord& record) {
  const WindowDc dc(record.Id);
  const RECT all{0, 0, record.ClientWidth, record.ClientHeight};
  if (dc.Get() != nullptr) Paint(record, dc.Get(), std::span(&all, 1));
}

// The persistent image where the form has one, else its background colour.
void Win32Desktop::DesktopState::FillBackground(const WindowRecord& record, HDC dc,
                                                const RECT& area) const {
  if (IsEmpty(area)) return;
  if (!record.Persistent) {
    FillColour(dc, area, record.Background);
    return;
  }
  const RECT image{0, 0, record.PersistentWidth, record.PersistentHeight};
  const RECT copied = Intersection(area, image);
  // Beyond the image, should the window have grown since it was made.
  if (copied.left != area.left || copied.top != area.top || copied.right != area.right ||
      copied.bottom != area.bottom) {
    FillColour(dc, area, record.Background);
  }
  if (IsEmpty(copied)) return;
  const MemoryDc source(dc, record.Persistent.get());
  if (source.Get() == nullptr) return;
  ::BitBlt(dc, copied.left, copied.top, copied.right - copied.left, copied.bottom - copied.top,
           source.Get(), copied.left, copied.top, SRCCOPY);
}

void PaintBox(const ControlRecord& box, HDC dc, const RECT& requested) {
  const RECT area = Intersection(requested, {0, 0, box.InnerWidth, box.InnerHeight});
  if (IsEmpty(area)) return;
  const auto* picture = dynamic_cast<const Win32Picture*>(box.CurrentPicture.get());
  const LONG coveredRight = picture != nullptr ? picture->Width() : 0;
  const LONG coveredBottom = picture != nullptr ? picture->Height() : 0;
  FillColour(dc, {std::max(area.left, coveredRight), area.top, area.right, area.bottom},
             box.Background);
  FillColour(dc,
             {area.left, std::max(area.top, coveredBottom), std::min(area.right, coveredRight),
              area.bottom},
             box.Background);
  if (picture != nullptr) {
    const MemoryDc source(dc, picture->Bitmap());
    picture->Present(dc, source.Get(), area);
  }
  GdiFlush();
}

void DrawBoxBorder(const ControlRecord& box, HWND window) {
  if (box.Border <= 0) return;
  HDC dc = GetWindowDC(window);
  if (dc == nullptr) return;
  RECT outer{};
  GetWindowRect(window, &outer);
  DrawSunkenEdge(dc, {0, 0, outer.right - outer.left, outer.bottom - outer.top});
  ReleaseDC(window, dc);
}

}  // namespace lumivane::platform::win32
