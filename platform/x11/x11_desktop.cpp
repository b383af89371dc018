// X11Desktop: the program's desktop on an X server (Xlib, MIT-SHM, Xft,
// Render, RandR, libjpeg).
//
// Implements:
//   [X] the argument text: the program's arguments joined by single blanks
//   [X] forms as X windows, titled through _NET_WM_NAME (UTF-8) and WM_NAME;
//       borderless forms are override-redirect windows, so that they cover
//       exactly what they are given and stay undecorated with or without a
//       window manager; forms with a border are managed windows that offer
//       WM_DELETE_WINDOW (the close request)
//   [X] fixed-size forms: the window manager is asked for a frame of that
//       size only (WM_NORMAL_HINTS) with a title bar that offers moving and
//       closing alone (_MOTIF_WM_HINTS); the design's inner size from the
//       start; the window icon from the design's .ico (_NET_WM_ICON)
//   [X] sizes and positions in twips, at the twips per pixel of Xft.dpi
//       (15 when it is unset); the outer size adds the frame a window
//       manager reports in _NET_FRAME_EXTENTS (none without one)
//   [X] pictures in MIT-SHM segments the server reads in place, or plain
//       images sent over the connection where shared memory is missing or
//       the display is not local; Refresh and exposures show them the right
//       way up, and XSync makes Refresh visible before it returns
//   [X] BitBlt as XCopyArea on the window, clipped by the server
//   [X] picture boxes as child windows with a sunken 2-pixel 3-D border
//       around an inner window that shows the box's picture as a form shows
//       its own; image controls (JPEG, drawn at their own size from the
//       control's corner, clipped to it, over the form's background)
//   [X] the form's persistent image of lines, repainted from memory
//   [X] labels (transparent, over the form's image; fore colour, auto size,
//       underline) and graphical push buttons (face colour, 3-D bevel,
//       centred caption, pressed while the primary button is held over
//       them), text through Xft with Japanese stand-in fonts; the click of
//       a label or button on the primary button's release over it
//   [X] per-control mouse icons from .cur files (full colour through Render,
//       else 2-colour), over an input-only window of each control
//   [X] timers: never nested, at most 64 ticks a second, run from the event
//       loop and from Yield
//   [X] mouse moves, presses (buttons 1 to 3) and the pointer entering a
//       window (a move to where it entered), in window pixels
//   [X] the cursor display count (an invisible cursor over the program's
//       windows while it is below 0) and the screen-wide hourglass
//   [X] FindWindowByTitle over the root's children and, where a window
//       manager frames them, their children; the foreground window from
//       _NET_ACTIVE_WINDOW or the input focus
//   [X] WindowRect, MakeChildOf (XReparentWindow), PostCloseRequest and
//       CursorPosition on any X window
//   [X] the caption zoom as an XOR outline on the root window, ten steps in
//       about 200 ms
//   [X] frame pacing at the screen's refresh rate from RandR (60 per second
//       where it is not told), waiting on the connection in between
//   [X] OpenAddress: xdg-open with the address as its one argument, no shell
//   [X] End, a lost display and the last window's destruction end the
//       process with status 0 at once
// Does not implement:
//   [ ] a registry (OpenCurrentUserKey is always empty) and the two password
//       services (absent), which X desktops do not have
//   [ ] keyboard input to controls (focus, tab order, Enter and Space on
//       buttons)
//   [ ] showing pictures on visuals other than 24-bit TrueColor in 32-bit
//       pixels (they are kept, not shown)
//   [ ] keeping a borderless window above windows mapped after it raised
//       itself (override-redirect windows have no "above" state)
#include "platform/x11/x11_desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XShm.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <limits>
#include <utility>
#include <vector>

#include "platform/form/frame_pacer.h"
#include "platform/icon_file.h"
#include "platform/jpeg_decoder.h"
#include "platform/random_generator.h"
#include "platform/x11/x11_controls.h"
#include "platform/x11/x11_picture.h"
#include "platform/x11/x11_text.h"

extern char** environ;

namespace lumivane::platform::x11 {

namespace {

using Clock = std::chrono::steady_clock;

// The pace of the timer the saver's look was made with: 64 ticks a second.
constexpr Clock::duration kShortestTickGap = std::chrono::microseconds(15625);
// X windows have at least one pixel and at most 32767 on a side.
constexpr std::int32_t kLargestSide = 32767;
// The colour of a form whose design leaves its background to the system.
constexpr Colour kSystemWindowColour = 0x00C0C0C0;
constexpr long kFormEvents = ExposureMask | StructureNotifyMask | PointerMotionMask |
                            ButtonPressMask | ButtonReleaseMask | EnterWindowMask |
                            PropertyChangeMask;

// Colours of the 3-D edges and of a button's caption.
constexpr Colour kEdgeHighlight = 0x00FFFFFF;
constexpr Colour kEdgeLight = 0x00C0C0C0;
constexpr Colour kEdgeShadow = 0x00808080;
constexpr Colour kEdgeDarkShadow = 0x00000000;
constexpr Colour kButtonText = 0x00000000;

// _MOTIF_WM_HINTS: which fields count, the window's functions and its
// decorations.
constexpr long kMotifFunctionsAndDecorations = 1 | 2;
constexpr long kMotifMoveAndClose = 4 | 32;
constexpr long kMotifBorderTitleAndMenu = 2 | 8 | 16;

[[nodiscard]] std::int32_t TwipsToPixels(std::int32_t twips, std::int32_t twipsPerPixel) noexcept {
  const double pixels = std::nearbyint(static_cast<double>(twips) / twipsPerPixel);
  return static_cast<std::int32_t>(std::clamp(pixels, -2147483648.0, 2147483647.0));
}

[[nodiscard]] std::int32_t PixelsToTwips(std::int32_t pixels, std::int32_t twipsPerPixel) noexcept {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      std::int64_t{pixels} * twipsPerPixel, std::numeric_limits<std::int32_t>::min(),
      std::numeric_limits<std::int32_t>::max()));
}

[[nodiscard]] unsigned XSide(std::int32_t pixels) noexcept {
  return static_cast<unsigned>(std::clamp(pixels, 1, kLargestSide));
}

[[nodiscard]] ::Window ToXWindow(WindowHandle handle) noexcept {
  return handle > 0 ? static_cast<::Window>(handle) : None;
}

[[nodiscard]] WindowHandle ToHandle(::Window window) noexcept {
  // X resource ids have 29 bits, so they fit the handle.
  return window <= 0x7FFFFFFFUL ? static_cast<WindowHandle>(window) : 0;
}

// Protocol errors (a window that has gone, a refused request) come back as
// the failing call's result; none of them ends the program.
int IgnoreProtocolError(Display* /*display*/, XErrorEvent* /*error*/) { return 0; }

// The connection is gone: the program ends, as it would by End.
int EndOnLostConnection(Display* /*display*/) { _exit(0); }

// Mouse buttons and shift keys as the program's handlers number them.
[[nodiscard]] std::int16_t ButtonBits(unsigned state) noexcept {
  std::int16_t bits = 0;
  if ((state & Button1Mask) != 0) bits |= 1;
  if ((state & Button3Mask) != 0) bits |= 2;
  if ((state & Button2Mask) != 0) bits |= 4;
  return bits;
}

[[nodiscard]] std::int16_t ShiftBits(unsigned state) noexcept {
  std::int16_t bits = 0;
  if ((state & ShiftMask) != 0) bits |= 1;
  if ((state & ControlMask) != 0) bits |= 2;
  if ((state & Mod1Mask) != 0) bits |= 4;
  return bits;
}

// A channel of a colour placed into a visual's mask.
[[nodiscard]] unsigned long PlaceChannel(unsigned value, unsigned long mask) noexcept {
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1UL) == 0) ++shift;
  int bits = 0;
  while (((mask >> (shift + bits)) & 1UL) != 0) ++bits;
  const unsigned long scaled = bits >= 8 ? value << (bits - 8) : value >> (8 - bits);
  return (scaled << shift) & mask;
}

struct ImagePlacement {
  std::optional<DecodedImage> Image;
  float Left = 0.0f;
  float Top = 0.0f;
  float Width = 0.0f;
  float Height = 0.0f;
};

}  // namespace

