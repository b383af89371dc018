// A pointer and a keyboard for a compositor that has none: a small VNC
// client of a VNC server that feeds what it is sent to the compositor's
// seat (wayvnc, which makes a virtual pointer and keyboard of it).
#pragma once

#include <cstdint>
#include <string>

namespace lumivane::platform::wayland::testing {

// A connection to a VNC server on a UNIX socket, with no security, that
// sends pointer and key events and looks at nothing else.  Every call sends
// its event at once; false when the connection is not there or is lost.
class VncInput {
 public:
  VncInput() = default;
  ~VncInput();
  VncInput(const VncInput&) = delete;
  VncInput& operator=(const VncInput&) = delete;

  // Shakes hands with the server at the socket; false, with the reason in
  // Why(), when it cannot.  A connection already open is closed first.
  bool Connect(const std::string& socketPath);
  void Close();
  [[nodiscard]] bool Connected() const noexcept { return socket_ >= 0; }
  [[nodiscard]] const std::string& Why() const noexcept { return why_; }
  // The size of what the server shows, in the output's device pixels.
  [[nodiscard]] int Width() const noexcept { return width_; }
  [[nodiscard]] int Height() const noexcept { return height_; }

  // The pointer to (x, y), in the output's device pixels, with the buttons
  // held as they are.
  bool MovePointer(int x, int y);
  // Buttons: 1 left, 2 middle, 3 right, 4 and 5 the wheel up and down.
  bool Press(int button);
  bool Release(int button);
  bool Click(int button = 1);
  // A key, named by its keysym (0x61 'a', 0xff0d Return, 0xffe1 Shift_L),
  // going down, coming up, or both.
  bool KeyDown(std::uint32_t keysym);
  bool KeyUp(std::uint32_t keysym);
  bool Key(std::uint32_t keysym);

 private:
  bool SendPointer();
  bool SendKey(std::uint32_t keysym, bool down);
  bool Send(const std::uint8_t* bytes, std::size_t count);
  bool Receive(std::uint8_t* bytes, std::size_t count);
  // Reads and drops whatever the server sent unasked.
  void Drain();

  int socket_ = -1;
  int width_ = 0;
  int height_ = 0;
  int x_ = 0;
  int y_ = 0;
  std::uint8_t buttons_ = 0;
  std::string why_;
};

}  // namespace lumivane::platform::wayland::testing
