#include "platform/fake/fake_desktop.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <utility>

#include "platform/icon_file.h"

namespace lumivane::platform::fake {

namespace {

// Large enough for every screen a test makes, small enough that an absurd
// size is refused instead of exhausting memory.
constexpr std::int64_t kMaxPicturePixels = std::int64_t{1} << 26;

class FakePicture final : public Picture {
 public:
  FakePicture(std::int32_t width, std::int32_t height)
      : width_(width),
        height_(height),
        bits_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
              kFreshPicturePattern) {}
  std::span<std::uint32_t> Bits() noexcept override { return bits_; }
  std::int32_t Width() const noexcept override { return width_; }
  std::int32_t Height() const noexcept override { return height_; }

 private:
  std::int32_t width_;
  std::int32_t height_;
  std::vector<std::uint32_t> bits_;
};

// Twips to whole pixels, halves to even; sizes beyond the range saturate.
std::int32_t TwipsToPixels(std::int32_t twips, std::int32_t twipsPerPixel) noexcept {
  return static_cast<std::int32_t>(
      std::lrint(static_cast<double>(twips) / static_cast<double>(twipsPerPixel)));
}

std::int32_t PixelsToTwips(std::int32_t pixels, std::int32_t twipsPerPixel) noexcept {
  const std::int64_t twips = std::int64_t{pixels} * twipsPerPixel;
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(twips, std::numeric_limits<std::int32_t>::min(),
                               std::numeric_limits<std::int32_t>::max()));
}

// The width of a picture box's 3-D border on each side, in pixels.
constexpr std::int32_t kBoxBorder = 2;

std::string Quoted(std::string_view text) {
  std::string quoted = "\"";
  quoted.append(text);
  quoted.push_back('"');
  return quoted;
}

}  // namespace

class FakePictureBox final : public PictureBox {
 public:
  FakePictureBox(FakeDesktop& desktop, WindowHandle window, std::size_t index)
      : desktop_(desktop), window_(window), index_(index) {}

  float ScaleWidth() const noexcept override {
    const auto* box = Box();
    return box ? static_cast<float>(box->InnerWidth) : 0.0f;
  }
  float ScaleHeight() const noexcept override {
    const auto* box = Box();
    return box ? static_cast<float>(box->InnerHeight) : 0.0f;
  }
  void SetPicture(std::unique_ptr<Picture> picture) override {
    auto* box = LiveBox();
    if (box == nullptr || picture == nullptr) return;
    box->CurrentPicture = std::move(picture);
  }
  Picture* CurrentPicture() noexcept override {
    auto* box = Box();
    return box ? box->CurrentPicture.get() : nullptr;
  }
  void Refresh() override {
    if (auto* box = LiveBox()) desktop_.RefreshBox(*box);
  }

 private:
  FakeDesktop::BoxRecord* Box() const noexcept {
    auto* record = desktop_.Find(window_);
    return record ? record->Boxes[index_].get() : nullptr;
  }
  FakeDesktop::BoxRecord* LiveBox() const noexcept {
    auto* record = desktop_.Find(window_);
    return record != nullptr && record->Alive ? record->Boxes[index_].get() : nullptr;
  }

  FakeDesktop& desktop_;
  WindowHandle window_;
  std::size_t index_;
};

class FakeWindow final : public Window {
 public:
  FakeWindow(FakeDesktop& desktop, WindowHandle handle) : desktop_(desktop), handle_(handle) {
    const auto* record = desktop_.Find(handle_);
    for (std::size_t i = 0; record != nullptr && i < record->Boxes.size(); ++i) {
      boxes_.push_back(std::make_unique<FakePictureBox>(desktop_, handle_, i));
    }
  }
  ~FakeWindow() override {
    if (auto* record = desktop_.Find(handle_)) record->Alive = false;
  }
  FakeWindow(const FakeWindow&) = delete;
  FakeWindow& operator=(const FakeWindow&) = delete;

  WindowHandle Handle() const noexcept override { return handle_; }