struct X11Desktop::Connection {
  // A label, push button or picture box of a form's design, in the form's
  // pixels.  Labels and buttons are drawn on the form itself and have an
  // input-only window of their own for their mouse pointer; a picture box is
  // a window with its 3-D border around an inner window that shows its
  // picture.
  struct ControlRecord {
    enum class Kind { Label, Button, PictureBox };
    Kind Type = Kind::Label;
    std::string Name;
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    ::Window Input = None;  // the window whose pointer shows over the control
    std::int16_t MousePointer = kPointerDefault;
    Cursor Icon = None;  // owned
    // Labels and buttons.
    std::string Caption;
    Colour ForeColour = 0;
    unsigned long Face = 0;
    std::unique_ptr<TextFont> Font;
    bool Pressed = false;
    // Picture boxes.
    ::Window Inner = None;
    std::int32_t InnerWidth = 0;
    std::int32_t InnerHeight = 0;
    std::unique_ptr<Picture> CurrentPicture;

    [[nodiscard]] bool Contains(std::int32_t x, std::int32_t y) const noexcept {
      return x >= Left && x < Left + Width && y >= Top && y < Top + Height;
    }
  };

  // What a window manager adds around a managed window, in pixels.
  struct FrameExtents {
    std::int32_t Left = 0;
    std::int32_t Right = 0;
    std::int32_t Top = 0;
    std::int32_t Bottom = 0;
  };

  struct WindowRecord {
    ::Window Id = None;
    std::string Title;
    FormEvents Events;
    bool Alive = true;
    bool Visible = false;
    bool ShownOnce = false;
    bool Managed = false;  // a window manager may frame it
    WindowState State = WindowState::Normal;
    std::int32_t Left = 0;         // twips
    std::int32_t Top = 0;          // twips
    std::int32_t InnerWidth = 0;   // pixels, as the program sees them
    std::int32_t InnerHeight = 0;  // pixels
    unsigned XWidth = 1;           // what the window was last given
    unsigned XHeight = 1;
    unsigned long Background = 0;
    std::unique_ptr<Picture> CurrentPicture;
    std::vector<ImagePlacement> Images;
    Pixmap Persistent = None;  // the line drawings, made at the first line
    unsigned PersistentWidth = 0;
    unsigned PersistentHeight = 0;
    bool FixedSize = false;  // the user cannot resize it
    FrameExtents Frame;
    std::vector<std::unique_ptr<ControlRecord>> Controls;
    XftDraw* TextDraw = nullptr;  // owned; the captions' drawing on the window
    ControlRecord* Held = nullptr;  // the control the primary button went down on
  };

  struct TimerRecord {
    ::Window Owner = None;
    std::int32_t Interval = 0;
    bool Enabled = false;
    bool Alive = true;
    bool Running = false;
    Clock::time_point Due;
    std::function<void()> Tick;
  };

  Display* display = nullptr;
  int screen = 0;
  ::Window root = None;
  Visual* visual = nullptr;
  int depth = 0;
  GC gc = nullptr;
  Cursor invisibleCursor = None;
  Cursor hourglassCursor = None;
  bool sharedMemory = false;
  bool picturesShowable = false;
  std::int32_t twipsPerPixel = 15;

  Atom utf8String = None;
  Atom netWmName = None;
  Atom netWmState = None;
  Atom netWmStateAbove = None;
  Atom netWmStateSkipTaskbar = None;
  Atom netActiveWindow = None;
  Atom motifWmHints = None;
  Atom wmProtocols = None;
  Atom wmDeleteWindow = None;
  Atom netWmIcon = None;
  Atom netFrameExtents = None;

  std::vector<std::unique_ptr<WindowRecord>> windows;
  std::vector<std::unique_ptr<TimerRecord>> timers;
  std::vector<std::unique_ptr<Form>> forms;
  std::deque<::Window> postedCloses;
  std::int32_t cursorCount = 0;
  std::int16_t screenPointer = kPointerDefault;
  RandomGenerator generator;

  ~Connection() {
    // Pictures detach from the server, so they go before the connection.
    forms.clear();
    for (auto& record : windows) {
      record->CurrentPicture.reset();
      for (auto& control : record->Controls) control->CurrentPicture.reset();
    }
    if (display != nullptr) XCloseDisplay(display);
  }

  [[nodiscard]] WindowRecord* Find(::Window id) noexcept {
    for (auto& record : windows) {
      if (record->Id == id) return record.get();
    }
    return nullptr;
  }

  [[nodiscard]] WindowRecord* Live(::Window id) noexcept {
    WindowRecord* record = Find(id);
    return record != nullptr && record->Alive ? record : nullptr;
  }

  [[nodiscard]] bool AnyLoaded() const noexcept {
    return std::any_of(windows.begin(), windows.end(),
                       [](const auto& record) { return record->Alive; });
  }

  [[nodiscard]] unsigned long Pixel(Colour colour) const noexcept {
    return PlaceChannel((colour >> 16U) & 0xFFU, visual->red_mask) |
           PlaceChannel((colour >> 8U) & 0xFFU, visual->green_mask) |
           PlaceChannel(colour & 0xFFU, visual->blue_mask);
  }

  // --- Windows ---

