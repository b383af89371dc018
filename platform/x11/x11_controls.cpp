/*
 * Paints a form's labels and buttons, with core X fills, lines and points for faces and edges and
 * Xft for text. DrawControls walks the controls in list order, passes over picture boxes and what
 * lies outside the area, draws labels itself and hands buttons to DrawButton, which lays down the
 * face, then the focus dots, then the caption. The graphics context keeps the last foreground set,
 * so the helpers set their own before they draw.
 */
#include "platform/x11/x11_controls.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/x11/x11_desktop_state.h"

namespace lumivane::platform::x11 {

namespace {

// Colours of the 3-D edges and of a button's caption.
constexpr Colour kEdgeHighlight = 0x00FFFFFF;
constexpr Colour kEdgeLight = 0x00C0C0C0;
constexpr Colour kEdgeShadow = 0x00808080;
constexpr Colour kEdgeDarkShadow = 0x00000000;
constexpr Colour kButtonText = 0x00000000;
// The bevel of a button, inside which its caption is clipped.
constexpr std::int32_t kBevel = 2;
// The focus rectangle's distance from the button's edge.
constexpr std::int32_t kFocusInset = 4;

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
  // Two nested frames need four pixels each way: at width 3 the inner frame's left and right lines
  // would fall on the same column.
  if (width < 4 || height < 4) return;
  const int right = left + width - 1;
  const int bottom = top + height - 1;
  // The top and left lines stop one pixel short, which gives the top right and bottom left corners
  // to the other colour. With left 0 and width 10, right is 9: the top line covers 0 to 8 and the
  // right line has column 9.
  Line(display, target, gc, topLeft1, left, top, right - 1, top);
  Line(display, target, gc, topLeft1, left, top, left, bottom - 1);
  Line(display, target, gc, bottomRight1, left, bottom, right, bottom);
  Line(display, target, gc, bottomRight1, right, top, right, bottom);
  Line(display, target, gc, topLeft2, left + 1, top + 1, right - 2, top + 1);
  Line(display, target, gc, topLeft2, left + 1, top + 1, left + 1, bottom - 2);
  Line(display, target, gc, bottomRight2, left + 1, bottom - 1, right - 1, bottom - 1);
  Line(display, target, gc, bottomRight2, right - 1, top + 1, right - 1, bottom - 1);
}

// Right and Bottom lie just outside the box, so 10 to 30 is 20 wide. The box must not be inside
// out: a negative difference would wrap to a huge unsigned width.
[[nodiscard]] XRectangle ClipRectangle(const PixelBox& clip) noexcept {
  return {static_cast<short>(clip.Left), static_cast<short>(clip.Top),
          static_cast<unsigned short>(clip.Right - clip.Left),
          static_cast<unsigned short>(clip.Bottom - clip.Top)};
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
  // Passing the face colour for one inner pair makes those lines vanish into the fill. Pressed,
  // two dark lines show at the top and left and one bright one opposite; raised, one bright line
  // there and two dark ones opposite.
  if (pressed) {
    DrawEdge(display, target, gc, left, top, width, height, edges.DarkShadow, edges.Highlight,
             edges.Shadow, face);
  } else {
    DrawEdge(display, target, gc, left, top, width, height, edges.Highlight, edges.DarkShadow, face,
             edges.Shadow);
  }
}

EdgePixels X11Desktop::DesktopState::Edges() const noexcept {
  return {Pixel(kEdgeHighlight), Pixel(kEdgeLight), Pixel(kEdgeShadow), Pixel(kEdgeDarkShadow)};
}

// Labels over the form's image, then the buttons, where they meet area.
void X11Desktop::DesktopState::DrawControls(WindowRecord& record, const PixelBox& area) {
  for (std::size_t index = 0; index < record.Controls.size(); ++index) {
    const ControlRecord& control = *record.Controls[index];
    if (control.Type == ControlRecord::Kind::PictureBox) continue;
    const PixelRect& bounds = control.Bounds;
    const PixelBox clip{std::max(bounds.Left, area.Left), std::max(bounds.Top, area.Top),
                        std::min(bounds.Left + bounds.Width, area.Right),
                        std::min(bounds.Top + bounds.Height, area.Bottom)};
    // A label from 10 to 60 and an area from 40 to 100 leave 40 to 60. If the area began at 60,
    // both sides would be 60 and nothing would be drawn.
    if (clip.Left >= clip.Right || clip.Top >= clip.Bottom) continue;
    if (control.Type == ControlRecord::Kind::Button) {
      // A button is redrawn whole even when only a corner meets the area; the clip worked out
      // above serves labels only.
      DrawButton(record, index);
      continue;
    }
    if (!control.Font || record.TextDraw == nullptr) continue;
    XRectangle rectangle = ClipRectangle(clip);
    XftDrawSetClipRectangles(record.TextDraw, 0, 0, &rectangle, 1);
    control.Font->Draw(record.TextDraw, bounds.Left, bounds.Top, control.Caption,
                       control.ForeColour);
    // The clip stays on the Xft drawable until it is taken off, and would cut the next text drawn
    // through it.
    XftDrawSetClip(record.TextDraw, nullptr);
  }
}

namespace {

// A focus rectangle: dots on every other pixel of its edge.
void DrawFocusRectangle(Display* display, Drawable target, GC gc, unsigned long pixel, int left,
                        int top, int width, int height) {
  if (width < 1 || height < 1) return;
  XSetForeground(display, gc, pixel);
  std::vector<XPoint> dots;
  const auto dot = [&dots](int x, int y) {
    dots.push_back({static_cast<short>(x), static_cast<short>(y)});
  };
  // Width 7 puts dots at 0, 2, 4 and 6; at width 8 the last column comes from the loop over the
  // height.
  for (int x = 0; x < width; x += 2) {
    dot(left + x, top);
    dot(left + x, top + height - 1);
  }
  for (int y = 0; y < height; y += 2) {
    dot(left, top + y);
    dot(left + width - 1, top + y);
  }
  XDrawPoints(display, target, gc, dots.data(), static_cast<int>(dots.size()), CoordModeOrigin);
}

}  // namespace

// The whole face, bevel and centred caption of a button; a pressed button
// shows sunken with its caption one pixel down and to the right.  The
// focused button of a window with the focus has a dotted rectangle inside
// its bevel.
void X11Desktop::DesktopState::DrawButton(WindowRecord& record, std::size_t index) {
  if (!record.Form.Visible) return;
  const ControlRecord& button = *record.Controls[index];
  const PixelRect& bounds = button.Bounds;
  const bool pressed = record.Form.Press.IsPressed(index) || IsKeyPressed(record, index);
  // The face fills the whole bounds, so it has to come before the focus dots and the caption.
  DrawButtonFace(Connection, record.Id, Gc, Edges(), button.Face, bounds.Left, bounds.Top,
                 bounds.Width, bounds.Height, pressed);
  if (ShowsFocus(record, index)) {
    DrawFocusRectangle(Connection, record.Id, Gc, Pixel(kButtonText), bounds.Left + kFocusInset,
                       bounds.Top + kFocusInset, bounds.Width - 2 * kFocusInset,
                       bounds.Height - 2 * kFocusInset);
  }
  if (!button.Font || record.TextDraw == nullptr) return;
  const TextExtent extent = button.Font->Measure(button.Caption);
  const std::int32_t shift = pressed ? 1 : 0;
  // Held at 0 because a button 3 pixels wide would give -1, which as an unsigned short is 65535
  // and would clip nothing.
  XRectangle rectangle{static_cast<short>(bounds.Left + kBevel),
                       static_cast<short>(bounds.Top + kBevel),
                       static_cast<unsigned short>(std::max(bounds.Width - 2 * kBevel, 0)),
                       static_cast<unsigned short>(std::max(bounds.Height - 2 * kBevel, 0))};
  XftDrawSetClipRectangles(record.TextDraw, 0, 0, &rectangle, 1);
  // In a button 100 wide, a caption of 60 starts 20 pixels in, or 21 when pressed. One wider than
  // the button starts left of it and loses both ends to the clip.
  button.Font->Draw(record.TextDraw, bounds.Left + (bounds.Width - extent.Width) / 2 + shift,
                    bounds.Top + (bounds.Height - extent.Height) / 2 + shift, button.Caption,
                    kButtonText);
  XftDrawSetClip(record.TextDraw, nullptr);
}

}  // namespace lumivane::platform::x11
