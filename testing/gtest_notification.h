// GoogleTest's start signal for the threads of its own tests, for the
// Windows build: the target's C++ runtime (MinGW-w64's win32 thread model)
// has std::thread's sleeps but no std::mutex or std::condition_variable, of
// which GoogleTest builds its own.  Only GoogleTest's tests of itself start
// such threads; everything else of GoogleTest's threading it does with the
// Windows API.  The build includes this header ahead of every source that
// GoogleTest is compiled into or included by.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>

#define GTEST_HAS_NOTIFICATION_ 1

namespace testing::internal {

class Notification {
 public:
  Notification() = default;
  Notification(const Notification&) = delete;
  Notification& operator=(const Notification&) = delete;

  void Notify() noexcept { notified_.store(true, std::memory_order_release); }

  // The waiting thread looks again every millisecond.
  void WaitForNotification() const noexcept {
    while (!notified_.load(std::memory_order_acquire)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

 private:
  std::atomic<bool> notified_{false};
};

}  // namespace testing::internal
