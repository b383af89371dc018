// The platform seam: everything the program needs of the window layer and of
// the desktop's services, operation by operation, and nothing more.
//
// The program's windows are forms.  A form class asks the platform for its
// window (CreateForm), keeps it, and receives the window's events through the
// handlers it registers in FormEvents.  Sizes and positions of windows are in
// twips (1/1440 inch); every window uses the pixel as its scale unit, so
// ScaleWidth, ScaleHeight and mouse coordinates are pixels of the inner area.
//
// Conventions:
//   - Failure comes back as a result: 0, false, an empty pointer or an empty
//     std::optional, as the desktop reports it.  No call here throws on
//     failure.
//   - A service the platform lacks is absent: its call answers std::nullopt
//     and does nothing, rather than pretending to have run.
//   - End never returns.  No code of the program may catch what a backend
//     uses to stop the program (the real backends end the process; the fake
//     one unwinds to its own run loop).
//   - One thread.  Yield runs every pending event's handler to completion; a
//     timer never delivers a tick while its previous tick is still being
//     handled, yields included.
//   - Randomness and the time of day come through the platform, so that a
//     test can script every draw.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane::platform {

// A window number as the desktop's services know it (hWnd): 32-bit signed,
// 0 for none.
using WindowHandle = std::int32_t;

// A rectangle in screen pixels, edges exclusive on the right and bottom.
struct ScreenRect {
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Right = 0;
  std::int32_t Bottom = 0;
};

struct ScreenPoint {
  std::int32_t X = 0;
  std::int32_t Y = 0;
};

// Colours are red * 65536 + green * 256 + blue.
using Colour = std::uint32_t;

// Mouse pointers of a control: the default arrow, or the control's own mouse
// icon (SetControlMouseIcon); a control with kPointerCustom and no icon yet
// shows the arrow.
inline constexpr std::int16_t kPointerDefault = 0;
inline constexpr std::int16_t kPointerCustom = 99;

// Where a control stands on its form at design time: its top-left corner in
// the form's inner area and its size, all in twips.
struct TwipsRect {
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
};

// A picture box placed on a form at design time.  With Border it has a
// single 3-D border inside its design rectangle; its inner area (ScaleWidth,
// ScaleHeight) is what the border leaves.
struct PictureBoxDesign {
  std::string Name;
  TwipsRect Bounds;
  Colour BackColour = 0;
  bool Border = true;
  // Repaints come from the box's picture and persistent image, never from
  // the program.
  bool AutoRedraw = false;
  std::int16_t TabIndex = 0;
  std::int16_t MousePointer = kPointerDefault;
};

// The font of a captioned control.  The backend takes the desktop's nearest
// font for Name and Charset; text is never drawn as boxes where a font with
// the glyphs exists.
struct FontDesign {
  std::string Name;           // UTF-8
  float Size = 9.0f;          // points
  std::int16_t Weight = 400;  // 400 normal, 700 bold
  bool Underline = false;
  std::uint8_t Charset = 0;  // the desktop's character-set number; 128 is Japanese
};

// A label placed on a form at design time.  Its caption is drawn in
// ForeColour in its font; with TransparentBackground the form's image shows
// around the glyphs.  With AutoSize the label takes the size of its text
// from its design top-left corner.  A press and release of the primary
// button over it raises its Click.
struct LabelDesign {
  std::string Name;
  std::int16_t Index = -1;  // its element number in a control array of that name; -1: none
  TwipsRect Bounds;
  std::string Caption;  // UTF-8
  Colour ForeColour = 0;
  bool TransparentBackground = false;
  bool AutoSize = false;
  FontDesign Font;
  std::int16_t TabIndex = 0;
  std::int16_t MousePointer = kPointerDefault;
};

// A push button in the graphical style, placed on a form at design time: its
// face is filled with BackColour and carries the caption, centred, in its
// font.  While the primary button is held down over it the face shows
// pressed in; releasing the button over it raises its Click.  It is neither
// the form's default nor its cancel button.
struct ButtonDesign {
  std::string Name;
  TwipsRect Bounds;
  std::string Caption;  // UTF-8
  Colour BackColour = 0x00C0C0C0;
  FontDesign Font;
  std::int16_t TabIndex = 0;
  std::int16_t MousePointer = kPointerDefault;
};

// An image control placed on a form at design time: a windowless holder that
// shows a JPEG picture at the picture's own size from the control's top-left
// corner, clipped to the control and never stretched.  Outside the picture
// the form's background shows.
struct ImageDesign {
  std::string Name;
  TwipsRect Bounds;
  std::span<const std::uint8_t> Jpeg;  // the picture's file bytes; must outlive the window
};

