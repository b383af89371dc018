// The keyboard on a form's buttons and the close requests a form refuses:
// the rules every backend shares.
#include "platform/form/form_keyboard.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/form/form_state.h"
#include "platform/form/keyboard_focus.h"

namespace lumivane::platform {

// GoogleTest finds this overload through the argument's namespace, so it has to stand beside
// KeyboardAction and outside the unnamed namespace below; otherwise a failed comparison would not
// print through it. A Tab from button 1 to button 0 prints as "redraw { 1 0 }, click none".
void PrintTo(const KeyboardAction& action, std::ostream* out) {
  *out << "redraw {";
  // The space goes before each number, so an empty list still reads "redraw { }".
  for (const std::size_t button : action.Redraw) *out << " " << button;
  *out << " }, click ";
  // Tests whether there is a click, not its value: button 0 is a valid click and must not print as
  // none.
  if (action.Click) {
    *out << *action.Click;
  } else {
    *out << "none";
  }
}

namespace {

// The settings dialog's buttons, in the order of its design: Cmd_Change
// (tab index 3), then Cmd_OK (tab index 0), which comes first in tab order.
constexpr std::size_t kChange = 0;
constexpr std::size_t kOK = 1;

// A button's place in tabIndices is its number in the scripts and in every KeyboardAction. Indices
// {3, 0} make the tab order button 1, then button 0, so the focus starts on kOK. Number and tab
// position differ on purpose: code that confused the two would fail the scripts.
FormDesign ButtonsWithTabIndices(const std::vector<std::int16_t>& tabIndices) {
  FormDesign design;
  for (const std::int16_t tabIndex : tabIndices) design.Buttons.push_back({.TabIndex = tabIndex});
  return design;
}

// What happens to the form: a key, a press of the mouse on a button, or
// the window gaining or losing the keyboard.
struct Input {
  // Type decides which one of the fields below Apply reads; the other two keep their defaults and
  // count for nothing.
  enum class Kind { Key, Mouse, Keyboard };
  Kind Type = Kind::Key;
  FocusKey Pressed = FocusKey::Tab;
  std::size_t Button = 0;
  bool Has = false;
};

Input Key(FocusKey key) { return {.Type = Input::Kind::Key, .Pressed = key}; }
Input Mouse(std::size_t button) { return {.Type = Input::Kind::Mouse, .Button = button}; }
Input Keyboard(bool has) { return {.Type = Input::Kind::Keyboard, .Has = has}; }

// Then is compared whole, so the order of Redraw matters as well as its contents. A Focus or
// Pressed left out of a step is itself an expectation: no button may show that look.
struct Step {
  Input Do;
  KeyboardAction Then;
  // The buttons that show the focus rectangle and the Space press after it.
  std::optional<std::size_t> Focus;
  std::optional<std::size_t> Pressed;
};

// The steps of one script share one FormKeyboard, so each starts from the state the previous one
// left. Inserting or removing a step can change what the later ones should answer.
struct Script {
  const char* Name;
  std::vector<std::int16_t> TabIndices;
  std::vector<Step> Steps;
};

KeyboardAction Apply(FormKeyboard& keyboard, const Input& input) {
  switch (input.Type) {
    case Input::Kind::Key:
      return keyboard.Key(input.Pressed);
    case Input::Kind::Mouse:
      return keyboard.PressedWithMouse(input.Button);
    case Input::Kind::Keyboard:
      return keyboard.ChangeKeyboard(input.Has);
  }
  // Reached only by a Type outside the enumerators; every listed kind returns from the switch.
  return {};
}

// The one button among count that answers yes, if one does.
template <class Shows>
std::optional<std::size_t> Showing(std::size_t count, Shows shows) {
  std::optional<std::size_t> found;
  for (std::size_t button = 0; button < count; ++button) {
    if (!shows(button)) continue;
    // The loop goes on after the first hit so that a second button with the same look is caught.
    // This is an EXPECT because the fatal ASSERT macros cannot be used in a function that returns
    // a value. After such a failure the later button is returned.
    EXPECT_FALSE(found.has_value()) << "two buttons show it";
    found = button;
  }
  return found;
}

// Runs each script on a new FormKeyboard and checks three things after every step: the answer, the
// one button with the focus rectangle and the one pressed by Space. Checking the looks as well as
// the answer catches a change of state that the answer failed to report, or a redraw named without
// one.
TEST(FormKeyboard, KeysMouseAndFocusRedrawAndClickTheRightButtons) {
  using enum FocusKey;
  // Fields left out of Then stand for an empty Redraw and no Click, so {} means that the input had
  // no effect to draw or click. For example, Space down on kOK answers Redraw {1}, its repeat
  // answers {}, and Space up answers Redraw {1} with Click 1.
  const std::vector<Script> scripts = {
      {"the focus shows on the first stop while the window has the keyboard",
       {3, 0},
       {{.Do = Keyboard(true), .Then = {.Redraw = {kOK}}, .Focus = kOK},
        {.Do = Keyboard(true), .Then = {}, .Focus = kOK},
        {.Do = Keyboard(false), .Then = {.Redraw = {kOK}}},
        {.Do = Keyboard(false), .Then = {}}}},
      {"Tab and Shift+Tab redraw the button left and the one reached",
       {3, 0},
       {{.Do = Keyboard(true), .Then = {.Redraw = {kOK}}, .Focus = kOK},
        {.Do = Key(Tab), .Then = {.Redraw = {kOK, kChange}}, .Focus = kChange},
        {.Do = Key(Tab), .Then = {.Redraw = {kChange, kOK}}, .Focus = kOK},
        {.Do = Key(ShiftTab), .Then = {.Redraw = {kOK, kChange}}, .Focus = kChange},
        {.Do = Key(ShiftTab), .Then = {.Redraw = {kChange, kOK}}, .Focus = kOK}}},
      {"Space presses on the way down and clicks on the way up",
       {3, 0},
       {{.Do = Keyboard(true), .Then = {.Redraw = {kOK}}, .Focus = kOK},
        {.Do = Key(SpaceDown), .Then = {.Redraw = {kOK}}, .Focus = kOK, .Pressed = kOK},
        // The key repeating changes nothing.
        {.Do = Key(SpaceDown), .Then = {}, .Focus = kOK, .Pressed = kOK},
        {.Do = Key(SpaceUp), .Then = {.Redraw = {kOK}, .Click = kOK}, .Focus = kOK},
        {.Do = Key(SpaceUp), .Then = {}, .Focus = kOK}}},
      {"Enter clicks at once and changes no look",
       {3, 0},
       {{.Do = Keyboard(true), .Then = {.Redraw = {kOK}}, .Focus = kOK},
        {.Do = Key(Tab), .Then = {.Redraw = {kOK, kChange}}, .Focus = kChange},
        {.Do = Key(Enter), .Then = {.Click = kChange}, .Focus = kChange},
        {.Do = Key(Enter), .Then = {.Click = kChange}, .Focus = kChange}}},
      {"Tab while Space is held lets it go without a click",
       {3, 0},
       {{.Do = Keyboard(true), .Then = {.Redraw = {kOK}}, .Focus = kOK},
        {.Do = Key(SpaceDown), .Then = {.Redraw = {kOK}}, .Focus = kOK, .Pressed = kOK},
        {.Do = Key(Tab), .Then = {.Redraw = {kOK, kChange}}, .Focus = kChange},
        {.Do = Key(SpaceUp), .Then = {}, .Focus = kChange}}},
      {"losing the keyboard lets a held Space go without a click",
       {3, 0},
       {{.Do = Keyboard(true), .Then = {.Redraw = {kOK}}, .Focus = kOK},
        {.Do = Key(SpaceDown), .Then = {.Redraw = {kOK}}, .Focus = kOK, .Pressed = kOK},
        {.Do = Keyboard(false), .Then = {.Redraw = {kOK}}},
        {.Do = Key(SpaceUp), .Then = {}},
        // Back again, the focus is where it was.
        {.Do = Keyboard(true), .Then = {.Redraw = {kOK}}, .Focus = kOK}}},
      {"a press of the mouse takes the focus and redraws the button that had it",
       {3, 0},
       {{.Do = Keyboard(true), .Then = {.Redraw = {kOK}}, .Focus = kOK},
        {.Do = Mouse(kChange), .Then = {.Redraw = {kOK}}, .Focus = kChange},
        {.Do = Mouse(kChange), .Then = {}, .Focus = kChange},
        {.Do = Key(Enter), .Then = {.Click = kChange}, .Focus = kChange}}},
      {"a press of the mouse while Space is held lets Space go",
       {3, 0},
       {{.Do = Keyboard(true), .Then = {.Redraw = {kOK}}, .Focus = kOK},
        {.Do = Key(SpaceDown), .Then = {.Redraw = {kOK}}, .Focus = kOK, .Pressed = kOK},
        {.Do = Mouse(kOK), .Then = {.Redraw = {kOK}}, .Focus = kOK},
        {.Do = Key(SpaceUp), .Then = {}, .Focus = kOK},
        {.Do = Key(SpaceDown), .Then = {.Redraw = {kOK}}, .Focus = kOK, .Pressed = kOK},
        {.Do = Mouse(kChange), .Then = {.Redraw = {kOK}}, .Focus = kChange},
        {.Do = Key(SpaceUp), .Then = {}, .Focus = kChange}}},
      {"the focus moves with the keys also while the window lacks the keyboard",
       {3, 0},
       {{.Do = Key(Tab), .Then = {.Redraw = {kOK, kChange}}},
        {.Do = Keyboard(true), .Then = {.Redraw = {kChange}}, .Focus = kChange}}},
      {"one button keeps the focus on Tab",
       {5},
       {{.Do = Keyboard(true), .Then = {.Redraw = {0}}, .Focus = 0},
        {.Do = Key(Tab), .Then = {}, .Focus = 0},
        {.Do = Key(ShiftTab), .Then = {}, .Focus = 0},
        {.Do = Key(Enter), .Then = {.Click = 0}, .Focus = 0}}},
      {"a form without buttons does nothing with the keys",
       {},
       {{.Do = Keyboard(true), .Then = {}},
        {.Do = Key(Tab), .Then = {}},
        {.Do = Key(SpaceDown), .Then = {}},
        {.Do = Key(SpaceUp), .Then = {}},
        {.Do = Key(Enter), .Then = {}},
        {.Do = Keyboard(false), .Then = {}}}},
  };
  for (const Script& script : scripts) {
    SCOPED_TRACE(script.Name);
    // A new FormKeyboard does not have the window's keyboard, which is why most scripts begin with
    // Keyboard(true). Without that step no button shows the focus rectangle, though Tab still
    // moves the focus.
    FormKeyboard keyboard(TabStops(ButtonsWithTabIndices(script.TabIndices)));
    EXPECT_EQ(keyboard.HasStops(), !script.TabIndices.empty());
    // The buttons are numbered from 0 to count - 1, so Showing asks each of them; with no buttons
    // it asks none and returns nothing.
    const std::size_t count = script.TabIndices.size();
    for (std::size_t i = 0; i < script.Steps.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i));
      const Step& step = script.Steps[i];
      // Apply has to run before the two checks below, which read the state this step leaves
      // behind.
      EXPECT_EQ(Apply(keyboard, step.Do), step.Then);
      // ShowsFocus is asked rather than Focused, because the focus stays on its button while the
      // window lacks the keyboard and only the rectangle goes.
      EXPECT_EQ(Showing(count, [&](std::size_t b) { return keyboard.ShowsFocus(b); }), step.Focus);
      EXPECT_EQ(Showing(count, [&](std::size_t b) { return keyboard.ShowsPressed(b); }),
                step.Pressed);
    }
  }
}

