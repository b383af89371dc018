// ReadPasswordSwitch with any value of any type and length in the fake
// desktop's registry, against the rule it documents.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/fake/fake_desktop.h"
#include "startup/mode_dispatch.h"

// Builds one registry state from the input, calls ReadPasswordSwitch on it and aborts if the
// answer differs from one worked out here from the same bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumivane;
  if (size < 2) return 0;
  platform::fake::FakeDesktop desktop;
  const char* key = "Control Panel\\desktop";
  if (data[0] & 1) desktop.AddRegistryKey(key);
  // Needs both low bits, so a value is set only under a key that was added; 1 gives the key alone.
  const bool present = (data[0] & 3) == 3;
  std::vector<std::uint8_t> bytes(data + 2, data + size);
  if (present) {
    desktop.SetRegistryValue(key, "ScreenSaveUsePassword",
                             platform::fake::RegistryValue{data[1], bytes});
  }
  const std::int16_t got = ReadPasswordSwitch(desktop);
  std::int16_t expected = 0;
  if (present && bytes.size() <= 4) {
    std::uint32_t raw = 0;
    // Little-endian, missing bytes as 0: FF FF is 65535, not -1, and so expects 0.
    for (std::size_t i = 0; i < bytes.size(); ++i) raw |= std::uint32_t{bytes[i]} << (8 * i);
    const auto value = static_cast<std::int32_t>(raw);
    if (value >= -32768 && value <= 32767) expected = static_cast<std::int16_t>(value);
  }
  if (got != expected) std::abort();
  return 0;
}
