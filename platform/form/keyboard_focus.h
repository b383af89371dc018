// The keyboard on a form's controls: the tab order, which control holds the
// focus, and the keys that press a push button.
//
// The tab order is the TabIndex of the design's controls.  The tab stops are
// the controls that can take the focus, and of the controls a design has,
// only push buttons can: a label never takes the focus (its click is the
// mouse's alone), and a picture box of these designs only shows pictures.
// The first stop in tab order holds the focus when the form shows; Tab moves
// it on to the next stop, Shift+Tab back, both round the ends.  A click on a
// button gives it the focus too.
//
// The keys on the focused button: Space going down shows it pressed and
// Space coming up clicks it; Enter clicks it at once.  A press that loses
// the focus before Space comes up clicks nothing.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace lumivane::platform {

// The design's buttons, as indices into FormDesign::Buttons, in tab order:
// by TabIndex, equal ones in the order of the design.
[[nodiscard]] inline std::vector<std::size_t> TabStops(const FormDesign& design) {
  std::vector<std::size_t> stops(design.Buttons.size());
  for (std::size_t i = 0; i < stops.size(); ++i) stops[i] = i;
  std::stable_sort(stops.begin(), stops.end(), [&design](std::size_t a, std::size_t b) {
    return design.Buttons[a].TabIndex < design.Buttons[b].TabIndex;
  });
  return stops;
}

// The focus among a form's tab stops and the Space key held on it.  Buttons
// are counted as TabStops counts them.
class KeyboardFocus {
 public:
  KeyboardFocus() = default;
  explicit KeyboardFocus(std::vector<std::size_t> stops) : stops_(std::move(stops)) {}

  [[nodiscard]] bool HasStops() const noexcept { return !stops_.empty(); }
  // The button that holds the focus: the first stop until the focus moves;
  // none on a form without stops.
  [[nodiscard]] std::optional<std::size_t> Focused() const noexcept {
    if (stops_.empty()) return std::nullopt;
    return stops_[position_];
  }
  // Tab (forward) or Shift+Tab (backward).  Returns whether the focus moved
  // to another button.
  bool Move(bool backward) noexcept {
    if (stops_.size() < 2) return false;
    spaceHeld_ = false;
    const std::size_t count = stops_.size();
    position_ = backward ? (position_ + count - 1) % count : (position_ + 1) % count;
    return true;
  }
  // The button takes the focus (clicked on); false when it is no stop or
  // holds the focus already.
  bool FocusOn(std::size_t button) noexcept {
    const auto found = std::find(stops_.begin(), stops_.end(), button);
    if (found == stops_.end() || Focused() == button) return false;
    spaceHeld_ = false;
    position_ = static_cast<std::size_t>(found - stops_.begin());
    return true;
  }
  // Space goes down: the focused button, which shows pressed from now on;
  // none when there is none or Space is down already (the key repeats).
  std::optional<std::size_t> SpaceDown() noexcept {
    if (stops_.empty() || spaceHeld_) return std::nullopt;
    spaceHeld_ = true;
    return Focused();
  }
  // Space comes up: the button to click, if Space went down on it.
  std::optional<std::size_t> SpaceUp() noexcept {
    if (!spaceHeld_) return std::nullopt;
    spaceHeld_ = false;
    return Focused();
  }
  // Enter: the button to click now.
  [[nodiscard]] std::optional<std::size_t> Enter() const noexcept { return Focused(); }
  // Whether the button shows pressed by the Space key.
  [[nodiscard]] bool IsSpacePressed(std::size_t button) const noexcept {
    return spaceHeld_ && Focused() == button;
  }
  // The form loses the keyboard: a held Space clicks nothing.  Returns the
  // button it released, if any.
  std::optional<std::size_t> CancelSpace() noexcept {
    if (!spaceHeld_) return std::nullopt;
    spaceHeld_ = false;
    return Focused();
  }

 private:
  std::vector<std::size_t> stops_;
  std::size_t position_ = 0;
  bool spaceHeld_ = false;
};

}  // namespace lumivane::platform
