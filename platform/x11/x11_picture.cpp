#include "platform/x11/x11_picture.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <limits>

#include "platform/large_page_memory.h"

namespace lumivane::platform::x11 {

namespace {

// Larger than any screen, small enough that an absurd size is refused.
constexpr std::int64_t kMaxPicturePixels = std::int64_t{1} << 27;
// The staging image's size: a few rows of a screen, at least one row.
constexpr std::int64_t kStagingPixels = std::int64_t{1} << 18;
// A smaller picture's staging image holds this many refreshes of all of it:
// the server is waited for only once they are used up, not after each.
constexpr std::int64_t kStagedRefreshes = 8;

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

std::unique_ptr<X11Picture> X11Picture::Create(Display* display, Visual* visual,
                                               const PixelFormat& format, std::int32_t width,
                                               std::int32_t height, bool useSharedMemory) {
  if (width < 1 || height < 1 || std::int64_t{width} * height > kMaxPicturePixels) return nullptr;
  std::unique_ptr<X11Picture> picture(new X11Picture(display, format, width, height));
  const auto count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  // Nothing is written before the program paints: the first fill touches
  // each page once.
  std::size_t bytes = 0;
  void* block = MapLargeBlock(count * 4, bytes);
  if (block == nullptr) return nullptr;
  picture->block_ = static_cast<std::uint32_t*>(block);
  picture->blockBytes_ = bytes;
  picture->bits_ = {picture->block_, count};
  // At least one row, at most kStagedRefreshes times the whole picture.
  picture->stagingPixels_ =
      std::min(std::max<std::int64_t>(kStagingPixels, width), kStagedRefreshes * width * height);
  if (!picture->CreateStaging(visual, useSharedMemory)) return nullptr;
  return picture;
}

bool X11Picture::CreateStaging(Visual* visual, bool useSharedMemory) {
  // The image's shape is set for each request; the block is made to hold
  // stagingPixels_ of them, shaped as rows of the picture: four bytes a
  // pixel, which leaves room for the padding of short rows of two-byte
  // pixels.
  const auto count = static_cast<std::size_t>(stagingPixels_);
  const auto w = static_cast<unsigned>(width_);
  const auto h = static_cast<unsigned>(stagingPixels_ / width_);
  const auto depth = static_cast<unsigned>(format_.Depth());
  stagingBytes_ = count * sizeof(std::uint32_t);

  // The server reads a shared image where it lies, in its own byte order,
  // which the rows are written in only where it is this machine's.
  if (useSharedMemory && ImageByteOrder(display_) == HostByteOrder()) {
    XImage* image = XShmCreateImage(display_, visual, depth, ZPixmap, nullptr, &segment_, w, h);
    if (image != nullptr && image->bits_per_pixel == format_.BitsPerPixel()) {
      const int id = shmget(IPC_PRIVATE, stagingBytes_, IPC_CREAT | 0600);
      if (id >= 0) {
        void* address = shmat(id, nullptr, 0);
        // shmat reports failure as the address -1.
        if (address != reinterpret_cast<void*>(-1)) {  // NOLINT(performance-no-int-to-ptr)
          segment_.shmid = id;
          segment_.shmaddr = static_cast<char*>(address);
          segment_.readOnly = True;
          image->data = segment_.shmaddr;
          if (AttachChecked(display_, segment_)) {
            // Marked for removal once both sides hold it: the segment goes
            // with the last detach, also when the process dies.
            shmctl(id, IPC_RMID, nullptr);
            staging_ = image;
            stagingBase_ = static_cast<char*>(address);
            shared_ = true;
            return true;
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
    segment_ = {};
  }

  try {
    stagingBlock_.assign(count, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  XImage* image = XCreateImage(display_, visual, depth, ZPixmap, 0,
                               reinterpret_cast<char*>(stagingBlock_.data()), w, h,
                               format_.BitsPerPixel(), static_cast<int>(format_.RowBytes(width_)));
  if (image == nullptr || image->bits_per_pixel != format_.BitsPerPixel()) {
    if (image != nullptr) {
      image->data = nullptr;
      XDestroyImage(image);
    }
    return false;
  }
  // The rows are written in this machine's byte order; Xlib turns them
  // round for a server of the other.
  image->byte_order = HostByteOrder();
  staging_ = image;
  stagingBase_ = reinterpret_cast<char*>(stagingBlock_.data());
  return true;
}

X11Picture::~X11Picture() {
  UnmapLargeBlock(block_, blockBytes_);
  if (shared_) {
    XShmDetach(display_, &segment_);
    // The server must let go of the segment before this side unmaps it.
    XSync(display_, False);
    shmdt(segment_.shmaddr);
  }
  if (staging_ != nullptr) {
    staging_->data = nullptr;
    XDestroyImage(staging_);
  }
}

void X11Picture::Present(Drawable target, GC gc, const PixelBox& box) {
  const std::int32_t left = std::max(box.Left, 0);
  const std::int32_t top = std::max(box.Top, 0);
  const std::int32_t right = std::min(box.Right, width_);
  const std::int32_t bottom = std::min(box.Bottom, height_);
  if (left >= right || top >= bottom) return;
  // As many rows at a time as the staging block holds.
  const auto rowsAtATime = static_cast<std::int32_t>(
      std::clamp<std::int64_t>(stagingPixels_ / (right - left), 1, std::int64_t{height_}));
  for (std::int32_t row = top; row < bottom; row += rowsAtATime) {
    PresentRows(target, gc, left, right, row, std::min(rowsAtATime, bottom - row));
  }
}

void X11Picture::PresentRows(Drawable target, GC gc, std::int32_t left, std::int32_t right,
                             std::int32_t top, std::int32_t rows) {
  const std::int32_t columns = right - left;
  const std::size_t rowBytes = format_.RowBytes(columns);
  const std::size_t bytes = rowBytes * static_cast<std::size_t>(rows);
  if (shared_) {
    // The block is free again once the server has read what it holds;
    // pixels it may not have read yet are waited for before they are
    // written.
    // Serials wrap where they are 32 bits: their difference tells the order.
    const auto ahead = static_cast<long>(LastKnownRequestProcessed(display_) - lastReader_);
    if (ahead >= 0) stagingUsed_ = 0;
    if (stagingUsed_ + bytes > stagingBytes_) {
      XSync(display_, False);
      stagingUsed_ = 0;
    }
  } else {
    // XPutImage has copied the pixels out before it returns.
    stagingUsed_ = 0;
  }
  // The rows go into the block one after another, the right way up and in
  // the screen's format, as an image of their own size.
  char* const staged = stagingBase_ + stagingUsed_;
  for (std::int32_t k = 0; k < rows; ++k) {
    // Window row top + k shows picture row Height - 1 - (top + k).
    const std::size_t from =
        static_cast<std::size_t>(height_ - 1 - (top + k)) * static_cast<std::size_t>(width_) +
        static_cast<std::size_t>(left);
    format_.Convert(block_ + from, static_cast<std::size_t>(columns),
                    staged + static_cast<std::size_t>(k) * rowBytes);
  }
  staging_->data = staged;
  staging_->width = columns;
  staging_->height = rows;
  staging_->bytes_per_line = static_cast<int>(rowBytes);
  const auto w = static_cast<unsigned>(columns);
  const auto h = static_cast<unsigned>(rows);
  if (shared_) {
    lastReader_ = NextRequest(display_);
    XShmPutImage(display_, target, gc, staging_, 0, 0, left, top, w, h, False);
  } else {
    XPutImage(display_, target, gc, staging_, 0, 0, left, top, w, h);
  }
  stagingUsed_ += bytes;
}

}  // namespace lumivane::platform::x11