  void SetTitle(::Window id, const std::string& title) {
    XChangeProperty(display, id, netWmName, utf8String, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()),
                    static_cast<int>(title.size()));
    std::vector<char> text(title.begin(), title.end());
    text.push_back('\0');
    char* list[1] = {text.data()};
    XTextProperty property{};
    if (Xutf8TextListToTextProperty(display, list, 1, XStdICCTextStyle, &property) >= Success) {
      XSetWMName(display, id, &property);
      XFree(property.value);
    }
  }

  // The pointer over a window and its controls: none while the cursor is
  // hidden, else the screen-wide hourglass, else each control's own icon
  // where it has one and the arrow elsewhere.
  void ApplyCursor(const WindowRecord& record) {
    const auto apply = [this](::Window id, Cursor own) {
      if (cursorCount < 0) {
        XDefineCursor(display, id, invisibleCursor);
      } else if (screenPointer == kPointerHourglass) {
        XDefineCursor(display, id, hourglassCursor);
      } else if (own != None) {
        XDefineCursor(display, id, own);
      } else {
        XUndefineCursor(display, id);
      }
    };
    apply(record.Id, None);
    for (const auto& control : record.Controls) {
      if (control->Input == None) continue;
      apply(control->Input, control->MousePointer == kPointerCustom ? control->Icon : None);
    }
  }

  void ApplyCursors() {
    for (auto& record : windows) {
      if (record->Alive) ApplyCursor(*record);
    }
    XFlush(display);
  }

  void SetInnerSize(WindowRecord& record, std::int32_t width, std::int32_t height) {
    const unsigned xWidth = XSide(width);
    const unsigned xHeight = XSide(height);
    if (xWidth != record.XWidth || xHeight != record.XHeight) {
      record.XWidth = xWidth;
      record.XHeight = xHeight;
      if (record.FixedSize) SetFixedSizeHints(record);
      XResizeWindow(display, record.Id, xWidth, xHeight);
    }
    if (record.InnerWidth == width && record.InnerHeight == height) return;
    record.InnerWidth = width;
    record.InnerHeight = height;
    if (record.Events.Resize) record.Events.Resize();
  }

  // A fixed frame: the smallest and the largest size are the size it has.
  void SetFixedSizeHints(const WindowRecord& record) {
    XSizeHints hints{};
    hints.flags = PMinSize | PMaxSize | PSize;
    hints.width = hints.min_width = hints.max_width = static_cast<int>(record.XWidth);
    hints.height = hints.min_height = hints.max_height = static_cast<int>(record.XHeight);
    XSetWMNormalHints(display, record.Id, &hints);
  }

  void ReadFrameExtents(WindowRecord& record) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    FrameExtents extents;
    if (XGetWindowProperty(display, record.Id, netFrameExtents, 0, 4, False, XA_CARDINAL, &type,
                           &format, &count, &after, &data) == Success &&
        data != nullptr) {
      if (type == XA_CARDINAL && format == 32 && count == 4) {
        const auto* values = reinterpret_cast<const long*>(data);
        const auto side = [](long v) {
          return static_cast<std::int32_t>(std::clamp<long>(v, 0, kLargestSide));
        };
        extents = {side(values[0]), side(values[1]), side(values[2]), side(values[3])};
      }
      XFree(data);
    }
    record.Frame = extents;
  }

  [[nodiscard]] EdgePixels Edges() const noexcept {
    return {Pixel(kEdgeHighlight), Pixel(kEdgeLight), Pixel(kEdgeShadow), Pixel(kEdgeDarkShadow)};
  }

  // Labels over the form's image, then the buttons, where they meet area.
  void DrawControls(WindowRecord& record, const PixelBox& area) {
    for (const auto& control : record.Controls) {
      if (control->Type == ControlRecord::Kind::PictureBox) continue;
      const PixelBox bounds{control->Left, control->Top, control->Left + control->Width,
                            control->Top + control->Height};
      const PixelBox clip{std::max(bounds.Left, area.Left), std::max(bounds.Top, area.Top),
                          std::min(bounds.Right, area.Right), std::min(bounds.Bottom, area.Bottom)};
      if (clip.Left >= clip.Right || clip.Top >= clip.Bottom) continue;
      if (control->Type == ControlRecord::Kind::Button) {
        DrawButton(record, *control);
        continue;
      }
      if (!control->Font || record.TextDraw == nullptr) continue;
      XRectangle rectangle{static_cast<short>(clip.Left), static_cast<short>(clip.Top),
                           static_cast<unsigned short>(clip.Right - clip.Left),
                           static_cast<unsigned short>(clip.Bottom - clip.Top)};
      XftDrawSetClipRectangles(record.TextDraw, 0, 0, &rectangle, 1);
      control->Font->Draw(record.TextDraw, control->Left, control->Top, control->Caption,
                          control->ForeColour);
      XftDrawSetClip(record.TextDraw, nullptr);
    }
  }

  // The whole face, bevel and centred caption of a button; a pressed button
  // shows sunken with its caption one pixel down and to the right.
  void DrawButton(WindowRecord& record, const ControlRecord& button) {
    if (!record.Visible) return;
    DrawButtonFace(display, record.Id, gc, Edges(), button.Face, button.Left, button.Top,
                   button.Width, button.Height, button.Pressed);
    if (!button.Font || record.TextDraw == nullptr) return;
    const TextExtent extent = button.Font->Measure(button.Caption);
    const std::int32_t shift = button.Pressed ? 1 : 0;
    XRectangle rectangle{static_cast<short>(button.Left + 2), static_cast<short>(button.Top + 2),
                         static_cast<unsigned short>(std::max(button.Width - 4, 0)),
                         static_cast<unsigned short>(std::max(button.Height - 4, 0))};
    XftDrawSetClipRectangles(record.TextDraw, 0, 0, &rectangle, 1);
    button.Font->Draw(record.TextDraw, button.Left + (button.Width - extent.Width) / 2 + shift,
                      button.Top + (button.Height - extent.Height) / 2 + shift, button.Caption,
                      kButtonText);
    XftDrawSetClip(record.TextDraw, nullptr);
  }

  // A picture box's border (on its outer window) or picture (on its inner
  // one) where area of that window was exposed.
  void PaintBox(const WindowRecord& record, const ControlRecord& box, ::Window which,
                const PixelBox& area) {
    if (!record.Visible) return;
    if (which == box.Input) {
      DrawSunkenEdge(display, box.Input, gc, Edges(), 0, 0, box.Width, box.Height);
      return;
    }
    auto* picture = dynamic_cast<X11Picture*>(box.CurrentPicture.get());
    if (picture != nullptr && picturesShowable) picture->Present(box.Inner, gc, area);
  }

  // The form and control that an X window of a control belongs to.
  [[nodiscard]] std::pair<WindowRecord*, ControlRecord*> FindControlWindow(::Window id) noexcept {
    for (auto& record : windows) {
      if (!record->Alive) continue;
      for (auto& control : record->Controls) {
        if (control->Input == id || control->Inner == id) return {record.get(), control.get()};
      }
    }
    return {nullptr, nullptr};
  }

  // The label or button under a point of the form, or none.
  [[nodiscard]] static ControlRecord* ClickableAt(WindowRecord& record, std::int32_t x,
                                                  std::int32_t y) noexcept {
    for (auto& control : record.Controls) {
      if (control->Type != ControlRecord::Kind::PictureBox && control->Contains(x, y)) {
        return control.get();
      }
    }
    return nullptr;
  }

  void SetPressed(WindowRecord& record, ControlRecord& control, bool pressed) {
    if (control.Pressed == pressed) return;
    control.Pressed = pressed;
    if (control.Type == ControlRecord::Kind::Button) DrawButton(record, control);
  }

  void Paint(WindowRecord& record, const PixelBox& box) {
    if (!record.Alive || !record.Visible) return;
    PixelBox area{std::max(box.Left, 0), std::max(box.Top, 0),
                  std::min<std::int32_t>(box.Right, static_cast<std::int32_t>(record.XWidth)),
                  std::min<std::int32_t>(box.Bottom, static_cast<std::int32_t>(record.XHeight))};
    if (area.Left >= area.Right || area.Top >= area.Bottom) return;
    auto* picture = dynamic_cast<X11Picture*>(record.CurrentPicture.get());
    const bool showsPicture = picture != nullptr && picturesShowable;
    // The background is drawn only where the picture does not cover it, so
    // that a refresh never flashes the background colour.
    const std::int32_t coveredRight = showsPicture ? picture->Width() : 0;
    const std::int32_t coveredBottom = showsPicture ? picture->Height() : 0;
    const auto fillBackground = [&](std::int32_t left, std::int32_t top, std::int32_t right,
                                    std::int32_t bottom) {
      if (left >= right || top >= bottom) return;
      const auto w = static_cast<unsigned>(right - left);
      const auto h = static_cast<unsigned>(bottom - top);
      if (record.Persistent != None) {
        XCopyArea(display, record.Persistent, record.Id, gc, left, top, w, h, left, top);
      } else {
        XSetForeground(display, gc, record.Background);
        XFillRectangle(display, record.Id, gc, left, top, w, h);
      }
    };
    fillBackground(std::max(area.Left, coveredRight), area.Top, area.Right, area.Bottom);
    fillBackground(area.Left, std::max(area.Top, coveredBottom), std::min(area.Right, coveredRight),
                   area.Bottom);
    if (showsPicture) picture->Present(record.Id, gc, area);
    for (const ImagePlacement& placement : record.Images) DrawImage(record, placement, area);
    DrawControls(record, area);
  }

  void DrawImage(const WindowRecord& record, const ImagePlacement& placement,
                 const PixelBox& area) {
    if (!placement.Image || !picturesShowable) return;
    const DecodedImage& image = *placement.Image;
    const auto rounded = [](float v) {
      return static_cast<std::int32_t>(
          std::clamp<double>(std::nearbyint(v), -kLargestSide, kLargestSide));
    };
    const std::int32_t left = rounded(placement.Left);
    const std::int32_t top = rounded(placement.Top);
    // The picture keeps its own size; the control only clips it.
    const std::int32_t right =
        std::min(left + std::max(rounded(placement.Width), 0), left + image.Width);
    const std::int32_t bottom =
        std::min(top + std::max(rounded(placement.Height), 0), top + image.Height);
    const std::int32_t clipLeft = std::max(left, area.Left);
    const std::int32_t clipTop = std::max(top, area.Top);
    const std::int32_t clipRight = std::min(right, area.Right);
    const std::int32_t clipBottom = std::min(bottom, area.Bottom);
    if (clipLeft >= clipRight || clipTop >= clipBottom) return;
    XImage* ximage =
        XCreateImage(display, visual, 24, ZPixmap, 0,
                     reinterpret_cast<char*>(const_cast<std::uint32_t*>(image.Pixels.data())),
                     static_cast<unsigned>(image.Width), static_cast<unsigned>(image.Height), 32,
                     image.Width * 4);
    if (ximage == nullptr) return;
    XPutImage(display, record.Id, gc, ximage, clipLeft - left, clipTop - top, clipLeft, clipTop,
              static_cast<unsigned>(clipRight - clipLeft),
              static_cast<unsigned>(clipBottom - clipTop));
    ximage->data = nullptr;
    XDestroyImage(ximage);
  }

  void PaintAll(WindowRecord& record) {
    Paint(record, {0, 0, static_cast<std::int32_t>(record.XWidth),
                   static_cast<std::int32_t>(record.XHeight)});
  }

  void Forget(WindowRecord& record) {
    record.Alive = false;
    record.Visible = false;
    record.Held = nullptr;
    if (record.TextDraw != nullptr) {
      XftDrawDestroy(record.TextDraw);
      record.TextDraw = nullptr;
    }
    for (auto& control : record.Controls) {
      if (control->Icon != None) XFreeCursor(display, control->Icon);
      control->Icon = None;
      control->Font.reset();
    }
    if (record.Persistent != None) {
      XFreePixmap(display, record.Persistent);
      record.Persistent = None;
    }
    for (auto& timer : timers) {
      if (timer->Owner == record.Id) timer->Enabled = false;
    }
  }

  void Destroy(WindowRecord& record) {
    if (!record.Alive) return;
    Forget(record);
    XDestroyWindow(display, record.Id);
    XFlush(display);
  }

  void RequestClose(WindowRecord& record) {
    bool cancel = false;
    if (record.Events.CloseRequest) record.Events.CloseRequest(cancel);
    if (!cancel) Destroy(record);
  }

  // --- Events ---

  void Dispatch(XEvent& event) {
    WindowRecord* record = Live(event.xany.window);
    switch (event.type) {
      case Expose: {
        const PixelBox area{event.xexpose.x, event.xexpose.y,
                            event.xexpose.x + event.xexpose.width,
                            event.xexpose.y + event.xexpose.height};
        if (record != nullptr) {
          Paint(*record, area);
        } else if (const auto [form, control] = FindControlWindow(event.xexpose.window);
                   control != nullptr) {
          PaintBox(*form, *control, event.xexpose.window, area);
        }
        break;
      }
      case PropertyNotify:
        if (record != nullptr && event.xproperty.atom == netFrameExtents) ReadFrameExtents(*record);
        break;
      case ConfigureNotify: {
        record = Live(event.xconfigure.window);
        if (record == nullptr) break;
        const auto width = static_cast<unsigned>(event.xconfigure.width);
        const auto height = static_cast<unsigned>(event.xconfigure.height);
        // Sizes the program asked for itself were reported when it asked.
        if (width == record->XWidth && height == record->XHeight) break;
        record->XWidth = width;
        record->XHeight = height;
        record->InnerWidth = static_cast<std::int32_t>(width);
        record->InnerHeight = static_cast<std::int32_t>(height);
        if (record->Events.Resize) record->Events.Resize();
        break;
      }
      case DestroyNotify:
        // Destroyed by someone else: with its host, or by a window manager.
        record = Live(event.xdestroywindow.window);
        if (record != nullptr) Forget(*record);
        break;
      case MotionNotify:
        if (record != nullptr && record->Held != nullptr) {
          // A held control shows pressed only while the pointer is over it.
          SetPressed(*record, *record->Held, record->Held->Contains(event.xmotion.x, event.xmotion.y));
        }
        if (record != nullptr && record->Events.MouseMove) {
          record->Events.MouseMove(ButtonBits(event.xmotion.state), ShiftBits(event.xmotion.state),
                                   static_cast<float>(event.xmotion.x),
                                   static_cast<float>(event.xmotion.y));
        }
        break;
      case EnterNotify:
        // A window that appears under the pointer, or that the pointer
        // enters, hears of the pointer's place as of a move.
        if (record != nullptr && record->Events.MouseMove && event.xcrossing.mode == NotifyNormal) {
          record->Events.MouseMove(
              ButtonBits(event.xcrossing.state), ShiftBits(event.xcrossing.state),
              static_cast<float>(event.xcrossing.x), static_cast<float>(event.xcrossing.y));
        }
        break;
      case ButtonPress: {
        if (record == nullptr) break;
        // The primary button on a label or button is the control's, not
        // the form's.
        if (event.xbutton.button == Button1) {
          if (ControlRecord* control = ClickableAt(*record, event.xbutton.x, event.xbutton.y)) {
            record->Held = control;
            SetPressed(*record, *control, true);
            break;
          }
        }
        if (!record->Events.MouseDown) break;
        // Wheel and side buttons are no mouse buttons to the program.
        std::int16_t button = 0;
        if (event.xbutton.button == Button1) button = 1;
        if (event.xbutton.button == Button3) button = 2;
        if (event.xbutton.button == Button2) button = 4;
        if (button == 0) break;
        record->Events.MouseDown(button, ShiftBits(event.xbutton.state),
                                 static_cast<float>(event.xbutton.x),
                                 static_cast<float>(event.xbutton.y));
        break;
      }
      case ButtonRelease: {
        if (record == nullptr || event.xbutton.button != Button1 || record->Held == nullptr) break;
        ControlRecord& control = *record->Held;
        record->Held = nullptr;
        SetPressed(*record, control, false);
        XFlush(display);
        if (!control.Contains(event.xbutton.x, event.xbutton.y)) break;
        const auto handler = record->Events.Click.find(control.Name);
        if (handler != record->Events.Click.end() && handler->second) {
          const std::function<void()> click = handler->second;
          click();
        }
        break;
      }
      case ClientMessage:
        if (record != nullptr && event.xclient.message_type == wmProtocols &&
            static_cast<Atom>(event.xclient.data.l[0]) == wmDeleteWindow) {
          RequestClose(*record);
        }
        break;
      default:
        break;
    }
  }

  void RunDueTimers() {
    for (std::size_t i = 0; i < timers.size(); ++i) {
      TimerRecord* timer = timers[i].get();
      if (!timer->Alive || !timer->Enabled || timer->Running || !timer->Tick) continue;
      const auto now = Clock::now();
      if (now < timer->Due) continue;
      if (Live(timer->Owner) == nullptr) continue;
      timer->Running = true;
      timer->Due = now + std::max<Clock::duration>(std::chrono::milliseconds(timer->Interval),
                                                   kShortestTickGap);
      struct RunningFlag {
        TimerRecord& Timer;
        ~RunningFlag() { Timer.Running = false; }
      } running{*timer};
      timer->Tick();
    }
  }

  // Runs every event that is already there, then the posted close requests
  // and the ticks that are due.  Never blocks.
  void DispatchPending() {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      Dispatch(event);
    }
    while (!postedCloses.empty()) {
      const ::Window id = postedCloses.front();
      postedCloses.pop_front();
      if (WindowRecord* record = Live(id)) RequestClose(*record);
    }
    RunDueTimers();
  }

  // Milliseconds until the next tick is due, or -1 (wait for events only).
  [[nodiscard]] int MillisecondsToNextTick() const {
    std::optional<Clock::time_point> next;
    for (const auto& timer : timers) {
      if (!timer->Alive || !timer->Enabled || timer->Running) continue;
      if (!next || timer->Due < *next) next = timer->Due;
    }
    if (!next) return -1;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - Clock::now()).count();
    return static_cast<int>(std::clamp<std::int64_t>(wait, 0, 60'000));
  }

  // Blocks until an event comes or a tick is due, then runs what is pending.
  void WaitAndDispatch() {
    int timeout = MillisecondsToNextTick();
    if (!postedCloses.empty() || XEventsQueued(display, QueuedAlready) > 0) timeout = 0;
    XFlush(display);
    pollfd watched{ConnectionNumber(display), POLLIN, 0};
    if (poll(&watched, 1, timeout) < 0 && errno != EINTR) _exit(0);
    // A closed connection makes the read inside fail, which ends the
    // program through the lost-connection handler.
    DispatchPending();
  }

  // Waits for the display's next refresh, handling every event as it comes
  // and every tick as it falls due, then runs what is still pending.  The
  // refreshes come at the screen's rate as RandR reports it, or 60 per
  // second, from the first wait on.
  void WaitForNextFrame() {
    const auto now = [] {
      return std::chrono::duration_cast<std::chrono::nanoseconds>(
                 Clock::now().time_since_epoch())
          .count();
    };
    if (!framePacer) framePacer.emplace(DisplayRefreshRate(display, root), now());
    const std::int64_t deadline = framePacer->NextFrameAt(now());
    for (;;) {
      DispatchPending();
      const std::int64_t left = deadline - now();
      if (left <= 0) break;
      int timeout = static_cast<int>((left + 999'999) / 1'000'000);
      const int tick = MillisecondsToNextTick();
      if (tick >= 0) timeout = std::min(timeout, tick);
      if (!postedCloses.empty() || XEventsQueued(display, QueuedAlready) > 0) timeout = 0;
      XFlush(display);
      pollfd watched{ConnectionNumber(display), POLLIN, 0};
      if (poll(&watched, 1, timeout) < 0 && errno != EINTR) _exit(0);
    }
    DispatchPending();
  }

  std::optional<FramePacer> framePacer;

  // --- Queries ---

  [[nodiscard]] std::optional<std::string> TitleOf(::Window id) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, id, netWmName, 0, 1024, False, utf8String, &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr) {
      std::optional<std::string> title;
      if (type == utf8String && format == 8) {
        title = std::string(reinterpret_cast<const char*>(data), count);
      }
      XFree(data);
      if (title) return title;
    }
    XTextProperty property{};
    if (XGetWMName(display, id, &property) == 0 || property.value == nullptr) return std::nullopt;
    std::optional<std::string> title;
    char** list = nullptr;
    int listCount = 0;
    if (Xutf8TextPropertyToTextList(display, &property, &list, &listCount) >= Success &&
        list != nullptr) {
      if (listCount > 0 && list[0] != nullptr) title = std::string(list[0]);
      XFreeStringList(list);
    }
    XFree(property.value);
    return title;
  }

  [[nodiscard]] std::vector<::Window> ChildrenOf(::Window id) {
    ::Window rootReturn = None;
    ::Window parentReturn = None;
    ::Window* children = nullptr;
    unsigned count = 0;
    std::vector<::Window> result;
    if (XQueryTree(display, id, &rootReturn, &parentReturn, &children, &count) != 0 &&
        children != nullptr) {
      result.assign(children, children + count);
      XFree(children);
    }
    return result;
  }
};