// Without a handler the border decides: a bordered form closes and a borderless one refuses. With
// a handler its answer decides, whatever the border.
TEST(FormState, ABorderlessFormWithoutACloseHandlerRefusesCloseRequests) {
  struct Case {
    const char* Name;
    bool Bordered;
    bool Handler;
    bool HandlerCancels;
    bool Closes;
  };
  const std::vector<Case> cases = {
      {"bordered, no handler", true, false, false, true},
      {"bordered, a handler that lets it go", true, true, false, true},
      {"bordered, a handler that keeps it", true, true, true, false},
      // The saver's window: nothing but the program unloads it.
      {"borderless, no handler", false, false, false, false},
      // The preview pane's window: its handler lets it go.
      {"borderless, a handler that lets it go", false, true, false, true},
      {"borderless, a handler that keeps it", false, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case needs its own form, since a successful close leaves Alive and Visible false.
    FormState form;
    form.Bordered = c.Bordered;
    form.Visible = true;
    bool asked = false;
    if (c.Handler) {
      form.Events.CloseRequest = [&](bool& cancel) {
        asked = true;
        // Written in both directions, so the result does not depend on the value cancel had when
        // the handler was called.
        cancel = c.HandlerCancels;
      };
    }
    EXPECT_EQ(RequestClose(form), c.Closes);
    // Alive and Visible change together: a refused request must leave both as they were, and a
    // granted one must clear both. Visible was set to true above so that clearing it can be seen.
    EXPECT_EQ(form.Alive, !c.Closes);
    EXPECT_EQ(form.Visible, !c.Closes);
    // A borderless form must ask its handler too, not refuse before calling it.
    EXPECT_EQ(asked, c.Handler);
    // Asked again, it answers the same.
    if (!c.Closes) {
      EXPECT_FALSE(RequestClose(form));
    }
  }
}

}  // namespace
}  // namespace lumivane::platform