  void SetSize(std::int32_t width, std::int32_t height) override {
    auto* record = Live();
    if (record == nullptr) return;
    desktop_.SetInnerSize(*record, TwipsToPixels(width, desktop_.twipsPerPixelX_),
                          TwipsToPixels(height, desktop_.twipsPerPixelY_));
  }
  void MoveTo(std::int32_t left, std::int32_t top) override {
    if (auto* record = Live()) {
      record->Left = left;
      record->Top = top;
    }
  }
  std::int32_t Width() const noexcept override {
    const auto* record = desktop_.Find(handle_);
    return record ? PixelsToTwips(record->InnerWidth, desktop_.twipsPerPixelX_) : 0;
  }
  std::int32_t Height() const noexcept override {
    const auto* record = desktop_.Find(handle_);
    return record ? PixelsToTwips(record->InnerHeight, desktop_.twipsPerPixelY_) : 0;
  }
  std::int32_t Left() const noexcept override {
    const auto* record = desktop_.Find(handle_);
    return record ? record->Left : 0;
  }
  std::int32_t Top() const noexcept override {
    const auto* record = desktop_.Find(handle_);
    return record ? record->Top : 0;
  }
  void SetWindowState(WindowState state) override {
    if (auto* record = Live()) record->State = state;
  }
  float ScaleWidth() const noexcept override {
    const auto* record = desktop_.Find(handle_);
    return record ? static_cast<float>(record->InnerWidth) : 0.0f;
  }
  float ScaleHeight() const noexcept override {
    const auto* record = desktop_.Find(handle_);
    return record ? static_cast<float>(record->InnerHeight) : 0.0f;
  }
  void Show() override {
    if (auto* record = Live()) desktop_.ShowWindow(*record);
  }
  void ShowModal() override {
    if (Live() != nullptr) desktop_.ShowModal(handle_);
  }
  void Hide() override {
    if (auto* record = Live()) record->Visible = false;
  }
  void Unload() override {
    auto* record = Live();
    if (record == nullptr) return;
    desktop_.Record("Unload(" + std::to_string(handle_) + ")");
    record->Alive = false;
    record->Visible = false;
  }
  void SetPicture(std::unique_ptr<Picture> picture) override {
    auto* record = Live();
    if (record == nullptr || picture == nullptr) return;
    record->CurrentPicture = std::move(picture);
  }
  Picture* CurrentPicture() noexcept override {
    auto* record = desktop_.Find(handle_);
    return record ? record->CurrentPicture.get() : nullptr;
  }
  void Refresh() override {
    if (auto* record = Live()) desktop_.RefreshWindow(*record);
  }
  void BitBlt(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
              std::int32_t sourceX, std::int32_t sourceY) override {
    if (auto* record = Live()) desktop_.BitBltWindow(*record, x, y, width, height, sourceX, sourceY);
  }
  void PlaceImage(std::size_t index, float left, float top, float width, float height) override {
    auto* record = Live();
    if (record == nullptr || index >= record->Images.size()) return;
    record->Images[index] = {left, top, width, height};
    desktop_.RepaintWindow(*record);
  }
  void DrawLine(std::int32_t x1, std::int32_t x2, std::int32_t y, Colour colour) override {
    if (auto* record = Live()) desktop_.DrawLineOnWindow(*record, x1, x2, y, colour);
  }
  PictureBox* FindPictureBox(std::string_view name) noexcept override {
    const auto* record = desktop_.Find(handle_);
    if (record == nullptr) return nullptr;
    for (std::size_t i = 0; i < record->Boxes.size(); ++i) {
      if (record->Boxes[i]->Name == name) return boxes_[i].get();
    }
    return nullptr;
  }
  bool SetControlMouseIcon(std::string_view control,
                           std::span<const std::uint8_t> cursorFile) override {
    desktop_.Record("SetControlMouseIcon(" + std::to_string(handle_) + ", " + Quoted(control) +
                    ")");
    auto* found = desktop_.FindControl(handle_, control);
    if (found == nullptr || !ReadIconFile(cursorFile)) return false;
    found->MouseIcon = cursorFile;
    return true;
  }
  bool SetTopmost() override {
    auto* record = Live();
    desktop_.Record("SetTopmost(" + std::to_string(handle_) + ")");
    if (record == nullptr) return false;
    record->Topmost = true;
    return true;
  }
  std::unique_ptr<Timer> CreateTimer(std::int32_t intervalMilliseconds,
                                     std::function<void()> tick) override;

 private:
  FakeDesktop::WindowRecord* Live() {
    auto* record = desktop_.Find(handle_);
    return record != nullptr && record->Alive ? record : nullptr;
  }

  FakeDesktop& desktop_;
  WindowHandle handle_;
  std::vector<std::unique_ptr<FakePictureBox>> boxes_;
};

class FakeTimer final : public Timer {
 public:
  FakeTimer(FakeDesktop& desktop, std::size_t index) : desktop_(desktop), index_(index) {}
  ~FakeTimer() override { desktop_.timers_[index_]->Alive = false; }
  FakeTimer(const FakeTimer&) = delete;
  FakeTimer& operator=(const FakeTimer&) = delete;

  void SetEnabled(bool enabled) override { desktop_.timers_[index_]->Enabled = enabled; }
  bool Enabled() const noexcept override { return desktop_.timers_[index_]->Enabled; }
  void SetInterval(std::int32_t milliseconds) override {
    desktop_.timers_[index_]->Interval = milliseconds;
  }

 private:
  FakeDesktop& desktop_;
  std::size_t index_;
};

std::unique_ptr<Timer> FakeWindow::CreateTimer(std::int32_t intervalMilliseconds,
                                               std::function<void()> tick) {
  auto record = std::make_unique<FakeDesktop::TimerRecord>();
  record->Window = handle_;
  record->Interval = intervalMilliseconds;
  record->Tick = std::move(tick);
  desktop_.timers_.push_back(std::move(record));
  return std::make_unique<FakeTimer>(desktop_, desktop_.timers_.size() - 1);
}

