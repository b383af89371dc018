// FakeDesktop: a simulated desktop on which the program runs headless and
// deterministic.  It is a backend in its own right, beside the X11 one: the
// unit tests run the program on it, and so does the still renderer
// (tools/render), which paints the saver's frames without a display.  Its
// windows keep the form model's rules (platform/form) as every backend does;
// what it adds is the simulation and what the tests read back.
//
// Implements:
//   [X] top-level windows with titles (the program's own, and foreign ones a
//       test adds with their screen rectangle), visibility, topmost flag,
//       window state, rectangles, style bits
//   [X] child windows: MakeChildOf sets the child style bit and the parent;
//       a window the desktop destroys takes its children with it
//   [X] twips per pixel, 15 unless a test sets another scale
//   [X] an event queue: mouse moves and presses, resizes, close requests,
//       timer ticks; all delivered by the test
//   [X] timer ticks by the display clock, in the clocked mode a test
//       switches on (SetClockedTicks): the waits deliver each tick that
//       falls due meanwhile, at the time it falls due, at the timer table's
//       pace (kShortestTickGap) and never while the timer's previous tick
//       is still being handled
//   [X] a shown image per window (the form model's ShownImage), top-down,
//       on which BitBlt and DrawLine act and to which Refresh copies the
//       picture (flipping its bottom-up rows), RefreshAreas only the areas
//       given unless a BitBlt, a line, a new picture or a new size came
//       first (FormWindow's rule); one per picture box likewise, the box's
//       inner area, kept whether or not the window shows
//   [X] image controls: their JPEG pictures decoded and drawn at their own
//       size from each control's top-left corner, clipped to the control,
//       over the window's background colour
//   [X] labels and push buttons as the design gives them (captions, fonts,
//       colours, tab order kept for the tests to read), at whole pixels of
//       the form's layout; press and release of a control with the held
//       control's pressed state and its click, per-control mouse icons and
//       which pointer shows at a point, the window's icon
//   [X] a modal show with a message loop of its own, returning when the
//       window is closed or hidden
//   [X] a display clock that moves only while the program waits, frame
//       pacing on it at a settable refresh rate, and input scheduled at given
//       times on it
//   [X] pictures whose memory the desktop allocates; creation can be made to
//       fail
//   [X] a registry of keys (present or missing) and values (0 to 8 bytes or
//       more, any type)
//   [X] the cursor display count, the foreground window, the screen-wide
//       mouse pointer
//   [X] scripted answers of the two password services, or their absence
//   [X] scripted random draws, then a generator seeded from the scripted
//       clock; the clock itself
//   [X] a record of every service call, in order
// Does not implement:
//   [ ] drawing of controls, text, cursors or window frames (outer and inner
//       size are equal; a label keeps its design size)
//   [ ] timer ticks by the clock unless the clocked mode is on: by default
//       ticks come only from the test (Tick, PostTick, also inside a
//       scheduled action), so that a test decides how many frames it sees
//
// Ending the program throws ProgramEnd, which only the desktop's own run
// entries (Start, DispatchEvents, Tick) catch; afterwards every run entry
// does nothing, so no code of the program runs after its end.
//
// The clock.  The program never waits on its own: time stands still while
// handlers run and moves on only inside WaitForNextFrame (to the display's
// next refresh) and inside a modal show with nothing pending (to the next
// scheduled action, or in the clocked mode the next tick).  Scheduled actions run when the clock
// reaches their time inside a wait, as input that arrives while the program sleeps.  A wait that
// would pass the stop time, and a modal show that has nothing pending and nothing scheduled (the
// program would wait for the user for ever), stop the run: RunStopped unwinds to the run entry like
// ProgramEnd, and the state becomes Stopped.
//
// The pieces: fake_window (the windows and CreateForm), fake_controls (the
// controls of a window), fake_picture (pictures and screen images),
// fake_records (what the desktop keeps of each window), and
// fake_observations.cpp (what a test reads back).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fake/fake_picture.h"
#include "platform/fake/fake_records.h"
#include "platform/form/frame_pacer.h"
#include "platform/form/timer_table.h"
#include "platform/form/twips.h"
#include "platform/platform.h"
#include "platform/random_generator.h"