// --- Windows and timers ---

namespace {

using Connection = X11Desktop::Connection;

// A picture box of a form: its inner window shows the picture, bottom-up
// rows the right way up, as a form shows its own.
class X11PictureBox final : public PictureBox {
 public:
  X11PictureBox(Connection& x, ::Window form, Connection::ControlRecord& box)
      : x_(x), form_(form), box_(box) {}

  float ScaleWidth() const noexcept override { return static_cast<float>(box_.InnerWidth); }
  float ScaleHeight() const noexcept override { return static_cast<float>(box_.InnerHeight); }
  void SetPicture(std::unique_ptr<Picture> picture) override {
    if (x_.Live(form_) == nullptr || picture == nullptr) return;
    box_.CurrentPicture = std::move(picture);
    // From now on the picture covers the box: no background flashes first.
    XSetWindowBackgroundPixmap(x_.display, box_.Inner, None);
  }
  Picture* CurrentPicture() noexcept override { return box_.CurrentPicture.get(); }
  void Refresh() override {
    auto* record = x_.Live(form_);
    if (record == nullptr || !record->Visible) return;
    x_.PaintBox(*record, box_, box_.Inner, {0, 0, box_.InnerWidth, box_.InnerHeight});
    // The server has read the block before the program paints on.
    XSync(x_.display, False);
  }