class FakeRegistryKey final : public RegistryKey {
 public:
  FakeRegistryKey(FakeDesktop& desktop, std::string path)
      : desktop_(desktop), path_(std::move(path)) {}
  ~FakeRegistryKey() override { desktop_.Record("RegCloseKey(" + Quoted(path_) + ")"); }
  FakeRegistryKey(const FakeRegistryKey&) = delete;
  FakeRegistryKey& operator=(const FakeRegistryKey&) = delete;

  std::optional<std::size_t> QueryValue(std::string_view name,
                                        std::span<std::uint8_t> buffer) override {
    desktop_.Record("RegQueryValue(" + Quoted(name) + ", " + std::to_string(buffer.size()) + ")");
    const auto key = desktop_.registry_.find(path_);
    if (key == desktop_.registry_.end()) return std::nullopt;
    const auto value = key->second.find(std::string(name));
    if (value == key->second.end()) return std::nullopt;
    const auto& data = value->second.Data;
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

FakeDesktop::~FakeDesktop() {
  // Forms hold windows and timers that refer back to the records.
  forms_.clear();
}

// --- Running ---

template <class Step>
void FakeDesktop::RunGuarded(const Step& step) {
  if (Over()) return;
  state_ = ProgramState::Running;
  try {
    step();
  } catch (const ProgramEnd&) {
    return;
  } catch (const RunStopped&) {
    state_ = ProgramState::Stopped;
    return;
  }
  const bool anyLoaded = std::any_of(windows_.begin(), windows_.end(), [](const auto& record) {
    return record->Alive && !record->Foreign;
  });
  if (!anyLoaded) state_ = ProgramState::NoWindowLeft;
}

void FakeDesktop::Start(const std::function<void()>& entry) {
  if (state_ != ProgramState::NotStarted) return;
  RunGuarded([&] {
    entry();
    RunPendingEvents();
  });
}

void FakeDesktop::DispatchEvents() {
  if (state_ == ProgramState::NotStarted) return;
  RunGuarded([&] { RunPendingEvents(); });
}

void FakeDesktop::Tick() {
  if (state_ == ProgramState::NotStarted) return;
  PostTick();
  DispatchEvents();
}

void FakeDesktop::Ticks(int count) {
  for (int i = 0; i < count && !Over(); ++i) Tick();
}

void FakeDesktop::RunPendingEvents() {
  while (!events_.empty() && !Over()) {
    const Event event = events_.front();
    events_.pop_front();
    Dispatch(event);
  }
}

void FakeDesktop::Dispatch(const Event& event) {
  if (event.Kind == EventKind::Tick) {
    TimerRecord& timer = *timers_[event.Timer];
    const auto* owner = Find(timer.Window);
    // A tick that comes while the previous one is being handled is dropped,
    // as the desktop merges a timer's pending ticks.
    if (!timer.Alive || !timer.Enabled || timer.Running || owner == nullptr || !owner->Alive ||
        !timer.Tick) {
      return;
    }
    timer.Running = true;
    struct RunningFlag {
      TimerRecord& Timer;
      ~RunningFlag() { Timer.Running = false; }
    } running{timer};
    timer.Tick();
    return;
  }
  WindowRecord* record = Find(event.Window);
  if (record == nullptr || !record->Alive) return;
  switch (event.Kind) {
    case EventKind::MouseMove:
      if (record->Events.MouseMove) {
        record->Events.MouseMove(event.Button, event.Shift, event.X, event.Y);
      }
      break;
    case EventKind::MouseDown:
      if (record->Events.MouseDown) {
        record->Events.MouseDown(event.Button, event.Shift, event.X, event.Y);
      }
      break;
    case EventKind::Resize:
      SetInnerSize(*record, event.Width, event.Height);
      break;
    case EventKind::CloseRequest:
      if (record->Events.CloseRequest) {
        bool cancel = false;
        record->Events.CloseRequest(cancel);
        if (!cancel) record->Alive = false;
      } else {
        record->Alive = false;
      }
      break;
    case EventKind::Press:
      if (auto* control = FindControl(event.Window, event.Control)) control->Pressed = true;
      break;
    case EventKind::Release: {
      auto* control = FindControl(event.Window, event.Control);
      if (control == nullptr || !control->Pressed) break;
      control->Pressed = false;
      if (!event.Inside) break;
      const auto handler = record->Events.Click.find(event.Control);
      if (handler != record->Events.Click.end() && handler->second) handler->second();
      break;
    }
    case EventKind::Tick:
      break;
  }
}

// --- Events ---

FakeDesktop::Event FakeDesktop::NewEvent(EventKind kind, WindowHandle window) {
  Event event;
  event.Kind = kind;
  event.Window = window;
  return event;
}

void FakeDesktop::PostMouseMove(WindowHandle window, float x, float y, std::int16_t button,
                                std::int16_t shift) {
  Event event = NewEvent(EventKind::MouseMove, window);
  event.Button = button;
  event.Shift = shift;
  event.X = x;
  event.Y = y;
  events_.push_back(std::move(event));
}

void FakeDesktop::PostMouseDown(WindowHandle window, std::int16_t button, std::int16_t shift,
                                float x, float y) {
  Event event = NewEvent(EventKind::MouseDown, window);
  event.Button = button;
  event.Shift = shift;
  event.X = x;
  event.Y = y;
  events_.push_back(std::move(event));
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
  PostPress(window, control);
  PostRelease(window, control, true);
}

void FakeDesktop::ScheduleAt(std::int64_t at, std::function<void()> action) {
  scheduled_.emplace(at, std::move(action));
}

void FakeDesktop::PostTick() {
  for (std::size_t i = 0; i < timers_.size(); ++i) {
    if (timers_[i]->Alive && timers_[i]->Enabled) {
      Event event = NewEvent(EventKind::Tick, timers_[i]->Window);
      event.Timer = i;
      events_.push_back(std::move(event));
    }
  }
}

// --- Contents ---

WindowHandle FakeDesktop::AddForeignWindow(std::string title, ScreenRect rect) {
  auto record = std::make_unique<WindowRecord>();
  record->Handle = NewHandle();
  record->Design.Title = std::move(title);
  record->Foreign = true;
  record->Visible = true;
  record->ForeignRect = rect;
  const WindowHandle handle = record->Handle;
  windows_.push_back(std::move(record));
  return handle;
}

void FakeDesktop::DestroyWindow(WindowHandle window) {
  Record("DestroyWindow(" + std::to_string(window) + ")");
  // Children first learn that their parent has gone, then go themselves.
  std::vector<WindowHandle> doomed{window};
  for (std::size_t i = 0; i < doomed.size(); ++i) {
    for (const auto& record : windows_) {
      if (record->Alive && record->Parent == doomed[i]) doomed.push_back(record->Handle);
    }
  }
  for (const WindowHandle handle : doomed) {
    if (auto* record = Find(handle)) {
      record->Alive = false;
      record->Visible = false;
    }
  }
}

void FakeDesktop::SetTwipsPerPixel(std::int32_t x, std::int32_t y) noexcept {
  twipsPerPixelX_ = std::max(x, 1);
  twipsPerPixelY_ = std::max(y, 1);
}

void FakeDesktop::AddRegistryKey(const std::string& path) { registry_[path]; }

void FakeDesktop::SetRegistryValue(const std::string& path, const std::string& name,
                                   RegistryValue value) {
  registry_[path][name] = std::move(value);
}

void FakeDesktop::ScriptDraws(const std::vector<float>& draws) {
  scriptedDraws_.insert(scriptedDraws_.end(), draws.begin(), draws.end());
}

// --- Observations ---

int FakeDesktop::CountCalls(std::string_view prefix) const {
  return static_cast<int>(std::count_if(calls_.begin(), calls_.end(), [&](const std::string& c) {
    return std::string_view(c).substr(0, prefix.size()) == prefix;
  }));
}

WindowHandle FakeDesktop::WindowTitled(std::string_view title) const {
  for (const auto& record : windows_) {
    if (record->Alive && record->Design.Title == title) return record->Handle;
  }
  return 0;
}

bool FakeDesktop::IsLoaded(WindowHandle window) const {
  const auto* record = Find(window);
  return record != nullptr && record->Alive;
}

bool FakeDesktop::IsVisible(WindowHandle window) const {
  const auto* record = Find(window);
  return record != nullptr && record->Alive && record->Visible;
}

bool FakeDesktop::IsTopmost(WindowHandle window) const {
  const auto* record = Find(window);
  return record != nullptr && record->Topmost;
}

const ScreenImage& FakeDesktop::Screen(WindowHandle window) const {
  const auto* record = Find(window);
  return record ? record->Image : noScreen_;
}

const Picture* FakeDesktop::PictureOf(WindowHandle window) const {
  const auto* record = Find(window);
  return record ? record->CurrentPicture.get() : nullptr;
}

Picture* FakeDesktop::PictureOf(WindowHandle window) {
  auto* record = Find(window);
  return record ? record->CurrentPicture.get() : nullptr;
}

const FormDesign* FakeDesktop::DesignOf(WindowHandle window) const {
  const auto* record = Find(window);
  return record ? &record->Design : nullptr;
}

const ScreenImage& FakeDesktop::BoxScreen(WindowHandle window, std::string_view box) const {
  const auto* found = FindBox(window, box);
  return found ? found->Image : noScreen_;
}

const Picture* FakeDesktop::BoxPictureOf(WindowHandle window, std::string_view box) const {
  const auto* found = FindBox(window, box);
  return found ? found->CurrentPicture.get() : nullptr;
}

std::vector<std::int64_t> FakeDesktop::BoxRefreshTimes(WindowHandle window,
                                                      std::string_view box) const {
  const auto* found = FindBox(window, box);
  return found ? found->RefreshTimes : std::vector<std::int64_t>{};
}

std::vector<DrawnLine> FakeDesktop::LinesOf(WindowHandle window) const {
  const auto* record = Find(window);
  return record ? record->Lines : std::vector<DrawnLine>{};
}

bool FakeDesktop::IsPressed(WindowHandle window, std::string_view control) const {
  const auto* found = FindControl(window, control);
  return found != nullptr && found->Pressed;
}

ShownPointer FakeDesktop::PointerAt(WindowHandle window, float x, float y) const {
  if (mousePointer_ != kPointerDefault) return {PointerKind::Hourglass, {}};
  const auto* record = Find(window);
  if (record == nullptr) return {};
  for (const ControlRecord& control : record->Controls) {
    const bool inside = x >= control.Left && x < control.Left + control.Width &&
                        y >= control.Top && y < control.Top + control.Height;
    if (!inside) continue;
    if (control.MousePointer == kPointerCustom && !control.MouseIcon.empty()) {
      return {PointerKind::Icon, control.MouseIcon};
    }
    return {};
  }
  return {};
}

// --- Platform ---

void FakeDesktop::End() {
  Record("End");
  state_ = ProgramState::EndCalled;
  throw ProgramEnd{};
}

void FakeDesktop::Yield() {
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
  AdvanceClock(refresh);
  RunPendingEvents();
}

void FakeDesktop::ShowModal(WindowHandle window) {
  Record("ShowModal(" + std::to_string(window) + ")");
  if (auto* record = Find(window)) ShowWindow(*record);
  for (;;) {
    RunPendingEvents();
    const auto* record = Find(window);
    if (Over() || record == nullptr || !record->Alive || !record->Visible) return;
    // With nothing pending and nothing to come, the program would wait for
    // the user for ever.
    if (!RunNextScheduled(std::nullopt)) throw RunStopped{};
  }
}

void FakeDesktop::AdvanceClock(std::int64_t at) {
  if (at > stopAt_) {
    if (stopAt_ > now_) {
      idleTime_ += stopAt_ - now_;
      now_ = stopAt_;
    }
    throw RunStopped{};
  }
  if (at > now_) {
    idleTime_ += at - now_;
    now_ = at;
  }
}

bool FakeDesktop::RunNextScheduled(std::optional<std::int64_t> notAfter) {
  if (scheduled_.empty()) return false;
  const auto next = scheduled_.begin();
  if (notAfter && next->first > *notAfter) return false;
  AdvanceClock(next->first);
  const std::function<void()> action = std::move(next->second);
  scheduled_.erase(next);
  if (action) action();
  return true;
}

void FakeDesktop::KeepLoaded(std::unique_ptr<Form> form) {
  if (form) forms_.push_back(std::move(form));
}

std::unique_ptr<Window> FakeDesktop::CreateForm(const FormDesign& design, FormEvents events) {
  Record("CreateForm(" + Quoted(design.Title) + ")");
  if (failNextForm_) {
    failNextForm_ = false;
    return nullptr;
  }
  auto record = std::make_unique<WindowRecord>();
  record->Handle = NewHandle();
  record->Design = design;
  record->Events = std::move(events);
  record->Style = design.Border ? kBorderedFormStyle : kBorderlessFormStyle;
  const auto pixelsX = [this](std::int32_t twips) {
    return static_cast<float>(twips) / static_cast<float>(twipsPerPixelX_);
  };
  const auto pixelsY = [this](std::int32_t twips) {
    return static_cast<float>(twips) / static_cast<float>(twipsPerPixelY_);
  };
  if (design.ClientWidth > 0 && design.ClientHeight > 0) {
    record->InnerWidth = TwipsToPixels(design.ClientWidth, twipsPerPixelX_);
    record->InnerHeight = TwipsToPixels(design.ClientHeight, twipsPerPixelY_);
    record->Image.Width = record->InnerWidth;
    record->Image.Height = record->InnerHeight;
    record->Image.Pixels.assign(static_cast<std::size_t>(record->InnerWidth) *
                                    static_cast<std::size_t>(record->InnerHeight),
                                design.BackColour.value_or(kWindowBackground));
  }
  for (const LabelDesign& label : design.Labels) {
    record->Controls.push_back({label.Name, ControlKind::Label, pixelsX(label.Left),
                                pixelsY(label.Top), pixelsX(label.Width), pixelsY(label.Height),
                                label.MousePointer, {}, false});
  }
  for (const ButtonDesign& button : design.Buttons) {
    record->Controls.push_back({button.Name, ControlKind::Button, pixelsX(button.Left),
                                pixelsY(button.Top), pixelsX(button.Width), pixelsY(button.Height),
                                button.MousePointer, {}, false});
  }
  for (const PictureBoxDesign& box : design.PictureBoxes) {
    record->Controls.push_back({box.Name, ControlKind::PictureBox, pixelsX(box.Left),
                                pixelsY(box.Top), pixelsX(box.Width), pixelsY(box.Height),
                                box.MousePointer, {}, false});
    auto boxRecord = std::make_unique<BoxRecord>();
    boxRecord->Name = box.Name;
    const std::int32_t border = box.Border ? 2 * kBoxBorder : 0;
    boxRecord->InnerWidth = std::max(TwipsToPixels(box.Width, twipsPerPixelX_) - border, 0);
    boxRecord->InnerHeight = std::max(TwipsToPixels(box.Height, twipsPerPixelY_) - border, 0);
    boxRecord->Image.Width = boxRecord->InnerWidth;
    boxRecord->Image.Height = boxRecord->InnerHeight;
    boxRecord->Image.Pixels.assign(static_cast<std::size_t>(boxRecord->InnerWidth) *
                                       static_cast<std::size_t>(boxRecord->InnerHeight),
                                   box.BackColour);
    record->Boxes.push_back(std::move(boxRecord));
  }
  // Image controls start where the design puts them.
  for (const ImageDesign& image : design.Images) {
    const auto x = static_cast<float>(twipsPerPixelX_);
    const auto y = static_cast<float>(twipsPerPixelY_);
    record->Images.push_back({static_cast<float>(image.Left) / x, static_cast<float>(image.Top) / y,
                              static_cast<float>(image.Width) / x,
                              static_cast<float>(image.Height) / y});
    record->ImagePictures.push_back(DecodeJpeg(image.Jpeg));
  }
  const WindowHandle handle = record->Handle;
  windows_.push_back(std::move(record));
  return std::make_unique<FakeWindow>(*this, handle);
}

std::unique_ptr<Picture> FakeDesktop::CreateSurfacePicture(std::int32_t width,
                                                           std::int32_t height) {
  Record("CreateSurfacePicture(" + std::to_string(width) + ", " + std::to_string(height) + ")");
  if (width < 1 || height < 1 || std::int64_t{width} * height > kMaxPicturePixels) return nullptr;
  if (failingPictures_ > 0) {
    --failingPictures_;
    return nullptr;
  }
  return std::make_unique<FakePicture>(width, height);
}

std::int32_t FakeDesktop::ScreenWidth() const noexcept {
  return PixelsToTwips(screenWidth_, twipsPerPixelX_);
}

std::int32_t FakeDesktop::ScreenHeight() const noexcept {
  return PixelsToTwips(screenHeight_, twipsPerPixelY_);
}

void FakeDesktop::SetScreenMousePointer(std::int16_t pointer) {
  Record("SetScreenMousePointer(" + std::to_string(pointer) + ")");
  mousePointer_ = pointer;
}

void FakeDesktop::Randomize() {
  std::ostringstream call;
  call.precision(17);
  call << "Randomize(" << clock_ << ")";
  Record(call.str());
  generator_.Seed(clock_);
}

float FakeDesktop::Rnd() {
  ++drawCount_;
  if (!scriptedDraws_.empty()) {
    const float draw = scriptedDraws_.front();
    scriptedDraws_.pop_front();
    return draw;
  }
  return generator_.NextSingle();
}

WindowHandle FakeDesktop::FindWindowByTitle(std::string_view title) {
  const WindowHandle found = WindowTitled(title);
  Record("FindWindow(" + Quoted(title) + ") -> " + std::to_string(found));
  return found;
}

WindowHandle FakeDesktop::ForegroundWindow() {
  Record("GetForegroundWindow() -> " + std::to_string(foreground_));
  return foreground_;
}

std::int32_t FakeDesktop::ShowCursor(bool show) {
  if (show) {
    if (cursorCount_ < std::numeric_limits<std::int32_t>::max()) ++cursorCount_;
  } else if (cursorCount_ > std::numeric_limits<std::int32_t>::min()) {
    --cursorCount_;
  }
  Record("ShowCursor(" + std::to_string(show ? 1 : 0) + ") -> " + std::to_string(cursorCount_));
  return cursorCount_;
}

std::optional<ScreenRect> FakeDesktop::WindowRect(WindowHandle window) {
  Record("GetWindowRect(" + std::to_string(window) + ")");
  const auto* record = Find(window);
  if (record == nullptr || !record->Alive) return std::nullopt;
  if (record->Foreign) return record->ForeignRect;
  const std::int32_t left = TwipsToPixels(record->Left, twipsPerPixelX_);
  const std::int32_t top = TwipsToPixels(record->Top, twipsPerPixelY_);
  return ScreenRect{left, top, left + record->InnerWidth, top + record->InnerHeight};
}

bool FakeDesktop::MakeChildOf(Window& window, WindowHandle parent) {
  Record("MakeChildOf(" + std::to_string(window.Handle()) + ", " + std::to_string(parent) + ")");
  auto* record = Find(window.Handle());
  if (record == nullptr || !record->Alive) return false;
  // The style changes before the parent does, so a window that no parent
  // takes still carries the child bit, and keeps every other bit it had.
  record->Style |= kStyleChild;
  const auto* host = Find(parent);
  if (host == nullptr || !host->Alive || parent == window.Handle()) return false;
  record->Parent = parent;
  return true;
}

void FakeDesktop::PostCloseRequest(Window& window) {
  Record("PostCloseRequest(" + std::to_string(window.Handle()) + ")");
  PostCloseRequest(window.Handle());
}

std::optional<ScreenPoint> FakeDesktop::CursorPosition() {
  Record("GetCursorPos");
  return cursor_;
}

void FakeDesktop::AnimateCaptionZoom(Window& window, const ZoomRects& rects) {
  const auto text = [](const ScreenRect& r) {
    return "(" + std::to_string(r.Left) + ", " + std::to_string(r.Top) + ", " +
           std::to_string(r.Right) + ", " + std::to_string(r.Bottom) + ")";
  };
  Record("AnimateCaptionZoom(" + std::to_string(window.Handle()) + ", " + text(rects.From) +
         " -> " + text(rects.To) + ")");
}

bool FakeDesktop::OpenAddress(std::string_view address) {
  Record("OpenAddress(" + Quoted(address) + ")");
  return true;
}

std::unique_ptr<RegistryKey> FakeDesktop::OpenCurrentUserKey(std::string_view path) {
  const std::string key(path);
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
  if (!verifierAnswers_) return std::nullopt;
  if (verifierAnswers_->empty()) return 1;
  const std::int32_t answer = verifierAnswers_->front();
  verifierAnswers_->pop_front();
  return answer;
}

// --- Windows ---

void FakeDesktop::SetInnerSize(WindowRecord& record, std::int32_t width, std::int32_t height) {
  if (record.InnerWidth == width && record.InnerHeight == height) return;
  record.InnerWidth = width;
  record.InnerHeight = height;
  // A window far larger than any screen shows nothing rather than holding
  // gigabytes of image.
  const bool showable = width > 0 && height > 0 && std::int64_t{width} * height <= kMaxPicturePixels;
  record.Image.Width = showable ? width : 0;
  record.Image.Height = showable ? height : 0;
  record.Image.Pixels.assign(static_cast<std::size_t>(record.Image.Width) *
                                 static_cast<std::size_t>(record.Image.Height),
                             record.Design.BackColour.value_or(kWindowBackground));
  DrawImageControls(record);
  if (record.Events.Resize) record.Events.Resize();
}

void FakeDesktop::ShowWindow(WindowRecord& record) {
  record.Visible = true;
  if (record.ShownOnce) return;
  record.ShownOnce = true;
  // The desktop reports the size once when the window first appears.
  if (record.Events.Resize) record.Events.Resize();
}

void FakeDesktop::RefreshWindow(WindowRecord& record) {
  ++refreshCount_;
  CopyPicture(record);
  DrawImageControls(record);
}

void FakeDesktop::RepaintWindow(WindowRecord& record) {
  std::fill(record.Image.Pixels.begin(), record.Image.Pixels.end(),
            record.Design.BackColour.value_or(kWindowBackground));
  CopyPicture(record);
  DrawImageControls(record);
}

void FakeDesktop::CopyPicture(WindowRecord& record) {
  Picture* picture = record.CurrentPicture.get();
  if (picture == nullptr) return;
  ScreenImage& image = record.Image;
  const auto bits = picture->Bits();
  const std::int32_t rows = std::min(image.Height, picture->Height());
  const std::int32_t columns = std::min(image.Width, picture->Width());
  for (std::int32_t row = 0; row < rows; ++row) {
    // The picture's rows run bottom-up, the screen's top-down.
    const std::size_t from =
        static_cast<std::size_t>(picture->Height() - 1 - row) * static_cast<std::size_t>(picture->Width());
    const std::size_t to = static_cast<std::size_t>(row) * static_cast<std::size_t>(image.Width);
    std::copy_n(bits.begin() + static_cast<std::ptrdiff_t>(from), columns,
                image.Pixels.begin() + static_cast<std::ptrdiff_t>(to));
  }
}

void FakeDesktop::RefreshBox(BoxRecord& box) {
  ++refreshCount_;
  box.RefreshTimes.push_back(now_);
  Picture* picture = box.CurrentPicture.get();
  if (picture == nullptr) return;
  ScreenImage& image = box.Image;
  const auto bits = picture->Bits();
  const std::int32_t rows = std::min(image.Height, picture->Height());
  const std::int32_t columns = std::min(image.Width, picture->Width());
  for (std::int32_t row = 0; row < rows; ++row) {
    const std::size_t from = static_cast<std::size_t>(picture->Height() - 1 - row) *
                             static_cast<std::size_t>(picture->Width());
    const std::size_t to = static_cast<std::size_t>(row) * static_cast<std::size_t>(image.Width);
    std::copy_n(bits.begin() + static_cast<std::ptrdiff_t>(from), columns,
                image.Pixels.begin() + static_cast<std::ptrdiff_t>(to));
  }
}

void FakeDesktop::BitBltWindow(WindowRecord& record, std::int32_t x, std::int32_t y,
                               std::int32_t width, std::int32_t height, std::int32_t sourceX,
                               std::int32_t sourceY) {
  ++bitBltCount_;
  Record("BitBlt(" + std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(width) +
         ", " + std::to_string(height) + ", " + std::to_string(sourceX) + ", " +
         std::to_string(sourceY) + ")");
  ScreenImage& image = record.Image;
  // Clip the target to the window, and to where the source lies inside it.
  const std::int64_t shiftX = std::int64_t{sourceX} - x;
  const std::int64_t shiftY = std::int64_t{sourceY} - y;
  const std::int64_t left = std::max<std::int64_t>({x, 0, -shiftX});
  const std::int64_t top = std::max<std::int64_t>({y, 0, -shiftY});
  const std::int64_t right =
      std::min<std::int64_t>({std::int64_t{x} + width, image.Width, image.Width - shiftX});
  const std::int64_t bottom =
      std::min<std::int64_t>({std::int64_t{y} + height, image.Height, image.Height - shiftY});
  if (left >= right || top >= bottom) return;
  const auto w = static_cast<std::size_t>(right - left);
  std::vector<std::uint32_t> block(w * static_cast<std::size_t>(bottom - top));
  const auto index = [&](std::int64_t column, std::int64_t row) {
    return static_cast<std::ptrdiff_t>(row * image.Width + column);
  };
  for (std::int64_t row = top; row < bottom; ++row) {
    std::copy_n(image.Pixels.begin() + index(left + shiftX, row + shiftY), w,
                block.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(row - top) * w));
  }
  for (std::int64_t row = top; row < bottom; ++row) {
    std::copy_n(block.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(row - top) * w), w,
                image.Pixels.begin() + index(left, row));
  }
}

