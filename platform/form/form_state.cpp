#include "platform/form/form_state.h"

namespace lumivane::platform {

void MarkShown(FormState& form) {
  form.Visible = true;
  if (form.ShownOnce) return;
  form.ShownOnce = true;
  // The desktop reports the size once when the window first appears.
  if (form.Events.Resize) form.Events.Resize();
}

bool ChangeInnerSize(FormState& form, std::int32_t width, std::int32_t height) {
  if (form.InnerWidth == width && form.InnerHeight == height) return false;
  form.InnerWidth = width;
  form.InnerHeight = height;
  if (form.Events.Resize) form.Events.Resize();
  return true;
}

bool RequestClose(FormState& form) {
  if (!form.Bordered && !form.Events.CloseRequest) return false;
  bool cancel = false;
  if (form.Events.CloseRequest) form.Events.CloseRequest(cancel);
  if (cancel) return false;
  MarkGone(form);
  return true;
}

void RaiseClick(const FormState& form, std::string_view control) {
  const auto handler = form.Events.Click.find(control);
  if (handler == form.Events.Click.end() || !handler->second) return;
  // A copy: the handler may replace the form's handlers while it runs.
  const std::function<void()> click = handler->second;
  click();
}

void MarkGone(FormState& form) noexcept {
  form.Alive = false;
  form.Visible = false;
  form.Press.Cancel();
}

}  // namespace lumivane::platform
