// lumivane_post_close: asks a top-level window of another program to close,
// as a task list or another program of the desktop would, and tells what it
// found on standard output.
//
//   lumivane_post_close TITLE               posts WM_CLOSE to the window
//   lumivane_post_close --syscommand TITLE  posts WM_SYSCOMMAND SC_CLOSE,
//                                           as the window menu's Close does
//
// Exits 0 when it posted the message, 1 when no top-level window has the
// title or the post failed, 2 on a wrong command line.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  const bool syscommand = argc == 3 && std::string(argv[1]) == "--syscommand";
  if (argc != 2 && !syscommand) {
    std::printf("usage: lumivane_post_close [--syscommand] TITLE\n");
    return 2;
  }
  const char* title = argv[argc - 1];
  const HWND window = FindWindowA(nullptr, title);
  if (window == nullptr) {
    std::printf("no window titled %s\n", title);
    return 1;
  }
  const BOOL posted = syscommand ? PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0)
                                 : PostMessageA(window, WM_CLOSE, 0, 0);
  std::printf("window %lu titled %s: %s %s\n",
              static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(window)), title,
              syscommand ? "WM_SYSCOMMAND SC_CLOSE" : "WM_CLOSE",
              posted != 0 ? "posted" : "not posted");
  std::fflush(stdout);
  return posted != 0 ? 0 : 1;
}
