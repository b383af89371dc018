// Painting of the X11 desktop's forms and picture boxes: the picture, the
// persistent image or background around it, the image controls and the
// captioned controls over them.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/x11/x11_controls.h"
#include "platform/x11/x11_desktop_state.h"
#include "platform/x11/x11_picture.h"

namespace lumivane::platform::x11 {

// A picture box's border (on its outer window) or picture (on its inner
// one) where area of that window was exposed.
void X11Desktop::DesktopState::PaintBox(const WindowRecord& record, const ControlRecord& box,
                                        ::Window which, const PixelBox& area) {
  if (!record.Form.Visible) return;
  if (which == box.Input) {
    DrawSunkenEdge(Connection, box.Input, Gc, Edges(), 0, 0, box.Bounds.Width, box.Bounds.Height);
    return;
  }
  auto* picture = dynamic_cast<X11Picture*>(box.CurrentPicture.get());
  if (picture != nullptr) picture->Present(box.Inner, Gc, area);
}

void X11Desktop::DesktopState::Paint(WindowRecord& record, const PixelBox& box) {
  if (!record.Form.Alive || !record.Form.Visible) return;
  PixelBox area{std::max(box.Left, 0), std::max(box.Top, 0),
                std::min<std::int32_t>(box.Right, static_cast<std::int32_t>(record.XWidth)),
                std::min<std::int32_t>(box.Bottom, static_cast<std::int32_t>(record.XHeight))};
  if (area.Left >= area.Right || area.Top >= area.Bottom) return;
  auto* picture = dynamic_cast<X11Picture*>(record.Form.CurrentPicture.get());
  const bool showsPicture = picture != nullptr;
  // The background is drawn only where the picture does not cover it, so
  // that a refresh never flashes the background colour.
  const std::int32_t coveredRight = showsPicture ? picture->Width() : 0;
  const std::int32_t coveredBottom = showsPicture ? picture->Height() : 0;
  FillBackground(record, {std::max(area.Left, coveredRight), area.Top, area.Right, area.Bottom});
  FillBackground(record, {area.Left, std::max(area.Top, coveredBottom),
                          std::min(area.Right, coveredRight), area.Bottom});
  if (showsPicture) picture->Present(record.Id, Gc, area);
  for (const ImagePlacement& placement : record.Images) DrawImage(record, placement, area);
  DrawControls(record, area);
  if (record.Adopted != Adoption::Made) DrawFrameRate(record);
}

void X11Desktop::DesktopState::PaintAll(WindowRecord& record) {
  Paint(record, {0, 0, static_cast<std::int32_t>(record.XWidth),
                 static_cast<std::int32_t>(record.XHeight)});
}

// The persistent image where the form has one, else its background colour.
void X11Desktop::DesktopState::FillBackground(const WindowRecord& record, const PixelBox& area) {
  if (area.Left >= area.Right || area.Top >= area.Bottom) return;
  const auto w = static_cast<unsigned>(area.Right - area.Left);
  const auto h = static_cast<unsigned>(area.Bottom - area.Top);
  if (record.Persistent != None) {
    XCopyArea(Connection, record.Persistent, record.Id, Gc, area.Left, area.Top, w, h, area.Left,
              area.Top);
  } else {
    XSetForeground(Connection, Gc, record.Background);
    XFillRectangle(Connection, record.Id, Gc, area.Left, area.Top, w, h);
  }
}

void X11Desktop::DesktopState::DrawImage(const WindowRecord& record,
                                         const ImagePlacement& placement, const PixelBox& area) {
  if (!placement.Image || !Format) return;
  const DecodedImage& image = *placement.Image;
  const auto rounded = [](float v) {
    return static_cast<std::int32_t>(
        std::clamp<double>(std::nearbyint(v), -kLargestSide, kLargestSide));
  };
  const ImagePlace& place = placement.Place;
  const std::int32_t left = rounded(place.Left);
  const std::int32_t top = rounded(place.Top);
  // The picture keeps its own size; the control only clips it.
  const std::int32_t right = std::min(left + std::max(rounded(place.Width), 0), left + image.Width);
  const std::int32_t bottom =
      std::min(top + std::max(rounded(place.Height), 0), top + image.Height);
  const std::int32_t clipLeft = std::max(left, area.Left);
  const std::int32_t clipTop = std::max(top, area.Top);
  const std::int32_t clipRight = std::min(right, area.Right);
  const std::int32_t clipBottom = std::min(bottom, area.Bottom);
  if (clipLeft >= clipRight || clipTop >= clipBottom) return;
  // The part that shows, in the screen's format.
  const std::int32_t columns = clipRight - clipLeft;
  const std::int32_t rows = clipBottom - clipTop;
  const std::size_t rowBytes = Format->RowBytes(columns);
  std::vector<char> pixels(rowBytes * static_cast<std::size_t>(rows));
  for (std::int32_t row = 0; row < rows; ++row) {
    const std::size_t from =
        static_cast<std::size_t>(clipTop - top + row) * static_cast<std::size_t>(image.Width) +
        static_cast<std::size_t>(clipLeft - left);
    Format->Convert(image.Pixels.data() + from, static_cast<std::size_t>(columns),
                    pixels.data() + static_cast<std::size_t>(row) * rowBytes);
  }
  XImage* ximage =
      XCreateImage(Connection, ScreenVisual, static_cast<unsigned>(Format->Depth()), ZPixmap, 0,
                   pixels.data(), static_cast<unsigned>(columns), static_cast<unsigned>(rows),
                   Format->BitsPerPixel(), static_cast<int>(rowBytes));
  if (ximage == nullptr) return;
  ximage->byte_order = HostByteOrder();
  XPutImage(Connection, record.Id, Gc, ximage, 0, 0, clipLeft, clipTop,
            static_cast<unsigned>(columns), static_cast<unsigned>(rows));
  ximage->data = nullptr;
  XDestroyImage(ximage);
}

}  // namespace lumivane::platform::x11