namespace lumivane::platform::fake {

// What the tests read of a window's screen and drawing (ShownImage,
// DrawnLine, ImageBounds) comes with fake_picture.h and fake_records.h.

// What End throws.  Deliberately not derived from std::exception, so that no
// handler for library errors can take it for one.
struct ProgramEnd final {};
// What stops a run at the stop time or when nothing more can happen; not a
// std::exception either.
struct RunStopped final {};

// Registry value types as the desktop numbers them.
inline constexpr std::uint32_t kRegistryString = 1;
inline constexpr std::uint32_t kRegistryBinary = 3;
inline constexpr std::uint32_t kRegistryDword = 4;

struct RegistryValue {
  std::uint32_t Type = kRegistryDword;
  std::vector<std::uint8_t> Data;
};

enum class ProgramState {
  NotStarted,
  Running,
  EndCalled,     // the program called End
  NoWindowLeft,  // the program returned to the desktop with no window loaded
  Stopped,       // the desktop stopped the run while the program waited (see the clock)
};

// The pointer that shows at a point of a window.
enum class PointerKind { Arrow, Hourglass, Icon };
struct ShownPointer {
  PointerKind Kind = PointerKind::Arrow;
  std::span<const std::uint8_t> Icon;  // the .cur bytes, for PointerKind::Icon
};

// Nanoseconds of the display clock.
inline constexpr std::int64_t kMillisecond = 1'000'000;
inline constexpr std::int64_t kSecond = 1'000'000'000;

// The colour a window shows where it has no picture, unless its design
// names a background colour.
inline constexpr std::uint32_t kWindowBackground = 0x00C0C0C0;

// Window style bits as the desktop numbers them.
inline constexpr std::uint32_t kStylePopup = 0x80000000U;
inline constexpr std::uint32_t kStyleChild = 0x40000000U;
inline constexpr std::uint32_t kStyleClipSiblings = 0x04000000U;
inline constexpr std::uint32_t kStyleClipChildren = 0x02000000U;
inline constexpr std::uint32_t kStyleCaption = 0x00C00000U;
inline constexpr std::uint32_t kStyleSysMenu = 0x00080000U;
inline constexpr std::uint32_t kStyleThickFrame = 0x00040000U;
inline constexpr std::uint32_t kStyleMinimiseBox = 0x00020000U;
inline constexpr std::uint32_t kStyleMaximiseBox = 0x00010000U;
// What a new form's window has: a pop-up without frame when its design has
// no border, else an overlapped window with title bar and boxes.
inline constexpr std::uint32_t kBorderlessFormStyle =
    kStylePopup | kStyleClipSiblings | kStyleClipChildren;
inline constexpr std::uint32_t kBorderedFormStyle =
    kStyleCaption | kStyleSysMenu | kStyleThickFrame | kStyleMinimiseBox | kStyleMaximiseBox |
    kStyleClipSiblings | kStyleClipChildren;

class FakeDesktop final : public Platform {
 public:
  // A desktop whose screen has the given size in pixels at 15 twips per
  // pixel, running a program started with the argument text.
  explicit FakeDesktop(std::string argumentText = {}, std::int32_t screenWidthPixels = 320,
                       std::int32_t screenHeightPixels = 240);
  ~FakeDesktop() override;
  FakeDesktop(const FakeDesktop&) = delete;
  FakeDesktop& operator=(const FakeDesktop&) = delete;

  // --- Running the program ---

  // Runs the program's start routine, then the events it left pending.
  void Start(const std::function<void()>& entry);
  // Runs every pending event.
  void DispatchEvents();
  // Queues a tick for every enabled timer and runs every pending event.
  void Tick();
  void Ticks(int count);
  [[nodiscard]] ProgramState State() const noexcept { return state_; }
  [[nodiscard]] bool Ended() const noexcept {
    return state_ == ProgramState::EndCalled || state_ == ProgramState::NoWindowLeft;
  }
  // Ended or stopped: no code of the program runs any more.
  [[nodiscard]] bool Over() const noexcept { return Ended() || state_ == ProgramState::Stopped; }

  // --- Events ---

