#include "startup/mode_dispatch.h"

#include <array>
#include <limits>
#include <string>

#include "program/mode_character.h"
#include "saver/saver_window.h"
#include "settings/settings_dialog.h"
#include "startup/preview_pane.h"
#include "startup/window_number.h"

namespace lumivane {

namespace {

constexpr std::string_view kDesktopKey = "Control Panel\\desktop";
constexpr std::string_view kUsePasswordValue = "ScreenSaveUsePassword";
constexpr std::string_view kPasswordProvider = "SCRSAVE";

// The text from 1-based position `position` to the end; empty when shorter.
[[nodiscard]] std::string_view From(std::string_view text, std::size_t position) noexcept {
  return text.size() >= position ? text.substr(position - 1) : std::string_view{};
}

[[nodiscard]] std::string_view TrimSpaces(std::string_view text) noexcept {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

}  // namespace

ModeEntries DefaultModeEntries() {
  return ModeEntries{
      ShowPreviewPane,
      ShowLumivane_P,
      [](platform::Platform& platform, ModuleVariables& module) {
        (void)LoadLumivane_S(platform, module);
      },
  };
}

void Main(platform::Platform& platform, ModuleVariables& module) {
  Main(platform, module, DefaultModeEntries());
}

void Main(platform::Platform& platform, ModuleVariables& module, const ModeEntries& entries) {
  const std::string arguments = platform.ArgumentText();

  // Both searches are always made, so that the check does not depend on
  // which copy is up.
  const bool saverUp = platform.FindWindowByTitle(kSaverTitle) != 0;
  const bool settingsUp = platform.FindWindowByTitle(kSettingsTitle) != 0;
  if (saverUp || settingsUp) platform.End();

  const char mode = ModeCharacter(arguments);
  if (mode == 'P') {
    // The number starts at position 4 whatever stands at position 3.
    const platform::WindowHandle parent = ParseWindowNumber(From(arguments, 4));
    if (entries.PreviewPane) entries.PreviewPane(platform, module, parent);
    return;
  }
  if (mode == 'A') {
    platform::WindowHandle owner = ParseWindowNumber(TrimSpaces(From(arguments, 3)));
    if (owner == 0) owner = platform.ForegroundWindow();
    (void)platform.ChangeScreenSavePassword(kPasswordProvider, owner);
    return;
  }
  if (mode == 'C') {
    if (entries.SettingsDialog) entries.SettingsDialog(platform, module);
    platform.End();
  }
  if (!arguments.empty() && mode != 'S') platform.End();

  // Hidden before the saver window is loaded, so that it never shows over it.
  if (mode == 'S') module.lngCursorCount = platform.ShowCursor(false);
  module.intUsePassword = ReadPasswordSwitch(platform);
  if (entries.Saver) entries.Saver(platform, module);
}

std::int16_t ReadPasswordSwitch(platform::Platform& platform) {
  const auto key = platform.OpenCurrentUserKey(kDesktopKey);
  if (!key) return 0;
  // Bytes the value does not fill stay 0; the registry type is not checked.
  std::array<std::uint8_t, 4> buffer{};
  if (!key->QueryValue(kUsePasswordValue, buffer)) return 0;
  const std::uint32_t bits = std::uint32_t{buffer[0]} | std::uint32_t{buffer[1]} << 8U |
                             std::uint32_t{buffer[2]} << 16U | std::uint32_t{buffer[3]} << 24U;
  const auto value = static_cast<std::int32_t>(bits);
  if (value < std::numeric_limits<std::int16_t>::min() ||
      value > std::numeric_limits<std::int16_t>::max()) {
    return 0;
  }
  return static_cast<std::int16_t>(value);
}

}  // namespace lumivane
