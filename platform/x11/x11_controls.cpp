#include "platform/x11/x11_controls.h"

#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/Xrender.h>
#include <time.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>

namespace lumivane::platform::x11 {

namespace {

void Line(Display* display, Drawable target, GC gc, unsigned long pixel, int x1, int y1, int x2,
          int y2) {
  XSetForeground(display, gc, pixel);
  XDrawLine(display, target, gc, x1, y1, x2, y2);
}

// Two nested 1-pixel frames: the outer one topLeft1 / bottomRight1, the
// inner one topLeft2 / bottomRight2.
void DrawEdge(Display* display, Drawable target, GC gc, int left, int top, int width, int height,
              unsigned long topLeft1, unsigned long bottomRight1, unsigned long topLeft2,
              unsigned long bottomRight2) {
  if (width < 4 || height < 4) return;
  const int right = left + width - 1;
  const int bottom = top + height - 1;
  Line(display, target, gc, topLeft1, left, top, right - 1, top);
  Line(display, target, gc, topLeft1, left, top, left, bottom - 1);
  Line(display, target, gc, bottomRight1, left, bottom, right, bottom);
  Line(display, target, gc, bottomRight1, right, top, right, bottom);
  Line(display, target, gc, topLeft2, left + 1, top + 1, right - 2, top + 1);
  Line(display, target, gc, topLeft2, left + 1, top + 1, left + 1, bottom - 2);
  Line(display, target, gc, bottomRight2, left + 1, bottom - 1, right - 1, bottom - 1);
  Line(display, target, gc, bottomRight2, right - 1, top + 1, right - 1, bottom - 1);
}

[[nodiscard]] std::uint32_t Alpha(std::uint32_t pixel) noexcept { return pixel >> 24U; }

Cursor CreateRenderCursor(Display* display, ::Window root, const IconImage& image) {
  int eventBase = 0;
  int errorBase = 0;
  if (XRenderQueryExtension(display, &eventBase, &errorBase) == 0) return None;
  XRenderPictFormat* format = XRenderFindStandardFormat(display, PictStandardARGB32);
  if (format == nullptr) return None;
  const auto w = static_cast<unsigned>(image.Width);
  const auto h = static_cast<unsigned>(image.Height);
  // Render wants premultiplied alpha.
  std::vector<std::uint32_t> premultiplied(image.Pixels.size());
  std::transform(image.Pixels.begin(), image.Pixels.end(), premultiplied.begin(),
                 [](std::uint32_t pixel) {
                   const std::uint32_t a = Alpha(pixel);
                   const auto scale = [a](std::uint32_t c) { return (c * a + 127U) / 255U; };
                   return a << 24U | scale((pixel >> 16U) & 0xFFU) << 16U |
                          scale((pixel >> 8U) & 0xFFU) << 8U | scale(pixel & 0xFFU);
                 });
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
  const int bytesPerRow = (image.Width + 7) / 8;
  std::vector<char> source(static_cast<std::size_t>(bytesPerRow) * h, 0);
  std::vector<char> mask(source.size(), 0);
  for (std::int32_t y = 0; y < image.Height; ++y) {
    for (std::int32_t x = 0; x < image.Width; ++x) {
      const std::uint32_t pixel = image.At(x, y);
      if (Alpha(pixel) < 128U) continue;
      const std::uint32_t luminance =
          (((pixel >> 16U) & 0xFFU) * 3U + ((pixel >> 8U) & 0xFFU) * 6U + (pixel & 0xFFU)) / 10U;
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

[[nodiscard]] int Between(std::int32_t a, std::int32_t b, int step, int steps) noexcept {
  return static_cast<int>(std::lrint(a + (static_cast<double>(b) - a) * step / steps));
}

}  // namespace

void DrawSunkenEdge(Display* display, Drawable target, GC gc, const EdgePixels& edges, int left,
                    int top, int width, int height) {
  DrawEdge(display, target, gc, left, top, width, height, edges.Shadow, edges.Highlight,
           edges.DarkShadow, edges.Light);
}

void DrawButtonFace(Display* display, Drawable target, GC gc, const EdgePixels& edges,
                    unsigned long face, int left, int top, int width, int height, bool pressed) {
  if (width <= 0 || height <= 0) return;
  XSetForeground(display, gc, face);
  XFillRectangle(display, target, gc, left, top, static_cast<unsigned>(width),
                 static_cast<unsigned>(height));
  if (pressed) {
    DrawEdge(display, target, gc, left, top, width, height, edges.DarkShadow, edges.Highlight,
             edges.Shadow, face);
  } else {
    DrawEdge(display, target, gc, left, top, width, height, edges.Highlight, edges.DarkShadow, face,
             edges.Shadow);
  }
}

std::vector<unsigned long> NetWmIcon(const IconImage& icon) {
  std::vector<unsigned long> value;
  value.reserve(icon.Pixels.size() + 2);
  value.push_back(static_cast<unsigned long>(icon.Width));
  value.push_back(static_cast<unsigned long>(icon.Height));
  for (const std::uint32_t pixel : icon.Pixels) value.push_back(pixel);
  return value;
}

Cursor CreateIconCursor(Display* display, ::Window root, const IconImage& image) {
  if (image.Width < 1 || image.Height < 1 ||
      image.Pixels.size() != static_cast<std::size_t>(image.Width) * image.Height) {
    return None;
  }
  const Cursor cursor = CreateRenderCursor(display, root, image);
  return cursor != None ? cursor : CreateTwoColourCursor(display, root, image);
}

void AnimateZoomOutline(Display* display, ::Window root, const ScreenRect& from,
                        const ScreenRect& to) {
  constexpr int kSteps = 10;
  constexpr long kStepNanoseconds = 20'000'000;
  XGCValues values{};
  values.function = GXxor;
  values.foreground = 0xFFFFFFUL;
  values.subwindow_mode = IncludeInferiors;
  values.line_width = 2;
  values.graphics_exposures = False;
  GC gc = XCreateGC(display, root,
                    GCFunction | GCForeground | GCSubwindowMode | GCLineWidth | GCGraphicsExposures,
                    &values);
  if (gc == nullptr) return;
  for (int step = 1; step <= kSteps; ++step) {
    const int left = Between(from.Left, to.Left, step, kSteps);
    const int top = Between(from.Top, to.Top, step, kSteps);
    const int right = Between(from.Right, to.Right, step, kSteps);
    const int bottom = Between(from.Bottom, to.Bottom, step, kSteps);
    const auto width = static_cast<unsigned>(std::max(right - left, 1));
    const auto height = static_cast<unsigned>(std::max(bottom - top, 1));
    XDrawRectangle(display, root, gc, left, top, width, height);
    XFlush(display);
    timespec pause{0, kStepNanoseconds};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
    XDrawRectangle(display, root, gc, left, top, width, height);
  }
  XFreeGC(display, gc);
  // Done means erased on the screen, not merely sent.
  XSync(display, False);
}

std::optional<double> DisplayRefreshRate(Display* display, ::Window root) {
  int eventBase = 0;
  int errorBase = 0;
  if (XRRQueryExtension(display, &eventBase, &errorBase) == 0) return std::nullopt;
  XRRScreenConfiguration* configuration = XRRGetScreenInfo(display, root);
  if (configuration == nullptr) return std::nullopt;
  const short rate = XRRConfigCurrentRate(configuration);
  XRRFreeScreenConfigInfo(configuration);
  if (rate <= 0) return std::nullopt;
  return static_cast<double>(rate);
}

}  // namespace lumivane::platform::x11
