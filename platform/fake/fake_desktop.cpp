/*
 * Plays a desktop in memory: windows, registry, pointer, clock and random draws are plain state,
 * and platform calls leave lines in a call log. Posted events wait in one queue, which Start,
 * DispatchEvents and Tick empty from outside and which Yield, WaitForNextFrame and DispatchInModal
 * empty from inside the running program. The waits move a stored clock instead of sleeping,
 * running scheduled actions and clocked timer ticks on the way. An end or a stop is thrown as an
 * exception through the program's code, and RunGuarded turns it into the final state.
 */
#include "platform/fake/fake_desktop.h"

#include <algorithm>
#include <sstream>
#include <utility>

#include "platform/fake/fake_controls.h"
#include "platform/fake/fake_window.h"
#include "platform/form/cursor_count.h"

namespace lumivane::platform::fake {

namespace {

[[nodiscard]] Event NewEvent(EventKind kind, WindowHandle window) {
  Event event;
  event.Kind = kind;
  event.Window = window;
  return event;
}

[[nodiscard]] Event MouseEvent(EventKind kind, WindowHandle window, std::int16_t button,
                               std::int16_t shift, float x, float y) {
  Event event = NewEvent(kind, window);
  event.Button = button;
  event.Shift = shift;
  event.X = x;
  event.Y = y;
  return event;
}

}  // namespace

// An open key is just its path and a reference to the desktop, so it must not outlive the desktop:
// even its destructor writes to the call log.
class FakeRegistryKey final : public RegistryKey {
 public:
  FakeRegistryKey(FakeDesktop& desktop, std::string path)
      : desktop_(desktop), path_(std::move(path)) {}
  ~FakeRegistryKey() override {
    desktop_.Record("RegCloseKey(" + FakeDesktop::Quoted(path_) + ")");
  }
  FakeRegistryKey(const FakeRegistryKey&) = delete;
  FakeRegistryKey& operator=(const FakeRegistryKey&) = delete;

  std::optional<std::size_t> QueryValue(std::string_view name,
                                        std::span<std::uint8_t> buffer) override {
    desktop_.Record("RegQueryValue(" + FakeDesktop::Quoted(name) + ", " +
                    std::to_string(buffer.size()) + ")");
    // Looked up anew on each query, so a value set after the key was opened is found.
    const auto key = desktop_.registry_.find(path_);
    if (key == desktop_.registry_.end()) return std::nullopt;
    const auto value = key->second.find(std::string(name));
    if (value == key->second.end()) return std::nullopt;
    const auto& data = value->second.Data;
    // A buffer that is too small gets nothing, not a part: 4 bytes of data and room for 3 give no
    // result, the same as a missing value.
    if (data.size() > buffer.size()) return std::nullopt;
    std::copy(data.begin(), data.end(), buffer.begin());
    return data.size();
  }