void FakeDesktop::DrawImageControls(WindowRecord& record) {
  ScreenImage& screen = record.Image;
  // Whole pixels of a control's edge, halves to even; far-off values are
  // held where they cannot overflow.
  const auto pixel = [](float v) {
    if (!(v == v)) return std::int64_t{0};
    return static_cast<std::int64_t>(std::lrint(std::clamp(static_cast<double>(v), -1e9, 1e9)));
  };
  for (std::size_t i = 0; i < record.Images.size(); ++i) {
    const auto& picture = record.ImagePictures[i];
    if (!picture) continue;
    const ImageBounds& bounds = record.Images[i];
    const std::int64_t left = pixel(bounds.Left);
    const std::int64_t top = pixel(bounds.Top);
    // The picture keeps its own size and is cut off at the control's edges.
    const std::int64_t columns = std::min<std::int64_t>(picture->Width, pixel(bounds.Width));
    const std::int64_t rows = std::min<std::int64_t>(picture->Height, pixel(bounds.Height));
    for (std::int64_t y = 0; y < rows; ++y) {
      const std::int64_t screenY = top + y;
      if (screenY < 0 || screenY >= screen.Height) continue;
      for (std::int64_t x = 0; x < columns; ++x) {
        const std::int64_t screenX = left + x;
        if (screenX < 0 || screenX >= screen.Width) continue;
        screen.Pixels[static_cast<std::size_t>(screenY * screen.Width + screenX)] =
            picture->Pixels[static_cast<std::size_t>(y * picture->Width + x)];
      }
    }
  }
}