// The design properties of a form: what the window has from its creation on.
struct FormDesign {
  std::string Title;   // UTF-8; also what FindWindowByTitle matches
  bool Border = true;  // false: no border, title bar or control box
  // With Border: a fixed frame that the user cannot resize, and a title bar
  // with the close box only (no minimise or maximise box).
  bool FixedSingle = false;
  // The inner size the window is made with, in twips (pixels at the screen's
  // twips per pixel); 0 leaves it to the desktop.
  std::int32_t ClientWidth = 0;
  std::int32_t ClientHeight = 0;
  bool ShowInTaskbar = true;
  bool KeyPreview = false;
  // Redraw from a memory copy.  Off: the window keeps no drawing of its own
  // and its device context draws straight onto the screen.
  bool AutoRedraw = false;
  std::optional<Colour> BackColour;  // empty: the system's window colour
  std::optional<Colour> ForeColour;  // of lines and text drawn on the form itself
  // The window's icon: the bytes of an .ico file; empty: the desktop's own.
  // Must outlive the window.
  std::span<const std::uint8_t> Icon;
  std::vector<PictureBoxDesign> PictureBoxes;
  std::vector<ImageDesign> Images;
  std::vector<LabelDesign> Labels;
  std::vector<ButtonDesign> Buttons;
};

// The handlers a form gives its window.  Each one that is empty is not
// raised.  Mouse coordinates are pixels of the inner area from its top-left
// corner; button and shift are the desktop's bit masks.
struct FormEvents {
  std::function<void()> Resize;
  std::function<void(std::int16_t button, std::int16_t shift, float x, float y)> MouseDown;
  std::function<void(std::int16_t button, std::int16_t shift, float x, float y)> MouseMove;
  // A request to close the window; setting cancel to true keeps it.  A
  // borderless form without this handler refuses every close request: only
  // Unload takes its window away.
  std::function<void(bool& cancel)> CloseRequest;
  // The click handlers of the form's labels and buttons, by control name.
  std::map<std::string, std::function<void()>, std::less<>> Click;
};

// A picture made of a 32-bit bottom-up pixel block: Width x Height values,
// row 0 the bottom row, rows without gaps, each value red * 65536 +
// green * 256 + blue.  The picture owns the memory; whoever paints it only
// borrows the span, and the window that shows the picture repaints straight
// from it.
class Picture {
 public:
  virtual ~Picture() = default;
  [[nodiscard]] virtual std::span<std::uint32_t> Bits() noexcept = 0;
  [[nodiscard]] virtual std::int32_t Width() const noexcept = 0;
  [[nodiscard]] virtual std::int32_t Height() const noexcept = 0;
  // Where the background of a surface bound to the picture is best kept:
  // blocks like the picture's own (large pages, where the desktop maps its
  // pictures in them); none for the free store.
  struct BlockSource {
    // A block of at least `bytes` bytes aligned for any scalar, or null.
    void* (*Allocate)(std::size_t bytes) noexcept;
    // Gives a block back, with the size it was asked for.
    void (*Release)(void* block, std::size_t bytes) noexcept;
  };
  [[nodiscard]] virtual const BlockSource* BackgroundSource() const noexcept { return nullptr; }
};

// A timer control.  While enabled it calls its tick handler about every
// Interval milliseconds, as fast as the desktop delivers ticks, and never
// while the previous tick is still being handled.
class Timer {
 public:
  virtual ~Timer() = default;
  virtual void SetEnabled(bool enabled) = 0;
  [[nodiscard]] virtual bool Enabled() const noexcept = 0;
  virtual void SetInterval(std::int32_t milliseconds) = 0;
};

enum class WindowState : std::int16_t { Normal = 0, Minimised = 1, Maximised = 2 };

// Something that shows a Picture: a form's window or a picture box on it.
class PictureTarget {
 public:
  virtual ~PictureTarget() = default;

  // Inner size in pixels.  Zero or negative where the desktop reports it so.
  [[nodiscard]] virtual float ScaleWidth() const noexcept = 0;
  [[nodiscard]] virtual float ScaleHeight() const noexcept = 0;

  // Makes the picture the target's Picture and shows it from then on; the
  // previous picture is released.  An empty pointer keeps the current one.
  virtual void SetPicture(std::unique_ptr<Picture> picture) = 0;
  // The picture shown, or none.  The target owns it.
  [[nodiscard]] virtual Picture* CurrentPicture() noexcept = 0;
  // Repaints the whole target from its picture at once.
  virtual void Refresh() = 0;
  // Shows the picture where the screen may differ from it: at least the
  // areas given (inner pixels, edges exclusive, row 0 at the top), and all
  // of it when the target itself changed the screen behind the picture's
  // back since its last refresh (a BitBlt, a new picture).  Afterwards the
  // screen shows the picture, as after Refresh.
  virtual void RefreshAreas(std::span<const ScreenRect> areas) = 0;
};

