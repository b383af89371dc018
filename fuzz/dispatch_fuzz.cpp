// The start-up dispatch on the fake desktop with any argument text, a host
// window named in it, and then resizes, input and ticks of its windows.
#include <cstdint>
#include <string>

#include "platform/fake/fake_desktop.h"
#include "program/module_variables.h"
#include "startup/mode_dispatch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumivane;
  if (size < 1) return 0;
  const std::size_t textLength = data[0] % 24 < size - 1 ? data[0] % 24 : size - 1;
  std::string text(reinterpret_cast<const char*>(data + 1), textLength);
  const std::uint8_t* ops = data + 1 + textLength;
  std::size_t left = size - 1 - textLength;
  // A screen smaller than a smear block and than most dabs: the saver's
  // window, which covers it, is filled, painted, shown and smeared some
  // hundreds of pixels at a time rather than tens of thousands, the smaller
  // dabs inside it and the larger ones clipped on every side.  Resizes still
  // give it other sizes, larger ones among them.
  platform::fake::FakeDesktop desktop(text, 32, 24);
  // Nothing here reads the record of calls; kept, it would grow by a string
  // per BitBlt of every smear.
  desktop.SetCallRecording(false);
  const auto host = desktop.AddForeignWindow("host", {0, 0, 152, 112});
  if (!text.empty() && text.back() == '#') desktop.SetArgumentText(text + std::to_string(host));
  ModuleVariables module;
  desktop.Start([&] { Main(desktop, module); });
  for (std::size_t i = 0; i + 4 <= left && i < 64 && !desktop.Over(); i += 4) {
    const std::uint8_t op = ops[i] % 4;
    const platform::WindowHandle window = desktop.ForegroundWindow();
    if (op == 0) desktop.Ticks(ops[i + 1] % 8);
    if (op == 1 && window != 0) {
      desktop.PostResize(window, static_cast<std::int8_t>(ops[i + 1]) * 8,
                         static_cast<std::int8_t>(ops[i + 2]) * 8);
    }
    if (op == 2 && window != 0) desktop.PostMouseMove(window, ops[i + 1], ops[i + 2]);
    if (op == 3 && ops[i + 1] % 8 == 0) desktop.DestroyWindow(host);
    desktop.DispatchEvents();
  }
  return 0;
}
