#include "platform/x11/x11_picture.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <limits>

namespace lumivane::platform::x11 {

namespace {

// Larger than any screen, small enough that an absurd size is refused.
constexpr std::int64_t kMaxPicturePixels = std::int64_t{1} << 27;

// The attach's error trap: while it is set, errors of the one request it
// watches are recorded here instead of reaching the desktop's handler.
// Xlib calls handlers on this thread only, within the XSync below.
struct AttachTrap {
  unsigned long Serial = 0;  // the serial of XShmAttach's request
  int MajorOpcode = 0;       // MIT-SHM's
  int Error = Success;
  XErrorHandler Previous = nullptr;
};
AttachTrap* activeTrap = nullptr;

int TrapAttachError(Display* display, XErrorEvent* error) {
  AttachTrap* trap = activeTrap;
  if (trap != nullptr && error->serial == trap->Serial &&
      error->request_code == trap->MajorOpcode) {
    trap->Error = error->error_code;
    return 0;
  }
  // Anything else (a request queued before the attach) goes where it would
  // have gone.
  return trap != nullptr && trap->Previous != nullptr ? trap->Previous(display, error) : 0;
}

// Attaches the segment on the server's side and waits for the verdict:
// true when the server holds it, false when it refused (a server in
// another IPC namespace, or not allowed to read the segment).
bool AttachChecked(Display* display, XShmSegmentInfo& segment) {
  int major = 0;
  int firstEvent = 0;
  int firstError = 0;
  if (XQueryExtension(display, "MIT-SHM", &major, &firstEvent, &firstError) == 0) return false;
  // Errors of requests queued before are dealt with before the trap is set.
  XSync(display, False);
  AttachTrap trap;
  trap.MajorOpcode = major;
  trap.Serial = NextRequest(display);
  trap.Previous = XSetErrorHandler(TrapAttachError);
  activeTrap = &trap;
  const Status sent = XShmAttach(display, &segment);
  XSync(display, False);
  activeTrap = nullptr;
  XSetErrorHandler(trap.Previous);
  return sent != 0 && trap.Error == Success;
}

}  // namespace

std::unique_ptr<X11Picture> X11Picture::Create(Display* display, Visual* visual, std::int32_t width,
                                               std::int32_t height, bool useSharedMemory) {
  if (width < 1 || height < 1 || std::int64_t{width} * height > kMaxPicturePixels) return nullptr;
  std::unique_ptr<X11Picture> picture(new X11Picture(display, width, height));
  const auto count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  const auto w = static_cast<unsigned>(width);
  const auto h = static_cast<unsigned>(height);

  if (useSharedMemory) {
    XImage* image =
        XShmCreateImage(display, visual, 24, ZPixmap, nullptr, &picture->segment_, w, h);
    if (image != nullptr && image->bytes_per_line == width * 4 && image->bits_per_pixel == 32) {
      const int id = shmget(IPC_PRIVATE, count * 4, IPC_CREAT | 0600);
      if (id >= 0) {
        void* address = shmat(id, nullptr, 0);
        // shmat reports failure as the address -1.
        if (address != reinterpret_cast<void*>(-1)) {  // NOLINT(performance-no-int-to-ptr)
          picture->segment_.shmid = id;
          picture->segment_.shmaddr = static_cast<char*>(address);
          picture->segment_.readOnly = True;
          image->data = picture->segment_.shmaddr;
          if (AttachChecked(display, picture->segment_)) {
            // Marked for removal once both sides hold it: the segment goes
            // with the last detach, also when the process dies.
            shmctl(id, IPC_RMID, nullptr);
            picture->image_ = image;
            picture->shared_ = true;
            picture->bits_ = {static_cast<std::uint32_t*>(address), count};
            return picture;
          }
          shmdt(address);
        }
        shmctl(id, IPC_RMID, nullptr);
      }
    }
    if (image != nullptr) {
      image->data = nullptr;
      XDestroyImage(image);
    }
    picture->segment_ = {};
  }

  try {
    picture->ownBlock_.assign(count, 0);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  XImage* image =
      XCreateImage(display, visual, 24, ZPixmap, 0,
                   reinterpret_cast<char*>(picture->ownBlock_.data()), w, h, 32, width * 4);
  if (image == nullptr || image->bits_per_pixel != 32) {
    if (image != nullptr) {
      image->data = nullptr;
      XDestroyImage(image);
    }
    return nullptr;
  }
  picture->image_ = image;
  picture->bits_ = picture->ownBlock_;
  return picture;
}

X11Picture::~X11Picture() {
  if (shared_) {
    XShmDetach(display_, &segment_);
    // The server must let go of the segment before this side unmaps it.
    XSync(display_, False);
    shmdt(segment_.shmaddr);
  }
  if (image_ != nullptr) {
    image_->data = nullptr;
    XDestroyImage(image_);
  }
}

void X11Picture::Present(Drawable target, GC gc, const PixelBox& box) const {
  const std::int32_t left = std::max(box.Left, 0);
  const std::int32_t top = std::max(box.Top, 0);
  const std::int32_t right = std::min(box.Right, width_);
  const std::int32_t bottom = std::min(box.Bottom, height_);
  if (left >= right || top >= bottom) return;
  const auto columns = static_cast<unsigned>(right - left);
  for (std::int32_t row = top; row < bottom; ++row) {
    // Window row `row` shows picture row Height - 1 - row, which the server
    // sees as image row Height - 1 - row.
    const int imageRow = height_ - 1 - row;
    if (shared_) {
      XShmPutImage(display_, target, gc, image_, left, imageRow, left, row, columns, 1, False);
    } else {
      XPutImage(display_, target, gc, image_, left, imageRow, left, row, columns, 1);
    }
  }
}

}  // namespace lumivane::platform::x11