// A picture box of a form's design, owned by the form's window and valid as
// long as the Window object.  Its inner area is the design rectangle less
// the border.  Refresh shows the picture on the screen; a program that
// refreshes once per frame and calls Platform::WaitForNextFrame in between
// has its frames presented in step with the display.
class PictureBox : public PictureTarget {};

// One form's window.  It exists, hidden, from CreateForm on, until Unload or
// until the object goes.  Its PictureTarget side is the form's inner area.
class Window : public PictureTarget {
 public:
  // The desktop's number for the window (hWnd); never 0 for a live window.
  [[nodiscard]] virtual WindowHandle Handle() const noexcept = 0;

  // Outer size and position in twips.  A change of the inner size raises
  // Resize before the call returns; so does the first Show.
  virtual void SetSize(std::int32_t width, std::int32_t height) = 0;
  virtual void MoveTo(std::int32_t left, std::int32_t top) = 0;
  [[nodiscard]] virtual std::int32_t Width() const noexcept = 0;
  [[nodiscard]] virtual std::int32_t Height() const noexcept = 0;
  [[nodiscard]] virtual std::int32_t Left() const noexcept = 0;
  [[nodiscard]] virtual std::int32_t Top() const noexcept = 0;
  virtual void SetWindowState(WindowState state) = 0;

  // Shows the window without waiting (modeless).
  virtual void Show() = 0;
  // Shows the window modally, with no owner: returns when it is closed or
  // hidden, running every handler meanwhile.
  virtual void ShowModal() = 0;
  virtual void Hide() = 0;
  // Destroys the window.  No handler of it is raised afterwards; its
  // picture and timers stop.  The form object itself stays valid.
  virtual void Unload() = 0;

  // Copies a block of the pixels the window shows on the screen to another
  // place of the same window (one device context as source and target).
  // Coordinates are window pixels from the top-left corner; whatever falls
  // outside the window is clipped.  The picture is not touched.
  virtual void BitBlt(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                      std::int32_t sourceX, std::int32_t sourceY) = 0;

  // Places the form's image control `index` (in the order of the design) in
  // the window's pixels; the picture inside it keeps its own size.
  virtual void PlaceImage(std::size_t index, float left, float top, float width, float height) = 0;

  // Draws a horizontal line from x1 to x2 (inclusive) on row y into the
  // window's persistent image (pixels).
  virtual void DrawLine(std::int32_t x1, std::int32_t x2, std::int32_t y, Colour colour) = 0;

  // The picture box of the design with that name, or none.
  [[nodiscard]] virtual PictureBox* FindPictureBox(std::string_view name) noexcept = 0;

  // Gives the design's control (label, button or picture box) with that
  // name the mouse icon read from a .cur file; it shows over the control
  // while the control's MousePointer is kPointerCustom and no screen-wide
  // pointer overrides it.  The bytes must outlive the window.  Returns false,
  // changing nothing, when there is no such control or the file cannot be
  // read.
  virtual bool SetControlMouseIcon(std::string_view control,
                                   std::span<const std::uint8_t> cursorFile) = 0;

  // Keeps the window above every window that is not topmost, without moving,
  // sizing or activating it.  Returns false when the desktop refuses.
  virtual bool SetTopmost() = 0;

  // A timer control of this window, disabled, calling tick on each tick.
  [[nodiscard]] virtual std::unique_ptr<Timer> CreateTimer(std::int32_t intervalMilliseconds,
                                                           std::function<void()> tick) = 0;
};

// The anchor of a loaded form: the platform keeps a loaded form alive while
// the program runs, as it keeps the window that the form shows.
class Form {
 public:
  virtual ~Form() = default;
};

// One key of the current user's registry branch, open for reading; closed
// when the object goes.
class RegistryKey {
 public:
  virtual ~RegistryKey() = default;
  // Copies the value's data, of any registry type, into the buffer.  Returns
  // the number of bytes copied; the rest of the buffer is left as it was.
  // Empty when the value is missing or its data does not fit the buffer
  // (nothing is copied then).
  [[nodiscard]] virtual std::optional<std::size_t> QueryValue(std::string_view name,
                                                              std::span<std::uint8_t> buffer) = 0;
};

// Screen-wide mouse pointers: kPointerDefault (0) leaves every window and
// control its own pointer.
inline constexpr std::int16_t kPointerHourglass = 11;

// Caption-zoom animation between two rectangles (opening or closing a
// window).
struct ZoomRects {
  ScreenRect From;
  ScreenRect To;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // --- Program ---