 private:
  Connection& x_;
  ::Window form_;
  Connection::ControlRecord& box_;  // owned by the form's record, which outlives this
};

class X11Window final : public Window {
 public:
  X11Window(Connection& x, ::Window id) : x_(x), id_(id) {
    if (auto* record = x_.Find(id_)) {
      for (auto& control : record->Controls) {
        if (control->Type == Connection::ControlRecord::Kind::PictureBox) {
          boxes_.push_back(std::make_unique<X11PictureBox>(x_, id_, *control));
        }
      }
    }
  }
  ~X11Window() override {
    if (auto* record = x_.Live(id_)) x_.Destroy(*record);
    if (auto* record = x_.Find(id_)) {
      record->CurrentPicture.reset();
      for (auto& control : record->Controls) control->CurrentPicture.reset();
    }
  }
  X11Window(const X11Window&) = delete;
  X11Window& operator=(const X11Window&) = delete;

  WindowHandle Handle() const noexcept override { return ToHandle(id_); }

  void SetSize(std::int32_t width, std::int32_t height) override {
    if (auto* record = x_.Live(id_)) {
      x_.SetInnerSize(*record, TwipsToPixels(width, x_.twipsPerPixel),
                      TwipsToPixels(height, x_.twipsPerPixel));
    }
  }
  void MoveTo(std::int32_t left, std::int32_t top) override {
    auto* record = x_.Live(id_);
    if (record == nullptr) return;
    record->Left = left;
    record->Top = top;
    const auto place = [this](std::int32_t twips) {
      return std::clamp(TwipsToPixels(twips, x_.twipsPerPixel), -kLargestSide, kLargestSide);
    };
    XMoveWindow(x_.display, id_, place(left), place(top));
  }
  // The outer size: the inner one and whatever frame a window manager has
  // put around it.
  std::int32_t Width() const noexcept override {
    const auto* record = x_.Find(id_);
    return record ? PixelsToTwips(record->InnerWidth + record->Frame.Left + record->Frame.Right,
                                  x_.twipsPerPixel)
                  : 0;
  }
  std::int32_t Height() const noexcept override {
    const auto* record = x_.Find(id_);
    return record ? PixelsToTwips(record->InnerHeight + record->Frame.Top + record->Frame.Bottom,
                                  x_.twipsPerPixel)
                  : 0;
  }
  std::int32_t Left() const noexcept override {
    const auto* record = x_.Find(id_);
    return record ? record->Left : 0;
  }
  std::int32_t Top() const noexcept override {
    const auto* record = x_.Find(id_);
    return record ? record->Top : 0;
  }
  void SetWindowState(WindowState state) override {
    auto* record = x_.Live(id_);
    if (record == nullptr) return;
    record->State = state;
    if (state == WindowState::Minimised && record->Visible) {
      XIconifyWindow(x_.display, id_, x_.screen);
    }
  }
  float ScaleWidth() const noexcept override {
    const auto* record = x_.Find(id_);
    return record ? static_cast<float>(record->InnerWidth) : 0.0f;
  }
  float ScaleHeight() const noexcept override {
    const auto* record = x_.Find(id_);
    return record ? static_cast<float>(record->InnerHeight) : 0.0f;
  }

  void Show() override {
    auto* record = x_.Live(id_);
    if (record == nullptr) return;
    record->Visible = true;
    XMapRaised(x_.display, id_);
    XFlush(x_.display);
    if (record->ShownOnce) return;
    record->ShownOnce = true;
    if (record->Events.Resize) record->Events.Resize();
  }
  void ShowModal() override {
    Show();
    for (;;) {
      const auto* record = x_.Live(id_);
      if (record == nullptr || !record->Visible) return;
      x_.WaitAndDispatch();
    }
  }
  void Hide() override {
    auto* record = x_.Live(id_);
    if (record == nullptr) return;
    record->Visible = false;
    XWithdrawWindow(x_.display, id_, x_.screen);
    XFlush(x_.display);
  }
  void Unload() override {
    if (auto* record = x_.Live(id_)) x_.Destroy(*record);
  }

