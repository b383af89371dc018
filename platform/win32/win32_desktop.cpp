// Win32Desktop: the program's desktop on Windows (user32, gdi32, advapi32,
// shell32, libjpeg), built for 32-bit Windows.
//
// Implements:
//   [X] the argument text: the command line (GetCommandLineW) after the
//       program's own token and the blanks after it, as UTF-8
//   [X] forms as top-level windows of one class: borderless forms are pop-up
//       windows without a frame; fixed-single forms have a caption with the
//       close box alone and no sizing frame; the design's inner size from the
//       start (AdjustWindowRectEx); titles through SetWindowTextW; the window
//       icon from the design's .ico
//   [X] forms kept out of the taskbar: tool windows where they have no
//       border, else owned by a hidden window of the program
//   [X] sizes and positions in twips at the screen's twips per pixel
//       (LOGPIXELSX and LOGPIXELSY); the outer size adds the frame
//   [X] pictures as 32-bit bottom-up DIB sections, whose bits are the
//       picture's block; the form model's FormWindow decides what a refresh
//       shows (all of it after a BitBlt or a new picture, else the areas
//       given), the window copies that at once (PresentAll, PresentAreas),
//       and WM_PAINT repaints from them, the background only where the
//       picture does not cover
//   [X] BitBlt within the window's own device context; a block copied onto
//       itself is no call
//   [X] picture boxes as child windows with a sunken 2-pixel border around
//       the inner area that shows the box's picture; image controls (JPEG,
//       drawn at their own size from the control's corner, clipped to it,
//       over the form's background)
//   [X] the form's persistent image of lines, a memory bitmap repainted on
//       WM_PAINT
//   [X] labels (transparent, over the form's image; fore colour, font,
//       underline, auto size) and graphical push buttons (owner-drawn: face
//       colour, 3-D bevel, sunken while pressed, centred caption); fonts by
//       name and character set (CreateFontW); the click of a label or button
//       on the primary button's release over it
//   [X] the keyboard on a form's push buttons (the form model's
//       FormKeyboard): the system's focus on the focused button's window,
//       given on when the form is activated as it shows; a dotted focus
//       rectangle (DrawFocusRect) on it while the form has the keyboard; Tab
//       and Shift+Tab, Space (pressed on the way down, clicked on the way up)
//       and Enter (clicked at once), which the button class never sees; a
//       button pressed with the mouse takes the focus
//   [X] per-control mouse icons from .cur files (WM_SETCURSOR), and the
//       screen-wide hourglass over every window of the program
//   [X] the cursor display count as the desktop's own (ShowCursor)
//   [X] timers: never nested, at most one tick every 55 ms (18.2 a second)
//       on a fixed grid, run from the event loop, from Yield and, while the
//       desktop runs a loop of its own (a window being moved), from WM_TIMER
//   [X] Yield asks for waiting messages at most every 10 ms, and takes
//       them when some wait
//   [X] mouse moves and presses (left, right, middle) with the shift keys,
//       in client pixels; a picture box passes the mouse on to its form
//   [X] FindWindowByTitle (FindWindowW), the foreground window, WindowRect,
//       MakeChildOf (the child style and SetParent), PostCloseRequest
//       (WM_CLOSE), CursorPosition, the caption zoom (DrawAnimatedRects),
//       SetTopmost, OpenAddress (ShellExecuteW, owned by the program's
//       window)
//   [X] the current user's registry keys, read-only, through the narrow
//       calls (a text value one byte a character)
//   [X] the password services of password.cpl and mpr.dll, loaded at run
//       time; absent where the library or its entry is missing
//   [X] frame pacing at the display's refresh rate (VREFRESH; 60 per second
//       where it is not told), dispatching messages while it waits
//   [X] End and the last window's destruction end the process with status 0
//       at once; so does the end of the session
// Does not implement:
//   [ ] key events to the program's handlers (none of its forms has one)
//   [ ] disabling other windows while a form is shown modally
//   [ ] a change of the system colours while the program runs (a change of
//       the screen's size is followed: WM_DISPLAYCHANGE gives a borderless
//       topmost form at the screen's corner the new screen)
//
// The desktop's files: win32_events.cpp holds the window procedures and the
// mouse, win32_window.cpp and win32_form.cpp the forms' windows and their
// making, win32_paint.cpp and win32_controls.cpp their painting,
// win32_mouse.cpp the pointer and icons, win32_screen.cpp what the screen
// tells, and win32_services.cpp the desktop's services beyond the forms.
#include "platform/win32/win32_desktop.h"

