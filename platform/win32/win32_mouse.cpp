// The pointer of the Windows desktop: icons and cursors made from .ico and
// .cur images, the pointer each place of a form shows (WM_SETCURSOR), and
// the screen-wide hourglass over all of them.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/win32/win32_desktop_state.h"

namespace lumivane::platform::win32 {

namespace {

using DesktopState = Win32Desktop::DesktopState;

[[nodiscard]] bool Transparent(std::uint32_t pixel) noexcept { return (pixel >> 24U) == 0; }

// The colour bitmap of an icon: 32 bits with the image's alpha, top-down;
// transparent pixels black, so that they leave the screen as it is also
// where the alpha is not used.
[[nodiscard]] BitmapPtr ColourBitmap(const IconImage& image) {
  Image32 colour = CreateImage32(image.Width, -image.Height);  // rows top-down
  if (colour.Pixels == nullptr) return nullptr;
  for (std::size_t i = 0; i < image.Pixels.size(); ++i) {
    colour.Pixels[i] = Transparent(image.Pixels[i]) ? 0U : image.Pixels[i];
  }
  return std::move(colour.Bitmap);
}

// The mask: 1 where the image is transparent, rows padded to 16 bits.
[[nodiscard]] BitmapPtr MaskBitmap(const IconImage& image) {
  const std::size_t rowBytes = (static_cast<std::size_t>(image.Width) + 15U) / 16U * 2U;
  std::vector<std::uint8_t> mask(rowBytes * static_cast<std::size_t>(image.Height), 0);
  for (std::int32_t y = 0; y < image.Height; ++y) {
    for (std::int32_t x = 0; x < image.Width; ++x) {
      if (!Transparent(image.At(x, y))) continue;
      std::uint8_t& byte =
          mask[static_cast<std::size_t>(y) * rowBytes + static_cast<std::size_t>(x) / 8U];
      byte = static_cast<std::uint8_t>(byte | (0x80U >> (static_cast<unsigned>(x) % 8U)));
    }
  }
  return BitmapPtr(CreateBitmap(image.Width, image.Height, 1, 1, mask.data()));
}

// The control of the form that a place shows the pointer of: a button
// through its own window, a picture box or label by the point.
[[nodiscard]] const ControlRecord* ControlUnder(const WindowRecord& record, HWND over) {
  for (const auto& control : record.Controls) {
    if (control->Type == ControlRecord::Kind::Button && control->Child == over)
      return control.get();
  }
  POINT point{};
  if (GetCursorPos(&point) == 0 || ScreenToClient(record.Id, &point) == 0) return nullptr;
  for (const auto& control : record.Controls) {
    if (control->Type != ControlRecord::Kind::Button &&
        control->Bounds.Contains(static_cast<std::int32_t>(point.x),
                                 static_cast<std::int32_t>(point.y))) {
      return control.get();
    }
  }
  return nullptr;
}

}  // namespace

IconPtr CreateIconFromImage(const IconImage& image, bool cursor) {
  if (image.Width < 1 || image.Height < 1 ||
      image.Pixels.size() != static_cast<std::size_t>(image.Width) * image.Height) {
    return nullptr;
  }
  const BitmapPtr colour = ColourBitmap(image);
  const BitmapPtr mask = MaskBitmap(image);
  if (!colour || !mask) return nullptr;
  ICONINFO info{};
  info.fIcon = cursor ? FALSE : TRUE;
  info.xHotspot = cursor ? image.HotSpotX : 0U;
  info.yHotspot = cursor ? image.HotSpotY : 0U;
  info.hbmMask = mask.get();
  info.hbmColor = colour.get();
  // The icon keeps copies of both bitmaps.
  return IconPtr(CreateIconIndirect(&info));
}

// The pointer over a place of the form: the screen-wide hourglass while it
// is set, else over the inner area the control's own icon where it has one
// and the arrow elsewhere.  Returns false where the desktop's own pointer
// shows (the frame).
bool DesktopState::ApplyCursor(const WindowRecord& record, HWND over, WORD hitTest) const {
  if (ScreenPointer == kPointerHourglass) {
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    return true;
  }
  // Over a picture box the hit test says "transparent": the box's place
  // is the form's.
  if (hitTest != HTCLIENT && hitTest != static_cast<WORD>(HTTRANSPARENT)) return false;
  const ControlRecord* control = record.Form.Alive ? ControlUnder(record, over) : nullptr;
  if (control != nullptr && control->MousePointer == kPointerCustom && control->Icon) {
    SetCursor(control->Icon.get());
  } else {
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  }
  return true;
}

// The pointer is chosen again at once where it stands over a window of the
// program, without waiting for it to move.
void DesktopState::RefreshCursor() const {
  POINT point{};
  if (GetCursorPos(&point) == 0) return;
  const HWND under = WindowFromPoint(point);
  if (under == nullptr || GetWindowThreadProcessId(under, nullptr) != GetCurrentThreadId()) return;
  const LPARAM at = MAKELPARAM(static_cast<WORD>(point.x), static_cast<WORD>(point.y));
  const auto hit = static_cast<WORD>(SendMessageW(under, WM_NCHITTEST, 0, at));
  SendMessageW(under, WM_SETCURSOR, reinterpret_cast<WPARAM>(under), MAKELPARAM(hit, WM_MOUSEMOVE));
}

bool DesktopState::SetMouseIcon(ControlRecord& control, std::span<const std::uint8_t> cursorFile) {
  const auto image = ReadIconFile(cursorFile);
  if (!image) return false;
  IconPtr icon = CreateIconFromImage(*image, true);
  if (!icon) return false;
  control.Icon = std::move(icon);
  RefreshCursor();
  return true;
}

}  // namespace lumivane::platform::win32