  // The command line after the program's path and the blanks that follow
  // it, otherwise unchanged, as bytes.  Read afresh at each use.
  [[nodiscard]] virtual std::string ArgumentText() const = 0;
  // Ends the program at once: no further code, handler or unload runs.
  [[noreturn]] virtual void End() = 0;
  // Runs the handlers of every pending event to completion, then returns.
  virtual void Yield() = 0;
  // The yield of an animation loop that paints one frame per pass: sleeps
  // until the display's next refresh, running each event's handler as the
  // event comes meanwhile, then runs those still pending and returns.  The
  // refreshes are those of the display at its own rate, or 60 per second
  // where the rate cannot be read; a call that comes after a refresh was
  // missed waits for the next one, never for the missed one.  So a loop that
  // refreshes one picture per pass shows at most one frame per display
  // refresh and stays idle in between, while input is handled as it comes.
  virtual void WaitForNextFrame() = 0;
  // Keeps a loaded form alive for the rest of the program.
  virtual void KeepLoaded(std::unique_ptr<Form> form) = 0;

  // --- Forms ---

  // A new, hidden window with the design's properties and the form's
  // handlers; empty when the desktop cannot make one.
  [[nodiscard]] virtual std::unique_ptr<Window> CreateForm(const FormDesign& design,
                                                           FormEvents events) = 0;
  // A picture of width x height 32-bit pixels whose contents are undefined;
  // empty when no picture can be made (never for a side below 1).
  [[nodiscard]] virtual std::unique_ptr<Picture> CreateSurfacePicture(std::int32_t width,
                                                                      std::int32_t height) = 0;

  // --- Screen ---

  [[nodiscard]] virtual std::int32_t ScreenWidth() const noexcept = 0;   // twips
  [[nodiscard]] virtual std::int32_t ScreenHeight() const noexcept = 0;  // twips
  [[nodiscard]] virtual std::int32_t TwipsPerPixelX() const noexcept = 0;
  [[nodiscard]] virtual std::int32_t TwipsPerPixelY() const noexcept = 0;
  // kPointerDefault or kPointerHourglass, over every window of the program.
  virtual void SetScreenMousePointer(std::int16_t pointer) = 0;

  // --- Random generator and clock ---

  // Seeds the program's one generator from the time of day (seconds since
  // midnight, with their fraction).
  virtual void Randomize() = 0;
  // A uniform draw in [0, 1): every multiple of 2^-24 below 1 can come up.
  [[nodiscard]] virtual float Rnd() = 0;

  // --- Desktop services ---

  // A top-level window with exactly this title (UTF-8), or 0.
  [[nodiscard]] virtual WindowHandle FindWindowByTitle(std::string_view title) = 0;
  // The window the user works in, or 0.
  [[nodiscard]] virtual WindowHandle ForegroundWindow() = 0;
  // Raises (show) or lowers (!show) the cursor display count by one and
  // returns the new count; the cursor shows while the count is 0 or more.
  virtual std::int32_t ShowCursor(bool show) = 0;
  // The outer rectangle of a window in screen pixels; empty on failure.
  [[nodiscard]] virtual std::optional<ScreenRect> WindowRect(WindowHandle window) = 0;
  // Makes the window a child of parent (its style gains the child bit).
  // Returns false when the desktop refuses.
  virtual bool MakeChildOf(Window& window, WindowHandle parent) = 0;
  // Queues a close request to the window; the result is not reported.
  virtual void PostCloseRequest(Window& window) = 0;
  // The mouse position in screen pixels; empty on failure.
  [[nodiscard]] virtual std::optional<ScreenPoint> CursorPosition() = 0;
  // Plays the caption-zoom animation and returns when it is done.
  virtual void AnimateCaptionZoom(Window& window, const ZoomRects& rects) = 0;
  // Hands an address to the user's browser, on behalf of the window (the
  // owner of any message the desktop shows about it); false when nothing
  // could be started.
  virtual bool OpenAddress(Window& owner, std::string_view address) = 0;

  // The current user's registry key at path, or empty when it cannot be
  // opened (missing, or no registry at all).
  [[nodiscard]] virtual std::unique_ptr<RegistryKey> OpenCurrentUserKey(std::string_view path) = 0;

  // The desktop's dialog for changing the screen-saver password of the
  // provider, owned by owner; returns when the user closes it with the
  // dialog's own result.  Empty: the desktop has no such dialog.
  virtual std::optional<std::int32_t> ChangeScreenSavePassword(std::string_view provider,
                                                               WindowHandle owner) = 0;
  // The desktop's screen-saver password dialog, owned by owner.  Non-zero:
  // the user may leave the saver; 0: not.  Empty: the desktop has no such
  // check.
  virtual std::optional<std::int32_t> VerifyScreenSavePassword(WindowHandle owner) = 0;
};

}  // namespace lumivane::platform
