#include "platform/form/form_keyboard.h"

#include <initializer_list>
#include <utility>

namespace lumivane::platform {

namespace {

// The buttons of the list that there are, in its order.
[[nodiscard]] std::vector<std::size_t> Present(
    std::initializer_list<std::optional<std::size_t>> buttons) {
  std::vector<std::size_t> present;
  for (const std::optional<std::size_t>& button : buttons) {
    if (button) present.push_back(*button);
  }
  return present;
}

}  // namespace

FormKeyboard::FormKeyboard(std::vector<std::size_t> stops) : focus_(std::move(stops)) {}

KeyboardAction FormKeyboard::Key(FocusKey key) {
  switch (key) {
    case FocusKey::Tab:
    case FocusKey::ShiftTab: {
      // The button left and the one reached; a Space held on the first
      // lets go with it.
      const std::optional<std::size_t> before = focus_.Focused();
      if (!focus_.Move(key == FocusKey::ShiftTab)) return {};
      return {.Redraw = Present({before, focus_.Focused()})};
    }
    case FocusKey::SpaceDown:
      return {.Redraw = Present({focus_.SpaceDown()})};
    case FocusKey::SpaceUp: {
      const std::optional<std::size_t> released = focus_.SpaceUp();
      return {.Redraw = Present({released}), .Click = released};
    }
    case FocusKey::Enter:
      return {.Click = focus_.Enter()};
  }
  return {};
}

KeyboardAction FormKeyboard::PressedWithMouse(std::size_t button) {
  const std::optional<std::size_t> before = focus_.Focused();
  const std::optional<std::size_t> released = focus_.CancelSpace();
  // The focus moved: the button that had it; else the one Space let go.
  if (focus_.FocusOn(button)) return {.Redraw = Present({before})};
  return {.Redraw = Present({released})};
}

KeyboardAction FormKeyboard::ChangeKeyboard(bool has) {
  if (has == hasKeyboard_) return {};
  hasKeyboard_ = has;
  if (!has) (void)focus_.CancelSpace();
  // The focused button gains or loses its focus rectangle (and its press).
  return {.Redraw = Present({focus_.Focused()})};
}

}  // namespace lumivane::platform