  void PostMouseMove(WindowHandle window, float x, float y, std::int16_t button = 0,
                     std::int16_t shift = 0);
  void PostMouseDown(WindowHandle window, std::int16_t button, std::int16_t shift, float x,
                     float y);
  // The desktop gives the window a new inner size in pixels (any value, zero
  // and negative ones included).
  void PostResize(WindowHandle window, std::int32_t innerWidth, std::int32_t innerHeight);
  void PostCloseRequest(WindowHandle window);
  void PostTick();
  // The primary button goes down over the control, and comes up over it
  // (inside) or elsewhere.  A release inside after a press raises the
  // control's click.
  void PostPress(WindowHandle window, std::string control);
  void PostRelease(WindowHandle window, std::string control, bool inside = true);
  // A press and a release inside.
  void PostClick(WindowHandle window, const std::string& control);
  // Called at the start of every Yield with its number (1, 2, ...), before the
  // pending events run: where a test puts input in the middle of a loop.
  std::function<void(std::int64_t yieldNumber)> OnYield;

  // --- The desktop's contents ---

  void SetArgumentText(std::string text) { argumentText_ = std::move(text); }
  // Another program's top-level window, shown, at the rectangle (screen
  // pixels).
  WindowHandle AddForeignWindow(std::string title, ScreenRect rect = {});
  // Destroys a window and every window inside it, as when its owner closes
  // it: no handler of any of them is raised.
  void DestroyWindow(WindowHandle window);
  // The screen's scale from now on (twips per pixel, each at least 1).
  // Windows keep their size in pixels.
  void SetTwipsPerPixel(std::int32_t x, std::int32_t y) noexcept;
  void SetForegroundWindow(WindowHandle window) noexcept { foreground_ = window; }
  void AddRegistryKey(const std::string& path);
  void SetRegistryValue(const std::string& path, const std::string& name, RegistryValue value);
  void SetCursorCount(std::int32_t count) noexcept { cursorCount_ = count; }
  [[nodiscard]] std::int32_t CursorCount() const noexcept { return cursorCount_; }
  // Whether the password-change dialog exists (it answers 1).
  void SetPasswordChangeAvailable(bool available) noexcept { passwordChange_ = available; }
  // The verifier's answers, one per call; 1 once they run out.  Empty: the
  // desktop has no verifier.
  void SetPasswordVerifier(std::optional<std::deque<std::int32_t>> answers) {
    verifierAnswers_ = std::move(answers);
  }
  // Draws that Rnd hands out first, in order; afterwards Rnd draws from a
  // generator that Randomize seeds from the clock.
  void ScriptDraws(const std::vector<float>& draws);
  [[nodiscard]] std::size_t ScriptedDrawsLeft() const noexcept { return scriptedDraws_.size(); }
  [[nodiscard]] std::int64_t DrawCount() const noexcept { return drawCount_; }
  void SetClock(double secondsSinceMidnight) noexcept { clock_ = secondsSinceMidnight; }
  // The mouse position CursorPosition reports; empty: it fails.
  void SetCursorPosition(std::optional<ScreenPoint> point) noexcept { cursor_ = point; }

  // --- The display clock (see above) ---

  [[nodiscard]] std::int64_t Now() const noexcept { return now_; }
  // The display's refreshes per second; empty: the display does not tell.
  void SetDisplayRefreshRate(std::optional<double> rate) noexcept { pacer_ = FramePacer(rate); }
  [[nodiscard]] const FramePacer& Pacer() const noexcept { return pacer_; }
  // Runs the action when the clock reaches `at` inside a wait; actions of the
  // same time run in the order they were scheduled.
  void ScheduleAt(std::int64_t at, std::function<void()> action);
  // Where the run stops at the latest (one second unless set).
  void SetStopTime(std::int64_t at) noexcept { stopAt_ = at; }
  // Whether the waits deliver the timers' ticks by the clock (off unless
  // set), as a desktop with a clock does.
  void SetClockedTicks(bool on) noexcept { clockedTicks_ = on; }
  [[nodiscard]] bool ClockedTicks() const noexcept { return clockedTicks_; }
  // Called at the start of every WaitForNextFrame with its number (1, 2, ...).
  std::function<void(std::int64_t waitNumber)> OnWaitForNextFrame;
  // The next `count` pictures cannot be made.
  void FailNextPictures(int count) noexcept { failingPictures_ = count; }
  // The next form cannot be made.
  void FailNextForm() noexcept { failNextForm_ = true; }

  // --- Observations ---