#include <algorithm>
#include <utility>

#include "platform/form/twips.h"
#include "platform/win32/win32_desktop_state.h"

// After the Windows headers, which they build on.
#include <mmsystem.h>
#include <objbase.h>

#include "platform/win32/win32_picture.h"
#include "platform/win32/win32_text.h"

namespace lumivane::platform::win32 {

namespace {

using DesktopState = Win32Desktop::DesktopState;

// The longest a wait sleeps without looking at the timers again.
constexpr std::int64_t kLongestWaitMilliseconds = 60'000;
constexpr std::int64_t kNanosecondsPerMillisecond = 1'000'000;

// Milliseconds from nanoseconds, rounded up: a wait never ends before its
// time.
[[nodiscard]] DWORD CeilMilliseconds(std::int64_t nanoseconds) noexcept {
  const std::int64_t milliseconds =
      (std::max<std::int64_t>(nanoseconds, 0) + kNanosecondsPerMillisecond - 1) /
      kNanosecondsPerMillisecond;
  return static_cast<DWORD>(std::min(milliseconds, kLongestWaitMilliseconds));
}

bool RegisterClasses(HINSTANCE instance) {
  WNDCLASSEXW form{};
  form.cbSize = sizeof(form);
  // No class cursor: WM_SETCURSOR picks the pointer of each place.
  form.lpfnWndProc = FormProcedure;
  form.hInstance = instance;
  form.lpszClassName = kFormClass;
  WNDCLASSEXW box = form;
  box.lpfnWndProc = BoxProcedure;
  box.lpszClassName = kBoxClass;
  WNDCLASSEXW application = form;
  application.lpfnWndProc = ApplicationProcedure;
  application.lpszClassName = kAppClass;
  return RegisterClassExW(&form) != 0 && RegisterClassExW(&box) != 0 &&
         RegisterClassExW(&application) != 0;
}

}  // namespace

// --- The connection ---

DesktopState::DesktopState()
    : Timers(ClockNanoseconds, kShortestTickGap,
             [this](WindowHandle owner) { return Windows.Live(ToHwnd(owner)) != nullptr; }) {}

DesktopState::~DesktopState() {
  ReleaseCopyDc();
  Forms.clear();
  for (auto& record : Windows) {
    if (!record->Released && record->Id != nullptr) DestroyWindow(record->Id);
  }
  if (Application != nullptr) DestroyWindow(Application);
}

// --- Block copies ---

HDC DesktopState::CopyDc(const WindowRecord& record) {
  if (CopyTarget != record.Id) {
    ReleaseCopyDc();
    CopyContext = GetDC(record.Id);
    if (CopyContext != nullptr) CopyTarget = record.Id;
  }
  return CopyContext;
}

void DesktopState::ReleaseCopyDc() noexcept {
  if (CopyContext != nullptr) ReleaseDC(CopyTarget, CopyContext);
  CopyTarget = nullptr;
  CopyContext = nullptr;
}

// --- Waits ---

// Runs every message that is already there, then the ticks that are due.
// Never blocks.  Closes that were posted are messages like any other.
void DesktopState::DispatchPending() {
  ReleaseCopyDc();
  MSG message{};
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  Timers.RunDue();
}

// Yields come by the thousand in a row (the saver's smear yields after each
// block it copies), and even asking whether messages wait is not free: where
// the window system keeps a window's pixels in the program's memory (Wine),
// each question sends it what was drawn since the last one, and the copies
// wait for that.  Asked once a millisecond, the smear's 6,000 blocks took
// 350-450 ms there; once every 10 ms, 75-140 ms, as on X11.  So a yield asks
// at most every 10 ms, and takes the messages only when some wait: input
// comes through within 10 ms, less than a hand notices.  The ticks that are
// due run every time.
void DesktopState::DispatchPendingOnYield() {
  constexpr std::int64_t kAskGap = 10'000'000;  // nanoseconds
  const std::int64_t now = ClockNanoseconds();
  if (now >= NextYieldAsk) {
    NextYieldAsk = now + kAskGap;
    if (LOWORD(GetQueueStatus(QS_ALLINPUT)) != 0) {
      DispatchPending();
      return;
    }
  }
  Timers.RunDue();
}

DWORD DesktopState::MillisecondsToNextTick() const {
  const std::optional<std::int64_t> next = Timers.TimeToNextTick();
  return next ? CeilMilliseconds(*next) : INFINITE;
}

// Sleeps until a message comes or the time has passed; not at all while a
// message is waiting, also one that an earlier look saw already.
void DesktopState::Wait(DWORD milliseconds) const {
  MsgWaitForMultipleObjectsEx(0, nullptr, milliseconds, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

void DesktopState::WaitAndDispatch() {
  Wait(MillisecondsToNextTick());
  DispatchPending();
}

// Waits for the display's next refresh, handling every message as it comes
// and every tick as it falls due, then runs what is still pending.
void DesktopState::WaitForNextFrame() {
  if (!Pacer) Pacer.emplace(DisplayRefreshRate(), ClockNanoseconds());
  const std::int64_t deadline = Pacer->NextFrameAt(ClockNanoseconds());
  for (;;) {
    DispatchPending();
    const std::int64_t left = deadline - ClockNanoseconds();
    if (left <= 0) break;
    Wait(std::min(CeilMilliseconds(left), MillisecondsToNextTick()));
  }
  DispatchPending();
}

// --- The desktop ---

std::unique_ptr<Win32Desktop> Win32Desktop::Open() {
  auto w = std::make_unique<DesktopState>();
  w->Instance = GetModuleHandleW(nullptr);
  if (!RegisterClasses(w->Instance)) return nullptr;
  w->Application = CreateWindowExW(0, kAppClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                   w->Instance, nullptr);
  w->Twips = ScreenScale(w->DpiY);
  // Waits to the millisecond, so that the ticks keep their grid and 60
  // frames a second their pace.
  timeBeginPeriod(1);
  // The browser's start may go through shell extensions, which want COM.
  (void)CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  return std::unique_ptr<Win32Desktop>(new Win32Desktop(std::move(w)));
}

Win32Desktop::Win32Desktop(std::unique_ptr<DesktopState> state) : w_(std::move(state)) {}

Win32Desktop::~Win32Desktop() = default;

void Win32Desktop::RunEventLoop() {
  for (;;) {
    if (!w_->Windows.AnyLoaded()) End();
    w_->WaitAndDispatch();
  }
}

std::string Win32Desktop::ArgumentText() const {
  const wchar_t* line = GetCommandLineW();
  return WideToUtf8(ArgumentsAfterProgram(line != nullptr ? line : L""));
}

void Win32Desktop::End() { ExitProcess(0); }

void Win32Desktop::Yield() { w_->DispatchPendingOnYield(); }

void Win32Desktop::WaitForNextFrame() { w_->WaitForNextFrame(); }

void Win32Desktop::KeepLoaded(std::unique_ptr<Form> form) {
  if (form) w_->Forms.push_back(std::move(form));
}

std::unique_ptr<Picture> Win32Desktop::CreateSurfacePicture(std::int32_t width,
                                                            std::int32_t height) {
  return Win32Picture::Create(width, height);
}

std::int32_t Win32Desktop::ScreenWidth() const noexcept {
  return PixelsToTwips(GetSystemMetrics(SM_CXSCREEN), w_->Twips.X);
}

std::int32_t Win32Desktop::ScreenHeight() const noexcept {
  return PixelsToTwips(GetSystemMetrics(SM_CYSCREEN), w_->Twips.Y);
}

std::int32_t Win32Desktop::TwipsPerPixelX() const noexcept { return w_->Twips.X; }
std::int32_t Win32Desktop::TwipsPerPixelY() const noexcept { return w_->Twips.Y; }

void Win32Desktop::SetScreenMousePointer(std::int16_t pointer) {
  w_->ScreenPointer = pointer;
  w_->RefreshCursor();
}

void Win32Desktop::Randomize() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  w_->Generator.Seed(SecondsSinceMidnight(now.wHour, now.wMinute, now.wSecond,
                                          std::int64_t{now.wMilliseconds} * 1'000'000));
}

float Win32Desktop::Rnd() { return w_->Generator.NextSingle(); }

}  // namespace lumivane::platform::win32
