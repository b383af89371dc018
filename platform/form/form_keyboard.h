// FormKeyboard: what the keyboard does to a form's push buttons, the same on
// every desktop.  A backend reads its keys as FocusKeys, tells of a button
// pressed with the mouse and of its window gaining or losing the keyboard;
// each answer names the buttons whose look changed, to be drawn again, and
// the button to click once they are.  The backend draws each button from
// ShowsFocus and ShowsPressed, and keeps no keyboard state of its own.
//
// The tab order, Space and Enter are KeyboardFocus's rules.  On top of them:
// the focused button shows its focus rectangle only while the window has the
// keyboard, and a Space held when the keyboard goes elsewhere clicks
// nothing.  Keys come only from a window with the keyboard; a window without
// buttons has no use for them.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "platform/form/keyboard_focus.h"

namespace lumivane::platform {

// The keys that act on a form's buttons, as a backend reads them.
enum class FocusKey {
  Tab,        // Tab going down
  ShiftTab,   // Tab going down with Shift held (or the desktop's back-tab key)
  SpaceDown,  // Space going down, and again each time the held key repeats
  SpaceUp,    // Space coming up
  Enter,      // Return or the keypad's Enter going down
};

// What a backend does after a key or a change of focus: draws the buttons in
// Redraw again, in that order, then raises the click of Click, if any.
// Buttons are counted as TabStops counts them.
struct KeyboardAction {
  std::vector<std::size_t> Redraw;
  std::optional<std::size_t> Click;

  bool operator==(const KeyboardAction&) const = default;
};

class FormKeyboard {
 public:
  FormKeyboard() = default;
  // The tab stops of the form's design (TabStops).
  explicit FormKeyboard(std::vector<std::size_t> stops);

  [[nodiscard]] bool HasStops() const noexcept { return focus_.HasStops(); }
  // The button that holds the focus, whether or not it shows it.
  [[nodiscard]] std::optional<std::size_t> Focused() const noexcept { return focus_.Focused(); }
  [[nodiscard]] bool HasKeyboard() const noexcept { return hasKeyboard_; }

  // A key on the window.
  KeyboardAction Key(FocusKey key);
  // The primary mouse button went down on the button: it takes the focus,
  // and a held Space lets go without a click.  The pressed button draws
  // itself for its press, so it is not in Redraw unless Space was held on it.
  KeyboardAction PressedWithMouse(std::size_t button);
  // The window gained (has) or lost the keyboard.
  KeyboardAction ChangeKeyboard(bool has);

  // Whether the button shows the dotted focus rectangle now.
  [[nodiscard]] bool ShowsFocus(std::size_t button) const noexcept {
    return hasKeyboard_ && focus_.Focused() == button;
  }
  // Whether the button shows pressed by the Space key now.
  [[nodiscard]] bool ShowsPressed(std::size_t button) const noexcept {
    return focus_.IsSpacePressed(button);
  }

 private:
  KeyboardFocus focus_;
  bool hasKeyboard_ = false;
};

}  // namespace lumivane::platform