  // Whether service calls are recorded (on from the start).  Long runs that
  // look only at pixels switch it off, so the record does not grow without
  // end.
  void SetCallRecording(bool on) noexcept { recordCalls_ = on; }
  // Every service call, in order, as text such as "ShowCursor(0) -> -1".
  [[nodiscard]] const std::vector<std::string>& Calls() const noexcept { return calls_; }
  [[nodiscard]] int CountCalls(std::string_view prefix) const;
  [[nodiscard]] std::int64_t YieldCount() const noexcept { return yieldCount_; }
  // Refresh and RefreshAreas calls, and the pixels they showed (an area's
  // pixels once each, the whole target's after a full refresh).
  [[nodiscard]] std::int64_t RefreshCount() const noexcept { return refreshCount_; }
  [[nodiscard]] std::int64_t RefreshedPixels() const noexcept { return refreshedPixels_; }
  [[nodiscard]] std::int64_t BitBltCount() const noexcept { return bitBltCount_; }
  [[nodiscard]] std::int64_t WaitCount() const noexcept { return waitCount_; }
  // The display-clock time the program spent waiting.
  [[nodiscard]] std::int64_t IdleTime() const noexcept { return idleTime_; }
  // The live top-level window with the title, or 0.
  [[nodiscard]] WindowHandle WindowTitled(std::string_view title) const;
  [[nodiscard]] bool IsLoaded(WindowHandle window) const;
  [[nodiscard]] bool IsVisible(WindowHandle window) const;
  [[nodiscard]] bool IsTopmost(WindowHandle window) const;
  [[nodiscard]] const ShownImage& Screen(WindowHandle window) const;
  [[nodiscard]] const Picture* PictureOf(WindowHandle window) const;
  [[nodiscard]] Picture* PictureOf(WindowHandle window);
  // Where the window's image controls stand; empty for a window it does not know.
  [[nodiscard]] std::vector<ImageBounds> ImagesOf(WindowHandle window) const;
  // The window's style bits; 0 for a window it does not know.
  [[nodiscard]] std::uint32_t WindowStyle(WindowHandle window) const;
  // The window that holds it as a child, or 0 for a top-level one.
  [[nodiscard]] WindowHandle ParentOf(WindowHandle window) const;
  // The design the window was made with, or none.
  [[nodiscard]] const FormDesign* DesignOf(WindowHandle window) const;
  // A picture box's inner area as shown, its picture, and the display-clock
  // times of its refreshes.
  [[nodiscard]] const ShownImage& BoxScreen(WindowHandle window, std::string_view box) const;
  [[nodiscard]] const Picture* BoxPictureOf(WindowHandle window, std::string_view box) const;
  [[nodiscard]] std::vector<std::int64_t> BoxRefreshTimes(WindowHandle window,
                                                          std::string_view box) const;
  // Every line drawn on the window, in order, also those outside its image.
  [[nodiscard]] std::vector<DrawnLine> LinesOf(WindowHandle window) const;
  // Whether the control is held down.
  [[nodiscard]] bool IsPressed(WindowHandle window, std::string_view control) const;
  // The pointer over the window's inner area at (x, y) pixels.
  [[nodiscard]] ShownPointer PointerAt(WindowHandle window, float x, float y) const;
  [[nodiscard]] std::int16_t ScreenMousePointer() const noexcept { return mousePointer_; }
  // The first loaded form of type T, or none.
  template <class T>
  [[nodiscard]] T* FindForm() const {
    for (const auto& form : forms_) {
      if (auto* found = dynamic_cast<T*>(form.get())) return found;
    }
    return nullptr;
  }

  // --- Platform ---

