/*
 * Acts as a small RFB client on a Unix socket that sends pointer and key events to a VNC server.
 * Connect runs the handshake in lockstep, each answer read in full before the next message goes
 * out, and leaves the object either ready or closed with a reason in why_. The pointer's place and
 * the held buttons are kept between calls, because a pointer event carries both. Every message
 * goes through Send, which first throws away what the server has sent, so a handshake answer must
 * be read before the next Send.
 */
#include "platform/wayland/testing/vnc_input.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string_view>
#include <vector>

namespace lumivane::platform::wayland::testing {

namespace {

using Clock = std::chrono::steady_clock;

// How long the server may take to answer a step of the handshake.
constexpr std::chrono::milliseconds kAnswerPatience{10'000};

// The protocol's numbers (RFB 3.8).
constexpr std::string_view kVersion = "RFB 003.008\n";
constexpr std::uint8_t kSecurityNone = 1;
constexpr std::uint8_t kSharedDesktop = 1;
constexpr std::uint8_t kKeyEvent = 4;
constexpr std::uint8_t kPointerEvent = 5;
constexpr std::size_t kPixelFormatSize = 16;
// A server's name longer than this is taken for a broken answer.
constexpr std::uint32_t kLongestName = 4096;

[[nodiscard]] std::uint16_t Big16(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
}

[[nodiscard]] std::uint32_t Big32(const std::uint8_t* bytes) {
  // Each byte is widened before its shift: a first byte of 0x80 or more shifted by 24 would not
  // fit a signed int.
  return (static_cast<std::uint32_t>(bytes[0]) << 24) |
         (static_cast<std::uint32_t>(bytes[1]) << 16) |
         (static_cast<std::uint32_t>(bytes[2]) << 8) | bytes[3];
}

// High byte first, so 1280 (0x0500) becomes 05 00. Only the low 16 bits are kept, so callers bring
// the value into range beforehand.
void PutBig16(std::uint8_t* bytes, int value) {
  bytes[0] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
  bytes[1] = static_cast<std::uint8_t>(value & 0xFF);
}

void PutBig32(std::uint8_t* bytes, std::uint32_t value) {
  bytes[0] = static_cast<std::uint8_t>(value >> 24);
  bytes[1] = static_cast<std::uint8_t>(value >> 16);
  bytes[2] = static_cast<std::uint8_t>(value >> 8);
  bytes[3] = static_cast<std::uint8_t>(value);
}

// The mask bit of a button, 1 to 8; 0 for any other.
[[nodiscard]] std::uint8_t ButtonBit(int button) {
  if (button < 1 || button > 8) return 0;
  // Button 1 gives 0x01, button 3 gives 0x04 and button 8 gives 0x80, the top bit of the byte.
  return static_cast<std::uint8_t>(1U << (button - 1));
}

}  // namespace

VncInput::~VncInput() { Close(); }

// Can be called again at no cost, since the descriptor is set to -1. It leaves why_ alone, so the
// reason for a failure outlives the closing; the held buttons are forgotten, so a new connection
// starts with none pressed.
void VncInput::Close() {
  if (socket_ >= 0) close(socket_);
  socket_ = -1;
  width_ = 0;
  height_ = 0;
  buttons_ = 0;
}

bool VncInput::Connect(const std::string& socketPath) {
  Close();
  why_.clear();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A path exactly as long as sun_path is refused too, because the copy below includes the
  // terminating zero.
  if (socketPath.size() >= sizeof address.sun_path) {
    why_ = "the socket's path is too long: " + socketPath;
    return false;
  }
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  socket_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket_ < 0) {
    why_ = "no socket";
    return false;
  }
  if (connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    // The error text is made before Close, whose own close call may change errno.
    why_ = "cannot connect to " + socketPath + ": " + std::strerror(errno);
    Close();
    return false;
  }
  const auto fail = [this](const std::string& reason) {
    why_ = reason;
    Close();
    return false;
  };
  // The server's version, answered with ours.
  std::array<std::uint8_t, 12> version{};
  if (!Receive(version.data(), version.size())) return fail("no version from the server");
  // Just the prefix is checked; whatever version number follows it, the answer is 3.8.
  if (std::string_view(reinterpret_cast<const char*>(version.data()), 4) != "RFB ") {
    return fail("the server does not speak RFB");
  }
  if (!Send(reinterpret_cast<const std::uint8_t*>(kVersion.data()), kVersion.size())) {
    return fail("the version cannot be sent");
  }
  // The security types it offers; None is the one taken.
  std::uint8_t count = 0;
  if (!Receive(&count, 1)) return fail("no security types from the server");
  // In RFB a count of zero means refusal, with a reason text after it; that text is not read.
  if (count == 0) return fail("the server refuses the connection");
  std::vector<std::uint8_t> types(count);
  // The whole list is taken in, even if None comes first, so that the next four bytes received are
  // the security result.
  if (!Receive(types.data(), types.size())) return fail("no security types from the server");
  bool none = false;
  for (const std::uint8_t type : types) none = none || type == kSecurityNone;
  if (!none) return fail("the server wants a password or encryption");
  if (!Send(&kSecurityNone, 1)) return fail("the security type cannot be sent");
  std::array<std::uint8_t, 4> result{};
  if (!Receive(result.data(), result.size())) return fail("no security result from the server");
  if (Big32(result.data()) != 0) return fail("the server refuses the connection");
  // ClientInit, shared with any other client; ServerInit back.
  if (!Send(&kSharedDesktop, 1)) return fail("the client's init cannot be sent");
  std::array<std::uint8_t, 4 + kPixelFormatSize + 4> init{};
  if (!Receive(init.data(), init.size())) return fail("no init from the server");
  // The 24 bytes are width at 0, height at 2, the pixel format at 4 and the name's length at 20.
  // The pixel format is skipped, as no pictures are asked for here.
  width_ = Big16(init.data());
  height_ = Big16(init.data() + 2);
  const std::uint32_t nameLength = Big32(init.data() + 4 + kPixelFormatSize);
  if (nameLength > kLongestName) return fail("the server's init is broken");
  std::vector<std::uint8_t> name(nameLength);
  if (!Receive(name.data(), name.size())) return fail("no name from the server");
  // Where the pointer is is not told: it stays where it is until moved.
  x_ = width_ / 2;
  y_ = height_ / 2;
  return true;
}

bool VncInput::MovePointer(int x, int y) {
  x_ = x;
  y_ = y;
  return SendPointer();
}

bool VncInput::Press(int button) {
  const std::uint8_t bit = ButtonBit(button);
  if (bit == 0) return false;
  // The event tells which buttons are down, not which one changed: pressing 1 and then 3 sends
  // 0x01 and then 0x05, and releasing 1 sends 0x04.
  buttons_ = static_cast<std::uint8_t>(buttons_ | bit);
  return SendPointer();
}

bool VncInput::Release(int button) {
  const std::uint8_t bit = ButtonBit(button);
  if (bit == 0) return false;
  buttons_ = static_cast<std::uint8_t>(buttons_ & ~bit);
  return SendPointer();
}

// If the press cannot be sent, no release is tried.
bool VncInput::Click(int button) { return Press(button) && Release(button); }

bool VncInput::KeyDown(std::uint32_t keysym) { return SendKey(keysym, true); }

bool VncInput::KeyUp(std::uint32_t keysym) { return SendKey(keysym, false); }

bool VncInput::Key(std::uint32_t keysym) { return KeyDown(keysym) && KeyUp(keysym); }

bool VncInput::SendPointer() {
  // The protocol's coordinates are unsigned 16-bit: a point beyond them is
  // sent as the nearest it can name.
  std::array<std::uint8_t, 6> event{kPointerEvent, buttons_};
  // x_ and y_ keep the values the caller gave; the limit applies to the sent copy, so -5 goes out
  // as 0 and 70000 as 65535.
  PutBig16(event.data() + 2, std::clamp(x_, 0, 0xFFFF));
  PutBig16(event.data() + 4, std::clamp(y_, 0, 0xFFFF));
  return Send(event.data(), event.size());
}

bool VncInput::SendKey(std::uint32_t keysym, bool down) {
  std::array<std::uint8_t, 8> event{kKeyEvent, static_cast<std::uint8_t>(down ? 1 : 0)};
  // Bytes 2 and 3 are the protocol's padding and stay zero, so the keysym starts at byte 4: 0x61
  // pressed is 04 01 00 00 00 00 00 61.
  PutBig32(event.data() + 4, keysym);
  return Send(event.data(), event.size());
}

bool VncInput::Send(const std::uint8_t* bytes, std::size_t count) {
  if (socket_ < 0) return false;
  Drain();
  while (count > 0) {
    // send may take just part of the bytes, hence the loop. MSG_NOSIGNAL turns a vanished server
    // into an error return instead of a SIGPIPE that would end the process.
    const ssize_t sent = send(socket_, bytes, count, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) {
      why_ = "the connection is lost";
      Close();
      return false;
    }
    bytes += sent;
    count -= static_cast<std::size_t>(sent);
  }
  return true;
}

bool VncInput::Receive(std::uint8_t* bytes, std::size_t count) {
  // One deadline covers the whole count, so a server that trickles single bytes cannot stretch the
  // wait; the time left is worked out anew each round, also after an interrupted call. A count of
  // zero succeeds at once, as for an empty server name.
  const auto deadline = Clock::now() + kAnswerPatience;
  while (count > 0) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd watched{socket_, POLLIN, 0};
    const int ready = poll(&watched, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    const ssize_t got = recv(socket_, bytes, count, 0);
    if (got < 0 && errno == EINTR) continue;
    // Zero means the server has closed the connection. The socket stays open here; Connect closes
    // it when it reports the failure.
    if (got <= 0) return false;
    bytes += got;
    count -= static_cast<std::size_t>(got);
  }
  return true;
}

// Empties the receive buffer without waiting, so that unread server messages do not pile up and
// block the server. The end of the connection or an error just stops it; the send that follows
// reports the loss.
void VncInput::Drain() {
  std::array<std::uint8_t, 4096> dropped{};
  for (;;) {
    const ssize_t got = recv(socket_, dropped.data(), dropped.size(), MSG_DONTWAIT);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
  }
}

}  // namespace lumivane::platform::wayland::testing
