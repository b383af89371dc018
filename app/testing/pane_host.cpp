// lumivane_pane_host: a host program of the preview pane, as the desktop's
// display settings are one.  It makes a top-level window with a 152 x 112
// child, starts lumivane.scr (beside this program) with /p and the child's
// number, waits until the saver's pane window "Preview Window" is a child
// of the child covering it, then destroys its window and waits for the
// saver to end.  It tells on standard output what it found and exits 0
// only when the pane came, covered the child and the saver ended with
// status 0.
//
//   lumivane_pane_host separate   starts "lumivane.scr /p <number>"
//   lumivane_pane_host joined     starts "lumivane.scr /p:<number>"
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

constexpr int kPaneWidth = 152;
constexpr int kPaneHeight = 112;
constexpr DWORD kPatienceMilliseconds = 20'000;
constexpr wchar_t kHostClass[] = L"LumivanePaneHost";
constexpr wchar_t kPaneTitle[] = L"Preview Window";

LRESULT CALLBACK HostProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

void Pump() {
  MSG message{};
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

struct Search {
  HWND Host = nullptr;
  HWND Found = nullptr;
};

// The pane keeps its pop-up style bit beside the child bit, and GetParent
// then answers with the owner (none): the parent is asked for as such.
BOOL CALLBACK LookAtChild(HWND child, LPARAM data) {
  auto& search = *reinterpret_cast<Search*>(data);
  wchar_t title[64] = {};
  GetWindowTextW(child, title, 64);
  if (std::wstring(title) == kPaneTitle && GetAncestor(child, GA_PARENT) == search.Host) {
    search.Found = child;
    return FALSE;
  }
  return TRUE;
}

std::wstring Folder() {
  wchar_t path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  return folder.substr(0, folder.find_last_of(L"\\/") + 1);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string form = argc > 1 ? argv[1] : "separate";
  if (form != "separate" && form != "joined") {
    std::printf("usage: lumivane_pane_host separate|joined\n");
    return 2;
  }
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW host{};
  host.cbSize = sizeof host;
  host.lpfnWndProc = HostProcedure;
  host.hInstance = instance;
  host.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
  host.lpszClassName = kHostClass;
  if (RegisterClassExW(&host) == 0) return 3;
  const HWND top = CreateWindowExW(0, kHostClass, L"Pane host", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                   40, 40, 320, 240, nullptr, nullptr, instance, nullptr);
  const HWND child = CreateWindowExW(0, kHostClass, L"", WS_CHILD | WS_VISIBLE, 20, 20, kPaneWidth,
                                     kPaneHeight, top, nullptr, instance, nullptr);
  if (top == nullptr || child == nullptr) return 3;
  Pump();

  const auto number = std::to_wstring(reinterpret_cast<std::uintptr_t>(child));
  std::wstring line = L"\"" + Folder() + L"lumivane.scr\" " +
                      (form == "joined" ? L"/p:" + number : L"/p " + number);
  std::printf("host child: %ls\ncommand: %ls\n", number.c_str(), line.c_str());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                     &process) == 0) {
    std::printf("cannot start the saver: error %lu\n", GetLastError());
    return 4;
  }
  CloseHandle(process.hThread);

  // The saver makes its window a child of ours through messages our thread
  // answers: the host keeps pumping while it looks.
  Search search{child, nullptr};
  bool covers = false;
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < kPatienceMilliseconds) {
    Pump();
    search.Found = nullptr;
    EnumChildWindows(child, LookAtChild, reinterpret_cast<LPARAM>(&search));
    if (search.Found != nullptr && IsWindowVisible(search.Found) != 0) {
      RECT client{};
      RECT pane{};
      GetClientRect(child, &client);
      GetWindowRect(search.Found, &pane);
      MapWindowPoints(HWND_DESKTOP, child, reinterpret_cast<POINT*>(&pane), 2);
      covers = pane.left == 0 && pane.top == 0 && pane.right == client.right &&
               pane.bottom == client.bottom;
      if (covers) {
        std::printf("pane: a child of the host, at %ld,%ld to %ld,%ld\n", pane.left, pane.top,
                    pane.right, pane.bottom);
        break;
      }
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  if (search.Found == nullptr) std::printf("pane: none came\n");
  if (search.Found != nullptr && !covers) std::printf("pane: does not cover the host\n");

  DestroyWindow(top);
  DWORD status = STILL_ACTIVE;
  const DWORD start2 = GetTickCount();
  bool ended = false;
  // Still answering messages: the saver's window goes with ours.
  while (GetTickCount() - start2 < kPatienceMilliseconds) {
    Pump();
    if (MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, 20, QS_ALLINPUT) == WAIT_OBJECT_0) {
      ended = true;
      break;
    }
  }
  if (ended) {
    GetExitCodeProcess(process.hProcess, &status);
    std::printf("saver ended: status %lu\n", status);
  } else {
    std::printf("saver still runs after the host went\n");
    TerminateProcess(process.hProcess, 1);
  }
  CloseHandle(process.hProcess);
  std::fflush(stdout);
  return search.Found != nullptr && covers && ended && status == 0 ? 0 : 1;
}