  [[nodiscard]] std::string ArgumentText() const override { return argumentText_; }
  [[noreturn]] void End() override;
  void Yield() override;
  void WaitForNextFrame() override;
  void KeepLoaded(std::unique_ptr<Form> form) override;
  [[nodiscard]] std::unique_ptr<Window> CreateForm(const FormDesign& design,
                                                   FormEvents events) override;
  [[nodiscard]] std::unique_ptr<Picture> CreateSurfacePicture(std::int32_t width,
                                                              std::int32_t height) override;
  [[nodiscard]] std::int32_t ScreenWidth() const noexcept override;
  [[nodiscard]] std::int32_t ScreenHeight() const noexcept override;
  [[nodiscard]] std::int32_t TwipsPerPixelX() const noexcept override { return scale_.X; }
  [[nodiscard]] std::int32_t TwipsPerPixelY() const noexcept override { return scale_.Y; }
  void SetScreenMousePointer(std::int16_t pointer) override;
  void Randomize() override;
  [[nodiscard]] float Rnd() override;
  [[nodiscard]] WindowHandle FindWindowByTitle(std::string_view title) override;
  [[nodiscard]] WindowHandle ForegroundWindow() override;
  std::int32_t ShowCursor(bool show) override;
  [[nodiscard]] std::optional<ScreenRect> WindowRect(WindowHandle window) override;
  bool MakeChildOf(Window& window, WindowHandle parent) override;
  void PostCloseRequest(Window& window) override;
  [[nodiscard]] std::optional<ScreenPoint> CursorPosition() override;
  void AnimateCaptionZoom(Window& window, const ZoomRects& rects) override;
  bool OpenAddress(Window& owner, std::string_view address) override;
  [[nodiscard]] std::unique_ptr<RegistryKey> OpenCurrentUserKey(std::string_view path) override;
  std::optional<std::int32_t> ChangeScreenSavePassword(std::string_view provider,
                                                       WindowHandle owner) override;
  std::optional<std::int32_t> VerifyScreenSavePassword(WindowHandle owner) override;

 private:
  friend class FakeWindow;
  friend class FakeRegistryKey;

  [[nodiscard]] static std::string Quoted(std::string_view text);

  template <class Step>
  void RunGuarded(const Step& step);
  void RunPendingEvents();
  void Dispatch(const Event& event);
  // One wait of a modal show of the window: the pending events, then the
  // next scheduled action while the window shows; false once the run is
  // over.
  bool DispatchInModal(WindowHandle window);
  // Moves the clock on to `at`, stopping the run where that passes the stop
  // time.
  void AdvanceClock(std::int64_t at);
  // Runs the earliest scheduled action, or in the clocked mode the ticks
  // that fall due first, when that is by `notAfter` (any time when empty),
  // after moving the clock to it; false when there is none.
  bool RunNextScheduled(std::optional<std::int64_t> notAfter);
  void Record(std::string call);
  [[nodiscard]] WindowRecord* Find(WindowHandle window);
  [[nodiscard]] const WindowRecord* Find(WindowHandle window) const;
  [[nodiscard]] WindowHandle NewHandle() noexcept;

  std::string argumentText_;
  std::int32_t screenWidth_;   // pixels
  std::int32_t screenHeight_;  // pixels
  TwipsScale scale_;
  ProgramState state_ = ProgramState::NotStarted;

  FormRegistry<WindowRecord> windows_;
  // On the display clock, at the pace of every desktop; the clock counts
  // only in the clocked mode, else ticks come as the test posts them.  A
  // timer's owner counts as loaded while its window record is alive.
  TimerTable timers_{[this] { return now_; }, kShortestTickGap,
                     [this](WindowHandle owner) {
                       const WindowRecord* record = Find(owner);
                       return record != nullptr && record->Form.Alive;
                     }};
  bool clockedTicks_ = false;
  std::deque<Event> events_;

  WindowHandle foreground_ = 0;
  std::int32_t cursorCount_ = 0;
  std::int16_t mousePointer_ = kPointerDefault;
  bool passwordChange_ = true;
  std::optional<std::deque<std::int32_t>> verifierAnswers_;
  std::map<std::string, std::map<std::string, RegistryValue>> registry_;

  std::deque<float> scriptedDraws_;
  RandomGenerator generator_;
  std::int64_t drawCount_ = 0;
  double clock_ = 0.0;
  std::optional<ScreenPoint> cursor_;

  std::int64_t now_ = 0;
  std::int64_t stopAt_ = kSecond;
  FramePacer pacer_;
  std::multimap<std::int64_t, std::function<void()>> scheduled_;
  std::int64_t waitCount_ = 0;
  std::int64_t idleTime_ = 0;

  int failingPictures_ = 0;
  bool failNextForm_ = false;

  std::vector<std::string> calls_;
  bool recordCalls_ = true;
  std::int64_t yieldCount_ = 0;
  std::int64_t refreshCount_ = 0;
  std::int64_t refreshedPixels_ = 0;
  std::int64_t bitBltCount_ = 0;
  WindowHandle nextHandle_ = 0x10010;
  const ShownImage noScreen_;  // what Screen gives for a window it does not know

  // Last, so that the forms go first: their windows, timers and keys refer
  // back to every member above.
  std::vector<std::unique_ptr<Form>> forms_;
};

}  // namespace lumivane::platform::fake
