// ControlPress: the primary mouse button held on a form's label or button.
//
// A click is a press and a release over the same control.  While the button
// is held, the control shows pressed only while the pointer is over it; a
// release elsewhere clicks nothing.  One control of a form is held at most.
#pragma once

#include <cstddef>
#include <optional>

namespace lumivane::platform {

class ControlPress {
 public:
  // The button goes down over the control (an index of the backend's).
  void Press(std::size_t control) noexcept {
    held_ = control;
    pressed_ = true;
  }
  // The pointer moves while the button is held; returns whether the held
  // control's pressed look changed.
  bool Drag(bool overHeld) noexcept {
    if (!held_ || pressed_ == overHeld) return false;
    pressed_ = overHeld;
    return true;
  }
  // The button comes up over the held control or elsewhere: the control to
  // click, if any.  Nothing is held afterwards.
  std::optional<std::size_t> Release(bool overHeld) noexcept {
    const std::optional<std::size_t> held = held_;
    Cancel();
    return overHeld ? held : std::nullopt;
  }
  // Forgets the press without a click (the window has gone).
  void Cancel() noexcept {
    held_.reset();
    pressed_ = false;
  }

  [[nodiscard]] std::optional<std::size_t> Held() const noexcept { return held_; }
  // Whether the control shows pressed now.
  [[nodiscard]] bool IsPressed(std::size_t control) const noexcept {
    return pressed_ && held_ == control;
  }

 private:
  std::optional<std::size_t> held_;
  bool pressed_ = false;
};

}  // namespace lumivane::platform