 private:
  FakeDesktop& desktop_;
  std::string path_;
};

FakeDesktop::FakeDesktop(std::string argumentText, std::int32_t screenWidthPixels,
                         std::int32_t screenHeightPixels)
    : argumentText_(std::move(argumentText)),
      screenWidth_(screenWidthPixels),
      screenHeight_(screenHeightPixels) {}

FakeDesktop::~FakeDesktop() = default;

// --- Running ---

template <class Step>
void FakeDesktop::RunGuarded(const Step& step) {
  // Once the run is over no further step is taken, so later ticks and dispatches do nothing.
  if (Over()) return;
  state_ = ProgramState::Running;
  try {
    step();
  } catch (const ProgramEnd&) {
    // End has already set EndCalled before throwing, so the state is left alone. RunStopped brings
    // no state with it, and the handler below sets one.
    return;
  } catch (const RunStopped&) {
    state_ = ProgramState::Stopped;
    return;
  }
  // Foreign windows do not keep the program going: when the last form of its own has gone, the run
  // ends even if added windows remain.
  const bool anyLoaded = std::any_of(windows_.begin(), windows_.end(), [](const auto& record) {
    return record->Form.Alive && !record->Foreign;
  });
  if (!anyLoaded) state_ = ProgramState::NoWindowLeft;
}

void FakeDesktop::Start(const std::function<void()>& entry) {
  if (state_ != ProgramState::NotStarted) return;
  // The entry and the events it leaves behind share one guard, so the check for remaining windows
  // comes only after both.
  RunGuarded([&] {
    entry();
    RunPendingEvents();
  });
}

void FakeDesktop::DispatchEvents() {
  // Before Start the events stay in the queue, and Start handles them after the entry.
  if (state_ == ProgramState::NotStarted) return;
  RunGuarded([&] { RunPendingEvents(); });
}

void FakeDesktop::Tick() {
  if (state_ == ProgramState::NotStarted) return;
  // Ticks go to the back of the queue, behind input posted earlier, and the clock does not move.
  PostTick();
  DispatchEvents();
}

void FakeDesktop::Ticks(int count) {
  for (int i = 0; i < count && !Over(); ++i) Tick();
}

void FakeDesktop::RunPendingEvents() {
  while (!events_.empty() && !Over()) {
    // Copied and taken off the queue before it is handled. A handler may call Yield, which empties
    // this same queue, so a reference to the front would dangle and the event would run twice.
    // Events that handlers post are run in this loop too.
    const Event event = events_.front();
    events_.pop_front();
    Dispatch(event);
  }
}

void FakeDesktop::Dispatch(const Event& event) {
  // Ticks carry window 0 and would be dropped by the lookup below, so they are handled first.
  if (event.Kind == EventKind::Tick) {
    timers_.RunTick(event.Timer);
    return;
  }
  WindowRecord* record = Find(event.Window);
  // The window may have gone between posting and handling; its remaining events are dropped.
  if (record == nullptr || !record->Form.Alive) return;
  const FormEvents& handlers = record->Form.Events;
  switch (event.Kind) {
    case EventKind::MouseMove:
      if (handlers.MouseMove) handlers.MouseMove(event.Button, event.Shift, event.X, event.Y);
      break;
    case EventKind::MouseDown:
      if (handlers.MouseDown) handlers.MouseDown(event.Button, event.Shift, event.X, event.Y);
      break;
    case EventKind::Resize:
      SetInnerSize(*record, event.Width, event.Height);
      break;
    case EventKind::CloseRequest:
      RequestClose(record->Form);
      break;
    case EventKind::Press:
      PressControl(*record, event.Control);
      break;
    case EventKind::Release:
      ReleaseControl(*record, event.Control, event.Inside);
      break;
    // Already handled above; listed so that the switch names every kind.
    case EventKind::Tick:
      break;
  }
}

// --- Events ---

void FakeDesktop::PostMouseMove(WindowHandle window, float x, float y, std::int16_t button,
                                std::int16_t shift) {
  // The position comes before the button in this method's parameters and after it in
  // PostMouseDown; MouseEvent takes the button first.
  events_.push_back(MouseEvent(EventKind::MouseMove, window, button, shift, x, y));
}

void FakeDesktop::PostMouseDown(WindowHandle window, std::int16_t button, std::int16_t shift,
                                float x, float y) {
  events_.push_back(MouseEvent(EventKind::MouseDown, window, button, shift, x, y));
}

void FakeDesktop::PostResize(WindowHandle window, std::int32_t innerWidth,
                             std::int32_t innerHeight) {
  Event event = NewEvent(EventKind::Resize, window);
  event.Width = innerWidth;
  event.Height = innerHeight;
  events_.push_back(std::move(event));
}

void FakeDesktop::PostCloseRequest(WindowHandle window) {
  events_.push_back(NewEvent(EventKind::CloseRequest, window));
}

void FakeDesktop::PostPress(WindowHandle window, std::string control) {
  Event event = NewEvent(EventKind::Press, window);
  event.Control = std::move(control);
  events_.push_back(std::move(event));
}

void FakeDesktop::PostRelease(WindowHandle window, std::string control, bool inside) {
  Event event = NewEvent(EventKind::Release, window);
  event.Control = std::move(control);
  event.Inside = inside;
  events_.push_back(std::move(event));
}

void FakeDesktop::PostClick(WindowHandle window, const std::string& control) {
  // The press has to be queued first, since ReleaseControl clicks only a control that is held.
  PostPress(window, control);
  PostRelease(window, control, true);
}

void FakeDesktop::ScheduleAt(std::int64_t at, std::function<void()> action) {
  // Nothing runs here. The action waits until WaitForNextFrame or DispatchInModal reaches its
  // time; one whose time has already passed runs then without turning the clock back.
  scheduled_.emplace(at, std::move(action));
}

void FakeDesktop::PostTick() {
  // The enabled timers are taken at the moment of posting, one event for each.
  for (const std::size_t timer : timers_.EnabledTimers()) {
    Event event = NewEvent(EventKind::Tick, 0);
    event.Timer = timer;
    events_.push_back(std::move(event));
  }
}

// --- Contents ---

WindowHandle FakeDesktop::AddForeignWindow(std::string title, ScreenRect rect) {
  auto record = std::make_unique<WindowRecord>();
  record->Id = NewHandle();
  record->Design.Title = std::move(title);
  // Marks a window that is not the program's own: RunGuarded does not count it, and WindowRect
  // returns the given rectangle as it is, without converting from twips.
  record->Foreign = true;
  record->Form.Visible = true;
  record->ForeignRect = rect;
  // Read before the record is moved away in the next line.
  const WindowHandle handle = record->Id;
  windows_.Add(std::move(record));
  return handle;
}

void FakeDesktop::DestroyWindow(WindowHandle window) {
  Record("DestroyWindow(" + std::to_string(window) + ")");
  // Children first learn that their parent has gone, then go themselves.
  std::vector<WindowHandle> doomed{window};
  // The list grows while it is walked, so it is indexed: push_back may move its storage. A window
  // with a child and a grandchild yields all three, parents before children.
  for (std::size_t i = 0; i < doomed.size(); ++i) {
    for (const auto& record : windows_) {
      if (record->Form.Alive && record->Parent == doomed[i]) doomed.push_back(record->Id);
    }
  }
  for (const WindowHandle handle : doomed) {
    // The records are marked as gone, not removed here, which is why other methods check Alive
    // after finding one.
    if (WindowRecord* record = Find(handle)) MarkGone(record->Form);
  }
}

void FakeDesktop::SetTwipsPerPixel(std::int32_t x, std::int32_t y) noexcept {
  // Held at 1 or more, so the scale is never zero or negative.
  scale_.X = std::max(x, 1);
  scale_.Y = std::max(y, 1);
}

// Indexing creates an empty key when there is none and keeps the values of an existing one.
void FakeDesktop::AddRegistryKey(const std::string& path) { registry_[path]; }

void FakeDesktop::SetRegistryValue(const std::string& path, const std::string& name,
                                   RegistryValue value) {
  registry_[path][name] = std::move(value);
}

void FakeDesktop::ScriptDraws(const std::vector<float>& draws) {
  // Added behind the draws still waiting, not in place of them.
  scriptedDraws_.insert(scriptedDraws_.end(), draws.begin(), draws.end());
}

// --- Platform ---

void FakeDesktop::End() {
  Record("End");
  // Set before the throw, because RunGuarded leaves the state as it finds it.
  state_ = ProgramState::EndCalled;
  throw ProgramEnd{};
}

void FakeDesktop::Yield() {
  // Counted before the hook, which thus sees 1 on the first call. Events the hook posts are
  // handled in this same yield.
  ++yieldCount_;
  if (OnYield) OnYield(yieldCount_);
  RunPendingEvents();
}

void FakeDesktop::WaitForNextFrame() {
  ++waitCount_;
  if (OnWaitForNextFrame) OnWaitForNextFrame(waitCount_);
  RunPendingEvents();
  // Asleep until the refresh; input that comes before it is handled at once.
  const std::int64_t refresh = pacer_.NextFrameAt(now_);
  while (!Over() && RunNextScheduled(refresh)) {
    RunPendingEvents();
  }
  // Covers the rest of the way to the refresh, and does nothing when the last action was due
  // exactly then.
  AdvanceClock(refresh);
  RunPendingEvents();
}

// Runs one round of a modal wait. False means the program is over; true comes back both when the
// window has closed or hidden and when something scheduled has run, so the caller has to look at
// the window itself.
bool FakeDesktop::DispatchInModal(WindowHandle window) {
  RunPendingEvents();
  if (Over()) return false;
  const auto* record = Find(window);
  if (record == nullptr || !record->Form.Alive || !record->Form.Visible) return true;
  // With nothing pending and nothing to come, the program would wait for
  // the user for ever.
  if (!RunNextScheduled(std::nullopt)) throw RunStopped{};
  return true;
}

void FakeDesktop::AdvanceClock(std::int64_t at) {
  // The clock never passes stopAt_. With the clock at 90 and the limit at 100, a move to 120 adds
  // 10 to the idle time, leaves the clock at 100 and stops the run; a move to exactly 100 is
  // allowed.
  if (at > stopAt_) {
    if (stopAt_ > now_) {
      idleTime_ += stopAt_ - now_;
      now_ = stopAt_;
    }
    throw RunStopped{};
  }
  // A time in the past changes nothing, so the clock does not run backwards.
  if (at > now_) {
    idleTime_ += at - now_;
    now_ = at;
  }
}

// Runs the earliest thing due, a timer tick or a scheduled action, up to and including notAfter,
// or without limit when that is empty. False means that nothing was due.
bool FakeDesktop::RunNextScheduled(std::optional<std::int64_t> notAfter) {
  std::optional<std::int64_t> tickAt;
  // Without clocked ticks the timers fire only through PostTick.
  if (clockedTicks_) {
    if (const auto left = timers_.TimeToNextTick()) tickAt = now_ + *left;
  }
  // Input that comes at the same time as a tick is handled first.
  if (tickAt && (notAfter == std::nullopt || *tickAt <= *notAfter) &&
      (scheduled_.empty() || *tickAt < scheduled_.begin()->first)) {
    AdvanceClock(*tickAt);
    timers_.RunDue();
    return true;
  }
  if (scheduled_.empty()) return false;
  const auto next = scheduled_.begin();
  if (notAfter && next->first > *notAfter) return false;
  // May stop the run by throwing, which leaves the action scheduled.
  AdvanceClock(next->first);
  // Taken out and erased before it runs, because the action may schedule more or wait itself and
  // must not find itself still in the list.
  const std::function<void()> action = std::move(next->second);
  scheduled_.erase(next);
  if (action) action();
  return true;
}

void FakeDesktop::KeepLoaded(std::unique_ptr<Form> form) {
  // The desktop takes ownership, so the form lives on after the caller's pointer has gone.
  if (form) forms_.push_back(std::move(form));
}

std::unique_ptr<Picture> FakeDesktop::CreateSurfacePicture(std::int32_t width,
                                                           std::int32_t height) {
  Record("CreateSurfacePicture(" + std::to_string(width) + ", " + std::to_string(height) + ")");
  // Checked before the planned failures, so a size that cannot be held does not use one up. Both
  // cases return null.
  if (!Holdable(width, height)) return nullptr;
  if (failingPictures_ > 0) {
    --failingPictures_;
    return nullptr;
  }
  return std::make_unique<FakePicture>(width, height);
}

std::int32_t FakeDesktop::ScreenWidth() const noexcept {
  return PixelsToTwips(screenWidth_, scale_.X);
}

std::int32_t FakeDesktop::ScreenHeight() const noexcept {
  return PixelsToTwips(screenHeight_, scale_.Y);
}

void FakeDesktop::SetScreenMousePointer(std::int16_t pointer) {
  Record("SetScreenMousePointer(" + std::to_string(pointer) + ")");
  mousePointer_ = pointer;
}

void FakeDesktop::Randomize() {
  std::ostringstream call;
  // Seventeen digits keep close clock values apart in the log, where the stream's default of six
  // would merge them.
  call.precision(17);
  call << "Randomize(" << clock_ << ")";
  Record(call.str());
  generator_.Seed(clock_);
}

float FakeDesktop::Rnd() {
  ++drawCount_;
  // Scripted draws come first and leave the generator untouched, so its sequence goes on where it
  // was. Both kinds are counted.
  if (!scriptedDraws_.empty()) {
    const float draw = scriptedDraws_.front();
    scriptedDraws_.pop_front();
    return draw;
  }
  return generator_.NextSingle();
}

WindowHandle FakeDesktop::FindWindowByTitle(std::string_view title) {
  // Searched before the record is written, because the log line includes the result.
  const WindowHandle found = WindowTitled(title);
  Record("FindWindow(" + Quoted(title) + ") -> " + std::to_string(found));
  return found;
}

WindowHandle FakeDesktop::ForegroundWindow() {
  Record("GetForegroundWindow() -> " + std::to_string(foreground_));
  return foreground_;
}

std::int32_t FakeDesktop::ShowCursor(bool show) {
  cursorCount_ = StepCursorCount(cursorCount_, show);
  Record("ShowCursor(" + std::to_string(show ? 1 : 0) + ") -> " + std::to_string(cursorCount_));
  return cursorCount_;
}

std::optional<ScreenRect> FakeDesktop::WindowRect(WindowHandle window) {
  Record("GetWindowRect(" + std::to_string(window) + ")");
  const auto* record = Find(window);
  if (record == nullptr || !record->Form.Alive) return std::nullopt;
  if (record->Foreign) return record->ForeignRect;
  // The program's own windows keep their position in twips but their size in pixels, so only the
  // corner is converted. The size is the inner one, with no frame added.
  const std::int32_t left = TwipsToPixels(record->Form.Left, scale_.X);
  const std::int32_t top = TwipsToPixels(record->Form.Top, scale_.Y);
  return ScreenRect{left, top, left + record->Form.InnerWidth, top + record->Form.InnerHeight};
}

bool FakeDesktop::MakeChildOf(Window& window, WindowHandle parent) {
  Record("MakeChildOf(" + std::to_string(window.Handle()) + ", " + std::to_string(parent) + ")");
  auto* record = Find(window.Handle());
  if (record == nullptr || !record->Form.Alive) return false;
  // The style changes before the parent does, so a window that no parent
  // takes still carries the child bit, and keeps every other bit it had.
  record->Style |= kStyleChild;
  const auto* host = Find(parent);
  // Refuses a parent that is unknown, gone or the window itself, and keeps the earlier Parent.
  // DestroyWindow follows that link to find children.
  if (host == nullptr || !host->Form.Alive || parent == window.Handle()) return false;
  record->Parent = parent;
  return true;
}

void FakeDesktop::PostCloseRequest(Window& window) {
  Record("PostCloseRequest(" + std::to_string(window.Handle()) + ")");
  // Only queued: the window is still there when this returns, and the close is handled with the
  // pending events.
  PostCloseRequest(window.Handle());
}

std::optional<ScreenPoint> FakeDesktop::CursorPosition() {
  Record("GetCursorPos");
  return cursor_;
}

void FakeDesktop::AnimateCaptionZoom(Window& window, const ZoomRects& rects) {
  // The animation exists only as a log line; nothing is drawn and no time passes.
  const auto text = [](const ScreenRect& r) {
    return "(" + std::to_string(r.Left) + ", " + std::to_string(r.Top) + ", " +
           std::to_string(r.Right) + ", " + std::to_string(r.Bottom) + ")";
  };
  Record("AnimateCaptionZoom(" + std::to_string(window.Handle()) + ", " + text(rects.From) +
         " -> " + text(rects.To) + ")");
}

bool FakeDesktop::OpenAddress(Window& owner, std::string_view address) {
  Record("OpenAddress(" + std::to_string(owner.Handle()) + ", " + Quoted(address) + ")");
  return true;
}

std::unique_ptr<RegistryKey> FakeDesktop::OpenCurrentUserKey(std::string_view path) {
  const std::string key(path);
  // A key is found only under the full path it was added with; adding a deeper key does not create
  // its parents.
  const bool present = registry_.contains(key);
  Record("RegOpenKey(" + Quoted(path) + ") -> " + (present ? "0" : "2"));
  if (!present) return nullptr;
  return std::make_unique<FakeRegistryKey>(*this, key);
}

std::optional<std::int32_t> FakeDesktop::ChangeScreenSavePassword(std::string_view provider,
                                                                  WindowHandle owner) {
  Record("PwdChangePassword(" + Quoted(provider) + ", " + std::to_string(owner) + ")");
  if (!passwordChange_) return std::nullopt;
  return 1;
}

std::optional<std::int32_t> FakeDesktop::VerifyScreenSavePassword(WindowHandle owner) {
  Record("VerifyScreenSavePwd(" + std::to_string(owner) + ")");
  // No list of answers means that there is no verifier, and an empty list means that every check
  // gives 1. With the answers 0 and 5 the calls return 0, then 5, then 1 from there on.
  if (!verifierAnswers_) return std::nullopt;
  if (verifierAnswers_->empty()) return 1;
  const std::int32_t answer = verifierAnswers_->front();
  verifierAnswers_->pop_front();
  return answer;
}

// --- Records ---

void FakeDesktop::Record(std::string call) {
  if (recordCalls_) calls_.push_back(std::move(call));
}

std::string FakeDesktop::Quoted(std::string_view text) {
  std::string quoted = "\"";
  // Quotes inside the text are not escaped; the result serves the call log only.
  quoted.append(text);
  quoted.push_back('"');
  return quoted;
}

const WindowRecord* FakeDesktop::Find(WindowHandle window) const { return windows_.Find(window); }

WindowRecord* FakeDesktop::Find(WindowHandle window) { return windows_.Find(window); }

WindowHandle FakeDesktop::NewHandle() noexcept {
  // Handles go up in steps of 16 and are not taken back, so a window that has gone does not lend
  // its handle to a new one.
  const WindowHandle handle = nextHandle_;
  nextHandle_ += 0x10;
  return handle;
}

}  // namespace lumivane::platform::fake