  void SetPicture(std::unique_ptr<Picture> picture) override {
    auto* record = x_.Live(id_);
    if (record == nullptr || picture == nullptr) return;
    record->CurrentPicture = std::move(picture);
  }
  Picture* CurrentPicture() noexcept override {
    auto* record = x_.Find(id_);
    return record ? record->CurrentPicture.get() : nullptr;
  }
  void Refresh() override {
    auto* record = x_.Live(id_);
    if (record == nullptr || !record->Visible) return;
    x_.PaintAll(*record);
    // The server has read the block before the engine paints on.
    XSync(x_.display, False);
  }
  void BitBlt(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
              std::int32_t sourceX, std::int32_t sourceY) override {
    auto* record = x_.Live(id_);
    if (record == nullptr || !record->Visible || width <= 0 || height <= 0) return;
    const auto coordinate = [](std::int32_t v) {
      return std::clamp(v, -kLargestSide, kLargestSide);
    };
    XCopyArea(x_.display, id_, id_, x_.gc, coordinate(sourceX), coordinate(sourceY), XSide(width),
              XSide(height), coordinate(x), coordinate(y));
  }
  void PlaceImage(std::size_t index, float left, float top, float width, float height) override {
    auto* record = x_.Live(id_);
    if (record == nullptr || index >= record->Images.size()) return;
    ImagePlacement& placement = record->Images[index];
    placement.Left = left;
    placement.Top = top;
    placement.Width = width;
    placement.Height = height;
    x_.PaintAll(*record);
    XFlush(x_.display);
  }
  void DrawLine(std::int32_t x1, std::int32_t x2, std::int32_t y, Colour colour) override {
    auto* record = x_.Live(id_);
    if (record == nullptr) return;
    if (record->Persistent == None || record->PersistentWidth != record->XWidth ||
        record->PersistentHeight != record->XHeight) {
      if (record->Persistent != None) XFreePixmap(x_.display, record->Persistent);
      record->Persistent = XCreatePixmap(x_.display, id_, record->XWidth, record->XHeight,
                                         static_cast<unsigned>(x_.depth));
      record->PersistentWidth = record->XWidth;
      record->PersistentHeight = record->XHeight;
      XSetForeground(x_.display, x_.gc, record->Background);
      XFillRectangle(x_.display, record->Persistent, x_.gc, 0, 0, record->XWidth, record->XHeight);
    }
    const auto coordinate = [](std::int32_t v) {
      return std::clamp(v, -kLargestSide, kLargestSide);
    };
    XSetForeground(x_.display, x_.gc, x_.Pixel(colour));
    XDrawLine(x_.display, record->Persistent, x_.gc, coordinate(x1), coordinate(y), coordinate(x2),
              coordinate(y));
    if (record->Visible) {
      // The row as it shows: the image, with the labels and buttons over it.
      const std::int32_t left = std::min(coordinate(x1), coordinate(x2));
      const std::int32_t right = std::max(coordinate(x1), coordinate(x2)) + 1;
      x_.Paint(*record, {left, coordinate(y), right, coordinate(y) + 1});
    }
  }
  PictureBox* FindPictureBox(std::string_view name) noexcept override {
    const auto* record = x_.Find(id_);
    if (record == nullptr) return nullptr;
    std::size_t index = 0;
    for (const auto& control : record->Controls) {
      if (control->Type != Connection::ControlRecord::Kind::PictureBox) continue;
      if (control->Name == name) return boxes_[index].get();
      ++index;
    }
    return nullptr;
  }
  bool SetControlMouseIcon(std::string_view control,
                           std::span<const std::uint8_t> cursorFile) override {
    auto* record = x_.Live(id_);
    if (record == nullptr) return false;
    for (auto& found : record->Controls) {
      if (found->Name != control) continue;
      const auto image = ReadIconFile(cursorFile);
      if (!image) return false;
      const Cursor cursor = CreateIconCursor(x_.display, x_.root, *image);
      if (cursor == None) return false;
      if (found->Icon != None) XFreeCursor(x_.display, found->Icon);
      found->Icon = cursor;
      x_.ApplyCursor(*record);
      XFlush(x_.display);
      return true;
    }
    return false;
  }

  bool SetTopmost() override {
    auto* record = x_.Live(id_);
    if (record == nullptr) return false;
    if (record->Managed) {
      XEvent event{};
      event.xclient.type = ClientMessage;
      event.xclient.window = id_;
      event.xclient.message_type = x_.netWmState;
      event.xclient.format = 32;
      event.xclient.data.l[0] = 1;  // add
      event.xclient.data.l[1] = static_cast<long>(x_.netWmStateAbove);
      event.xclient.data.l[3] = 1;  // from an application
      XSendEvent(x_.display, x_.root, False, SubstructureRedirectMask | SubstructureNotifyMask,
                 &event);
    }
    XRaiseWindow(x_.display, id_);
    XFlush(x_.display);
    return true;
  }
  std::unique_ptr<Timer> CreateTimer(std::int32_t intervalMilliseconds,
                                     std::function<void()> tick) override;

 private:
  Connection& x_;
  ::Window id_;
  std::vector<std::unique_ptr<X11PictureBox>> boxes_;
};

class X11Timer final : public Timer {
 public:
  explicit X11Timer(Connection::TimerRecord& record) : record_(record) {}
  ~X11Timer() override {
    record_.Alive = false;
    record_.Enabled = false;
  }
  X11Timer(const X11Timer&) = delete;
  X11Timer& operator=(const X11Timer&) = delete;

  void SetEnabled(bool enabled) override {
    if (enabled && !record_.Enabled) Restart();
    record_.Enabled = enabled;
  }
  bool Enabled() const noexcept override { return record_.Enabled; }
  void SetInterval(std::int32_t milliseconds) override {
    record_.Interval = std::max(milliseconds, 0);
    Restart();
  }

 private:
  void Restart() {
    record_.Due = Clock::now() + std::max<Clock::duration>(
                                     std::chrono::milliseconds(record_.Interval), kShortestTickGap);
  }

  Connection::TimerRecord& record_;
};

std::unique_ptr<Timer> X11Window::CreateTimer(std::int32_t intervalMilliseconds,
                                              std::function<void()> tick) {
  auto record = std::make_unique<Connection::TimerRecord>();
  record->Owner = id_;
  record->Interval = std::max(intervalMilliseconds, 0);
  record->Tick = std::move(tick);
  Connection::TimerRecord& kept = *record;
  x_.timers.push_back(std::move(record));
  return std::make_unique<X11Timer>(kept);
}

// Whether the server runs on this machine, where it can map our segments.
[[nodiscard]] bool LocalConnection(Display* display) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (getsockname(ConnectionNumber(display), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return false;
  }
  return address.ss_family == AF_UNIX;
}

[[nodiscard]] std::int32_t TwipsPerPixelOf(Display* display) {
  constexpr std::int32_t kDefault = 15;  // 96 dots per inch
  const char* resources = XResourceManagerString(display);
  if (resources == nullptr) return kDefault;
  XrmDatabase database = XrmGetStringDatabase(resources);
  if (database == nullptr) return kDefault;
  std::int32_t twips = kDefault;
  char* type = nullptr;
  XrmValue value{};
  if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) != 0 && value.addr != nullptr) {
    const std::string text(value.addr, value.size > 0 ? value.size - 1 : 0);
    char* end = nullptr;
    const double dpi = std::strtod(text.c_str(), &end);
    // A resolution from 1 to 1440 dots per inch gives 1 to 1440 twips.
    if (end != text.c_str() && std::isfinite(dpi) && dpi >= 1.0 && dpi <= 1440.0) {
      twips = std::max(1, static_cast<std::int32_t>(std::nearbyint(1440.0 / dpi)));
    }
  }
  XrmDestroyDatabase(database);
  return twips;
}

}  // namespace

// --- The desktop ---