std::uint32_t FakeDesktop::WindowStyle(WindowHandle window) const {
  const WindowRecord* record = Find(window);
  return record ? record->Style : 0U;
}

WindowHandle FakeDesktop::ParentOf(WindowHandle window) const {
  const WindowRecord* record = Find(window);
  return record ? record->Parent : 0;
}

std::vector<ImageBounds> FakeDesktop::ImagesOf(WindowHandle window) const {
  const WindowRecord* record = Find(window);
  return record ? record->Images : std::vector<ImageBounds>{};
}

void FakeDesktop::DrawLineOnWindow(WindowRecord& record, std::int32_t x1, std::int32_t x2,
                                   std::int32_t y, Colour colour) {
  record.Lines.push_back({x1, x2, y, colour});
  ScreenImage& image = record.Image;
  if (y < 0 || y >= image.Height) return;
  const std::int32_t from = std::max(std::min(x1, x2), 0);
  const std::int32_t to = std::min(std::max(x1, x2), image.Width - 1);
  for (std::int32_t x = from; x <= to; ++x) {
    image.Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.Width) +
                 static_cast<std::size_t>(x)] = colour;
  }
}

void FakeDesktop::Record(std::string call) {
  if (recordCalls_) calls_.push_back(std::move(call));
}

FakeDesktop::ControlRecord* FakeDesktop::FindControl(WindowHandle window, std::string_view name) {
  auto* record = Find(window);
  if (record == nullptr) return nullptr;
  for (auto& control : record->Controls) {
    if (control.Name == name) return &control;
  }
  return nullptr;
}

const FakeDesktop::ControlRecord* FakeDesktop::FindControl(WindowHandle window,
                                                           std::string_view name) const {
  const auto* record = Find(window);
  if (record == nullptr) return nullptr;
  for (const auto& control : record->Controls) {
    if (control.Name == name) return &control;
  }
  return nullptr;
}

const FakeDesktop::BoxRecord* FakeDesktop::FindBox(WindowHandle window,
                                                   std::string_view name) const {
  const auto* record = Find(window);
  if (record == nullptr) return nullptr;
  for (const auto& box : record->Boxes) {
    if (box->Name == name) return box.get();
  }
  return nullptr;
}

FakeDesktop::WindowRecord* FakeDesktop::Find(WindowHandle window) {
  for (auto& record : windows_) {
    if (record->Handle == window) return record.get();
  }
  return nullptr;
}

const FakeDesktop::WindowRecord* FakeDesktop::Find(WindowHandle window) const {
  for (const auto& record : windows_) {
    if (record->Handle == window) return record.get();
  }
  return nullptr;
}

WindowHandle FakeDesktop::NewHandle() noexcept {
  const WindowHandle handle = nextHandle_;
  nextHandle_ += 0x10;
  return handle;
}

}  // namespace lumivane::platform::fake
