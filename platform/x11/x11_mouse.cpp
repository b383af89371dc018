/*
 * Turns decoded cursor images into X cursors and decides which cursor each window of the desktop
 * shows. An image goes through the Render path first, and a None from there leads to the
 * two-colour path. The resulting cursor is kept in the control's record, and ApplyCursor picks
 * between it and the shared hidden and hourglass cursors. That choice rests on CursorCount,
 * ScreenPointer and the control's MousePointer, so a change to the count or to an icon is followed
 * by applying the cursors again.
 */
#include "platform/x11/x11_mouse.h"

#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xrender.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "platform/form/cursor_count.h"
#include "platform/x11/x11_desktop_state.h"

namespace lumivane::platform::x11 {

namespace {

[[nodiscard]] std::uint32_t Alpha(std::uint32_t pixel) noexcept { return pixel >> 24U; }

// Render wants premultiplied alpha.
[[nodiscard]] std::vector<std::uint32_t> Premultiplied(const IconImage& image) {
  std::vector<std::uint32_t> premultiplied(image.Pixels.size());
  std::transform(image.Pixels.begin(), image.Pixels.end(), premultiplied.begin(),
                 [](std::uint32_t pixel) {
                   const std::uint32_t a = Alpha(pixel);
                   // Adding 127 rounds to nearest: c = 200 at a = 128 gives (25600 + 127) / 255 =
                   // 100. A full channel of 255 gives exactly a, so no channel exceeds its alpha,
                   // as premultiplied pixels require.
                   const auto scale = [a](std::uint32_t c) { return (c * a + 127U) / 255U; };
                   return a << 24U | scale((pixel >> 16U) & 0xFFU) << 16U |
                          scale((pixel >> 8U) & 0xFFU) << 8U | scale(pixel & 0xFFU);
                 });
  return premultiplied;
}

// Returns None when Render or its ARGB32 format is absent, or the image cannot be set up; the
// caller then falls back to two colours.
Cursor CreateRenderCursor(Display* display, ::Window root, const IconImage& image) {
  int eventBase = 0;
  int errorBase = 0;
  if (XRenderQueryExtension(display, &eventBase, &errorBase) == 0) return None;
  XRenderPictFormat* format = XRenderFindStandardFormat(display, PictStandardARGB32);
  if (format == nullptr) return None;
  const auto w = static_cast<unsigned>(image.Width);
  const auto h = static_cast<unsigned>(image.Height);
  std::vector<std::uint32_t> premultiplied = Premultiplied(image);
  // Depth 32 has to match the ARGB32 format that the picture below is created with.
  const Pixmap pixmap = XCreatePixmap(display, root, w, h, 32);
  XImage* ximage =
      XCreateImage(display, nullptr, 32, ZPixmap, 0, reinterpret_cast<char*>(premultiplied.data()),
                   w, h, 32, image.Width * 4);
  if (ximage == nullptr) {
    XFreePixmap(display, pixmap);
    return None;
  }
  // The values are in this machine's byte order; Xlib converts for the server.
  ximage->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
  GC gc = XCreateGC(display, pixmap, 0, nullptr);
  XPutImage(display, pixmap, gc, ximage, 0, 0, 0, 0, w, h);
  XFreeGC(display, gc);
  // XDestroyImage would also free the pixel data, but that memory belongs to the vector, so it is
  // detached first.
  ximage->data = nullptr;
  XDestroyImage(ximage);
  const ::Picture picture = XRenderCreatePicture(display, pixmap, format, 0, nullptr);
  const Cursor cursor = XRenderCreateCursor(display, picture, image.HotSpotX, image.HotSpotY);
  XRenderFreePicture(display, picture);
  XFreePixmap(display, pixmap);
  return cursor;
}

Cursor CreateTwoColourCursor(Display* display, ::Window root, const IconImage& image) {
  const auto w = static_cast<unsigned>(image.Width);
  const auto h = static_cast<unsigned>(image.Height);
  // Rows are padded to whole bytes: a width of 33 takes (33 + 7) / 8 = 5 bytes.
  const int bytesPerRow = (image.Width + 7) / 8;
  std::vector<char> source(static_cast<std::size_t>(bytesPerRow) * h, 0);
  std::vector<char> mask(source.size(), 0);
  for (std::int32_t y = 0; y < image.Height; ++y) {
    for (std::int32_t x = 0; x < image.Width; ++x) {
      const std::uint32_t pixel = image.At(x, y);
      // A pixel less than half opaque leaves its mask bit clear and so stays transparent; a 1-bit
      // mask has no partial alpha.
      if (Alpha(pixel) < 128U) continue;
      // Weighted 3:6:1 for red, green and blue: pure red gives 765 / 10 = 76 and turns black, pure
      // green gives 153 and turns white.
      const std::uint32_t luminance =
          (((pixel >> 16U) & 0xFFU) * 3U + ((pixel >> 8U) & 0xFFU) * 6U + (pixel & 0xFFU)) / 10U;
      // Bitmap data holds the leftmost pixel in the lowest bit: x = 10 is bit 2 of the row's
      // second byte.
      const auto bit = static_cast<char>(1 << (x % 8));
      const std::size_t at =
          static_cast<std::size_t>(y) * bytesPerRow + static_cast<std::size_t>(x / 8);
      mask[at] = static_cast<char>(mask[at] | bit);
      // Source bits take the foreground (black), clear ones the background.
      if (luminance < 128U) source[at] = static_cast<char>(source[at] | bit);
    }
  }
  const Pixmap sourceMap = XCreateBitmapFromData(display, root, source.data(), w, h);
  const Pixmap maskMap = XCreateBitmapFromData(display, root, mask.data(), w, h);
  XColor black{};
  XColor white{};
  white.red = white.green = white.blue = 0xFFFF;
  const Cursor cursor = XCreatePixmapCursor(display, sourceMap, maskMap, &black, &white,
                                            image.HotSpotX, image.HotSpotY);
  XFreePixmap(display, sourceMap);
  XFreePixmap(display, maskMap);
  return cursor;
}

}  // namespace

Cursor CreateIconCursor(Display* display, ::Window root, const IconImage& image) {
  // Both paths read Width * Height pixels, so an empty image or a pixel count that disagrees is
  // refused before either runs.
  if (image.Width < 1 || image.Height < 1 ||
      image.Pixels.size() != static_cast<std::size_t>(image.Width) * image.Height) {
    return None;
  }
  const Cursor cursor = CreateRenderCursor(display, root, image);
  return cursor != None ? cursor : CreateTwoColourCursor(display, root, image);
}

Cursor CreateInvisibleCursor(Display* display, ::Window root) {
  const Pixmap empty = XCreatePixmap(display, root, 1, 1, 1);
  XColor black{};
  const Cursor cursor = XCreatePixmapCursor(display, empty, empty, &black, &black, 0, 0);
  XFreePixmap(display, empty);
  return cursor;
}

// The pointer over a window and its controls: none while the cursor is
// hidden, else the screen-wide hourglass, else each control's own icon
// where it has one and the arrow elsewhere.
void X11Desktop::DesktopState::ApplyCursor(const WindowRecord& record) {
  // An adopted window's cursor is its owner's.
  if (record.Adopted != Adoption::Made) return;
  const auto apply = [this](::Window id, Cursor own) {
    if (CursorCount < 0) {
      XDefineCursor(Connection, id, InvisibleCursor);
    } else if (ScreenPointer == kPointerHourglass) {
      // Loaded at its first use: the cursor theme is files to read, which
      // a start-up without the hourglass need not wait for.
      if (HourglassCursor == None) HourglassCursor = XCreateFontCursor(Connection, XC_watch);
      XDefineCursor(Connection, id, HourglassCursor);
    } else if (own != None) {
      XDefineCursor(Connection, id, own);
    } else {
      // Removes any cursor set earlier, so the window shows its parent's again.
      XUndefineCursor(Connection, id);
    }
  };
  apply(record.Id, None);
  for (const auto& control : record.Controls) {
    if (control->Input == None) continue;
    // A stored icon counts only while the control's pointer is set to custom; otherwise it is kept
    // but not shown.
    apply(control->Input, control->MousePointer == kPointerCustom ? control->Icon : None);
  }
}

void X11Desktop::DesktopState::ApplyCursors() {
  for (auto& record : Windows) {
    if (record->Form.Alive) ApplyCursor(*record);
  }
  XFlush(Connection);
}

// A negative count hides the cursor. The new count must be stored before ApplyCursors, which reads
// it for each window.
std::int32_t X11Desktop::DesktopState::ChangeCursorCount(bool show) {
  CursorCount = StepCursorCount(CursorCount, show);
  ApplyCursors();
  return CursorCount;
}

bool X11Desktop::DesktopState::SetMouseIcon(WindowRecord& record, ControlRecord& control,
                                            std::span<const std::uint8_t> cursorFile) {
  const auto image = ReadIconFile(cursorFile);
  if (!image) return false;
  // The new cursor is made before the old one is released, so an unreadable file or a failed
  // creation returns false and leaves the control's present icon in place.
  const Cursor cursor = CreateIconCursor(Connection, Root, *image);
  if (cursor == None) return false;
  // This gives up only the ID: the server keeps the old cursor for as long as a window still uses
  // it, here until ApplyCursor replaces it.
  if (control.Icon != None) XFreeCursor(Connection, control.Icon);
  control.Icon = cursor;
  ApplyCursor(record);
  XFlush(Connection);
  return true;
}

}  // namespace lumivane::platform::x11