std::unique_ptr<X11Desktop> X11Desktop::Open(std::string argumentText,
                                             const std::string& displayName) {
  XSetErrorHandler(IgnoreProtocolError);
  XSetIOErrorHandler(EndOnLostConnection);
  XrmInitialize();
  Display* display = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
  if (display == nullptr) return nullptr;
  // A program the desktop starts (a browser) must not inherit the connection.
  fcntl(ConnectionNumber(display), F_SETFD, FD_CLOEXEC);

  auto x = std::make_unique<Connection>();
  x->display = display;
  x->screen = DefaultScreen(display);
  x->root = RootWindow(display, x->screen);
  x->visual = DefaultVisual(display, x->screen);
  x->depth = DefaultDepth(display, x->screen);
  x->gc = DefaultGC(display, x->screen);
  // Block copies whose source is hidden send no exposure events: the smear
  // would otherwise flood the queue with thousands of them.
  XSetGraphicsExposures(display, x->gc, False);
  x->twipsPerPixel = TwipsPerPixelOf(display);

  x->picturesShowable = x->depth == 24 && x->visual->c_class == TrueColor &&
                        x->visual->red_mask == 0xFF0000 && x->visual->green_mask == 0x00FF00 &&
                        x->visual->blue_mask == 0x0000FF;
  int formatCount = 0;
  if (XPixmapFormatValues* formats = XListPixmapFormats(display, &formatCount)) {
    bool thirtyTwo = false;
    for (int i = 0; i < formatCount; ++i) {
      if (formats[i].depth == 24 && formats[i].bits_per_pixel == 32) thirtyTwo = true;
    }
    XFree(formats);
    x->picturesShowable = x->picturesShowable && thirtyTwo;
  }
  x->sharedMemory = XShmQueryExtension(display) != 0 && LocalConnection(display);

  x->utf8String = XInternAtom(display, "UTF8_STRING", False);
  x->netWmName = XInternAtom(display, "_NET_WM_NAME", False);
  x->netWmState = XInternAtom(display, "_NET_WM_STATE", False);
  x->netWmStateAbove = XInternAtom(display, "_NET_WM_STATE_ABOVE", False);
  x->netWmStateSkipTaskbar = XInternAtom(display, "_NET_WM_STATE_SKIP_TASKBAR", False);
  x->netActiveWindow = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  x->motifWmHints = XInternAtom(display, "_MOTIF_WM_HINTS", False);
  x->wmProtocols = XInternAtom(display, "WM_PROTOCOLS", False);
  x->wmDeleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
  x->netWmIcon = XInternAtom(display, "_NET_WM_ICON", False);
  x->netFrameExtents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);

  const Pixmap empty = XCreatePixmap(display, x->root, 1, 1, 1);
  XColor black{};
  x->invisibleCursor = XCreatePixmapCursor(display, empty, empty, &black, &black, 0, 0);
  XFreePixmap(display, empty);
  x->hourglassCursor = XCreateFontCursor(display, XC_watch);

  return std::unique_ptr<X11Desktop>(new X11Desktop(std::move(argumentText), std::move(x)));
}

X11Desktop::X11Desktop(std::string argumentText, std::unique_ptr<Connection> connection)
    : argumentText_(std::move(argumentText)), x_(std::move(connection)) {}

X11Desktop::~X11Desktop() = default;

std::string X11Desktop::JoinArguments(int argc, char** argv) {
  std::string text;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) text.push_back(' ');
    text.append(argv[i]);
  }
  return text;
}

bool X11Desktop::SharedPictures() const noexcept { return x_->sharedMemory; }

void X11Desktop::RunEventLoop() {
  for (;;) {
    if (!x_->AnyLoaded()) End();
    x_->WaitAndDispatch();
  }
}

void X11Desktop::End() {
  XCloseDisplay(x_->display);
  _exit(0);
}

void X11Desktop::Yield() { x_->DispatchPending(); }

void X11Desktop::WaitForNextFrame() { x_->WaitForNextFrame(); }

void X11Desktop::KeepLoaded(std::unique_ptr<Form> form) {
  if (form) x_->forms.push_back(std::move(form));
}

std::unique_ptr<Window> X11Desktop::CreateForm(const FormDesign& design, FormEvents events) {
  Connection& x = *x_;
  using Control = Connection::ControlRecord;
  auto record = std::make_unique<Connection::WindowRecord>();
  record->Title = design.Title;
  record->Events = std::move(events);
  record->Managed = design.Border;
  record->FixedSize = design.Border && design.FixedSingle;
  record->Background = x.Pixel(design.BackColour.value_or(kSystemWindowColour));
  const auto pixels = [&x](std::int32_t twips) {
    return std::clamp(TwipsToPixels(twips, x.twipsPerPixel), -kLargestSide, kLargestSide);
  };
  // The inner size of the design is there from the start; the first Show
  // raises Resize with it.
  if (design.ClientWidth > 0 && design.ClientHeight > 0) {
    record->InnerWidth = pixels(design.ClientWidth);
    record->InnerHeight = pixels(design.ClientHeight);
    record->XWidth = XSide(record->InnerWidth);
    record->XHeight = XSide(record->InnerHeight);
  }

  XSetWindowAttributes attributes{};
  attributes.override_redirect = design.Border ? False : True;
  attributes.background_pixmap = None;  // the form paints its own background
  attributes.border_pixel = 0;
  attributes.event_mask = kFormEvents;
  const ::Window id = XCreateWindow(x.display, x.root, 0, 0, record->XWidth, record->XHeight, 0,
                                    CopyFromParent, InputOutput, CopyFromParent,
                                    CWOverrideRedirect | CWBackPixmap | CWBorderPixel | CWEventMask,
                                    &attributes);
  if (id == None) return nullptr;
  record->Id = id;

  x.SetTitle(id, design.Title);
  XClassHint classHint{};
  std::string className = "lumivane";
  std::string classClass = "Lumivane";
  classHint.res_name = className.data();
  classHint.res_class = classClass.data();
  XSetClassHint(x.display, id, &classHint);
  if (design.Border) {
    Atom protocols[1] = {x.wmDeleteWindow};
    XSetWMProtocols(x.display, id, protocols, 1);
    if (!design.ShowInTaskbar) {
      XChangeProperty(x.display, id, x.netWmState, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&x.netWmStateSkipTaskbar), 1);
    }
    if (record->FixedSize) {
      x.SetFixedSizeHints(*record);
      // A title bar with the close box only: the window can be moved and
      // closed, not resized, minimised or maximised.
      const long hints[5] = {kMotifFunctionsAndDecorations, kMotifMoveAndClose,
                             kMotifBorderTitleAndMenu, 0, 0};
      XChangeProperty(x.display, id, x.motifWmHints, x.motifWmHints, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(hints), 5);
    }
  } else {
    // No decorations either, should a window manager ever take it on.
    const long hints[5] = {2, 0, 0, 0, 0};
    XChangeProperty(x.display, id, x.motifWmHints, x.motifWmHints, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(hints), 5);
  }
  if (!design.Icon.empty()) {
    if (const auto icon = ReadIconFile(design.Icon)) {
      const std::vector<unsigned long> value = NetWmIcon(*icon);
      XChangeProperty(x.display, id, x.netWmIcon, XA_CARDINAL, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(value.data()),
                      static_cast<int>(value.size()));
    }
  }

  for (const PictureBoxDesign& box : design.PictureBoxes) {
    auto control = std::make_unique<Control>();
    control->Type = Control::Kind::PictureBox;
    control->Name = box.Name;
    control->Left = pixels(box.Left);
    control->Top = pixels(box.Top);
    control->Width = static_cast<std::int32_t>(XSide(pixels(box.Width)));
    control->Height = static_cast<std::int32_t>(XSide(pixels(box.Height)));
    control->MousePointer = box.MousePointer;
    const std::int32_t border = box.Border ? kBoxBorder : 0;
    control->InnerWidth = std::max(control->Width - 2 * border, 0);
    control->InnerHeight = std::max(control->Height - 2 * border, 0);
    // Pointer events on the box go on to the form, in the form's pixels.
    XSetWindowAttributes outer{};
    outer.background_pixel = x.Pixel(box.BackColour);
    outer.event_mask = ExposureMask;
    control->Input = XCreateWindow(x.display, id, control->Left, control->Top,
                                   XSide(control->Width), XSide(control->Height), 0, CopyFromParent,
                                   InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &outer);
    XSetWindowAttributes inner{};
    inner.background_pixel = x.Pixel(box.BackColour);
    inner.event_mask = ExposureMask;
    control->Inner = XCreateWindow(x.display, control->Input, border, border,
                                   XSide(control->InnerWidth), XSide(control->InnerHeight), 0,
                                   CopyFromParent, InputOutput, CopyFromParent,
                                   CWBackPixel | CWEventMask, &inner);
    if (control->InnerWidth > 0 && control->InnerHeight > 0) {
      XMapWindow(x.display, control->Inner);
    }
    record->Controls.push_back(std::move(control));
  }

  if (!design.Labels.empty() || !design.Buttons.empty()) {
    record->TextDraw = XftDrawCreate(x.display, id, x.visual, DefaultColormap(x.display, x.screen));
  }
  // Labels and buttons are drawn on the form; each has an input-only
  // window for its pointer, which passes the mouse on to the form.
  const auto addInput = [&x, id](Control& control) {
    XSetWindowAttributes none{};
    control.Input = XCreateWindow(x.display, id, control.Left, control.Top, XSide(control.Width),
                                  XSide(control.Height), 0, 0, InputOnly, CopyFromParent, 0, &none);
  };
  // What labels and buttons share: name, place, pointer, caption and font.
  const auto captioned = [&](const auto& control, Control::Kind kind) {
    auto made = std::make_unique<Control>();
    made->Type = kind;
    made->Name = control.Name;
    made->Left = pixels(control.Left);
    made->Top = pixels(control.Top);
    made->Width = pixels(control.Width);
    made->Height = pixels(control.Height);
    made->MousePointer = control.MousePointer;
    made->Caption = control.Caption;
    made->Font = TextFont::Open(x.display, x.screen, control.Font, x.twipsPerPixel);
    return made;
  };
  for (const LabelDesign& label : design.Labels) {
    auto control = captioned(label, Control::Kind::Label);
    control->ForeColour = label.ForeColour;
    if (label.AutoSize && control->Font) {
      const TextExtent extent = control->Font->Measure(label.Caption);
      control->Width = extent.Width;
      control->Height = extent.Height;
    }
    addInput(*control);
    record->Controls.push_back(std::move(control));
  }
  for (const ButtonDesign& button : design.Buttons) {
    auto control = captioned(button, Control::Kind::Button);
    control->Face = x.Pixel(button.BackColour);
    addInput(*control);
    record->Controls.push_back(std::move(control));
  }
  XMapSubwindows(x.display, id);

  for (const ImageDesign& image : design.Images) {
    ImagePlacement placement;
    placement.Image = DecodeJpeg(image.Jpeg);
    const auto pixels = [&](std::int32_t twips) {
      return static_cast<float>(static_cast<double>(twips) / x.twipsPerPixel);
    };
    placement.Left = pixels(image.Left);
    placement.Top = pixels(image.Top);
    placement.Width = pixels(image.Width);
    placement.Height = pixels(image.Height);
    record->Images.push_back(std::move(placement));
  }

  x.ApplyCursor(*record);
  x.windows.push_back(std::move(record));
  XFlush(x.display);
  return std::make_unique<X11Window>(x, id);
}

