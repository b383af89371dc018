// What a screen-saver host's program asks of the host desktop: where the
// saver draws and at what pace.  Names no X type.
#pragma once

#include <cstdint>

namespace lumivane::platform::x11 {

// Where the saver draws for a screen-saver host.
enum class HostPlacement {
  OwnWindow,  // a window of its own that the user can close
  GivenId,    // the window named on the command line
  Root,       // the host's window when it names one, else the root window
};

struct HostOptions {
  HostPlacement Where = HostPlacement::OwnWindow;
  std::uint64_t WindowId = 0;  // with HostPlacement::GivenId
  // Between two ticks of the saver's cycle; the default is the saver's own
  // pace of one tick every 55 ms.
  std::int64_t DelayMicroseconds = 55'000;
  bool ShowFps = false;
};

}  // namespace lumivane::platform::x11