std::unique_ptr<Picture> X11Desktop::CreateSurfacePicture(std::int32_t width, std::int32_t height) {
  return X11Picture::Create(x_->display, x_->visual, width, height, x_->sharedMemory);
}

std::int32_t X11Desktop::ScreenWidth() const noexcept {
  return PixelsToTwips(DisplayWidth(x_->display, x_->screen), x_->twipsPerPixel);
}

std::int32_t X11Desktop::ScreenHeight() const noexcept {
  return PixelsToTwips(DisplayHeight(x_->display, x_->screen), x_->twipsPerPixel);
}

std::int32_t X11Desktop::TwipsPerPixelX() const noexcept { return x_->twipsPerPixel; }
std::int32_t X11Desktop::TwipsPerPixelY() const noexcept { return x_->twipsPerPixel; }

void X11Desktop::SetScreenMousePointer(std::int16_t pointer) {
  x_->screenPointer = pointer;
  x_->ApplyCursors();
}

void X11Desktop::Randomize() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  const double seconds = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
                         static_cast<double>(now.tv_nsec) * 1e-9;
  x_->generator.Seed(seconds);
}

float X11Desktop::Rnd() { return x_->generator.NextSingle(); }

WindowHandle X11Desktop::FindWindowByTitle(std::string_view title) {
  Connection& x = *x_;
  for (const ::Window top : x.ChildrenOf(x.root)) {
    if (const auto name = x.TitleOf(top)) {
      if (*name == title) return ToHandle(top);
      continue;
    }
    // An untitled top-level window may be a window manager's frame around
    // the client window that carries the title.
    for (const ::Window client : x.ChildrenOf(top)) {
      const auto name = x.TitleOf(client);
      if (name && *name == title) return ToHandle(client);
    }
  }
  return 0;
}

WindowHandle X11Desktop::ForegroundWindow() {
  Connection& x = *x_;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  ::Window active = None;
  if (XGetWindowProperty(x.display, x.root, x.netActiveWindow, 0, 1, False, XA_WINDOW, &type,
                         &format, &count, &after, &data) == Success &&
      data != nullptr) {
    if (type == XA_WINDOW && format == 32 && count == 1) {
      active = static_cast<::Window>(*reinterpret_cast<const unsigned long*>(data));
    }
    XFree(data);
  }
  if (active != None) return ToHandle(active);
  ::Window focus = None;
  int revert = 0;
  XGetInputFocus(x.display, &focus, &revert);
  if (focus == None || focus == PointerRoot || focus == x.root) return 0;
  return ToHandle(focus);
}

std::int32_t X11Desktop::ShowCursor(bool show) {
  Connection& x = *x_;
  if (show) {
    if (x.cursorCount < std::numeric_limits<std::int32_t>::max()) ++x.cursorCount;
  } else if (x.cursorCount > std::numeric_limits<std::int32_t>::min()) {
    --x.cursorCount;
  }
  x.ApplyCursors();
  return x.cursorCount;
}

std::optional<ScreenRect> X11Desktop::WindowRect(WindowHandle window) {
  Connection& x = *x_;
  const ::Window id = ToXWindow(window);
  if (id == None) return std::nullopt;
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(x.display, id, &attributes) == 0) return std::nullopt;
  int left = 0;
  int top = 0;
  ::Window child = None;
  if (XTranslateCoordinates(x.display, id, x.root, 0, 0, &left, &top, &child) == 0) {
    return std::nullopt;
  }
  const int border = attributes.border_width;
  // A window of the program's own has the frame a window manager put
  // around it.
  Connection::FrameExtents frame;
  if (const auto* record = x.Live(id)) frame = record->Frame;
  return ScreenRect{left - border - frame.Left, top - border - frame.Top,
                    left + attributes.width + border + frame.Right,
                    top + attributes.height + border + frame.Bottom};
}

bool X11Desktop::MakeChildOf(Window& window, WindowHandle parent) {
  Connection& x = *x_;
  const ::Window id = ToXWindow(window.Handle());
  const ::Window host = ToXWindow(parent);
  if (x.Live(id) == nullptr || host == None) return false;
  XReparentWindow(x.display, id, host, 0, 0);
  XSync(x.display, False);
  ::Window rootReturn = None;
  ::Window parentReturn = None;
  ::Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(x.display, id, &rootReturn, &parentReturn, &children, &count) == 0) return false;
  if (children != nullptr) XFree(children);
  return parentReturn == host;
}

void X11Desktop::PostCloseRequest(Window& window) {
  const ::Window id = ToXWindow(window.Handle());
  if (x_->Live(id) != nullptr) x_->postedCloses.push_back(id);
}

std::optional<ScreenPoint> X11Desktop::CursorPosition() {
  Connection& x = *x_;
  ::Window rootReturn = None;
  ::Window child = None;
  int rootX = 0;
  int rootY = 0;
  int windowX = 0;
  int windowY = 0;
  unsigned state = 0;
  if (XQueryPointer(x.display, x.root, &rootReturn, &child, &rootX, &rootY, &windowX, &windowY,
                    &state) == 0) {
    return std::nullopt;
  }
  return ScreenPoint{rootX, rootY};
}

void X11Desktop::AnimateCaptionZoom(Window& /*window*/, const ZoomRects& rects) {
  AnimateZoomOutline(x_->display, x_->root, rects.From, rects.To);
}

bool X11Desktop::OpenAddress(std::string_view address) {
  const std::string text(address);
  std::string program = "xdg-open";
  char* arguments[] = {program.data(), const_cast<char*>(text.c_str()), nullptr};
  // A go-between starts the opener and ends at once, so the opener is never
  // this program's child: nothing waits on it and nothing is left to reap.
  const pid_t between = fork();
  if (between < 0) return false;
  if (between == 0) {
    pid_t opener = 0;
    const int result = posix_spawnp(&opener, program.c_str(), nullptr, nullptr, arguments, environ);
    _exit(result == 0 ? 0 : 1);
  }
  int status = 0;
  while (waitpid(between, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::unique_ptr<RegistryKey> X11Desktop::OpenCurrentUserKey(std::string_view /*path*/) {
  return nullptr;
}

std::optional<std::int32_t> X11Desktop::ChangeScreenSavePassword(std::string_view /*provider*/,
                                                                 WindowHandle /*owner*/) {
  return std::nullopt;
}

std::optional<std::int32_t> X11Desktop::VerifyScreenSavePassword(WindowHandle /*owner*/) {
  return std::nullopt;
}

}  // namespace lumivane::platform::x11
