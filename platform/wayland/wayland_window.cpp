// The forms' windows on the Wayland desktop and what they show: the shown
// image, the picture boxes over it, and the frames committed from it.
#include "platform/wayland/wayland_window.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/form/form_layout.h"
#include "platform/form/twips.h"

namespace lumivane::platform::wayland {

using DesktopState = WaylandDesktop::DesktopState;

namespace {

// The buffers a form's frames rotate through: one the compositor shows, one
// it may still read, one to paint.
constexpr std::size_t kMostBuffers = 3;
// The colour of a window with no colour of its own in its design.
constexpr Colour kSystemWindowColour = 0x00C0C0C0;

// Right and Bottom lie just past the area: {2, 3, 10, 8} becomes 8 x 5 pixels at 2, 3.
[[nodiscard]] PixelRect ToPixelRect(const ScreenRect& area) noexcept {
  return {area.Left, area.Top, area.Right - area.Left, area.Bottom - area.Top};
}

// Moves a into b's coordinates so that ClipArea can cut it, then moves the result back. With a
// {10, 0, 20, 5} and b {15, 0, 10, 10}, the moved area is {-5, 0, 20, 5}, the cut one {0, 0, 10,
// 5} and the result {15, 0, 10, 5}. Without overlap the width is 0.
[[nodiscard]] PixelRect Intersect(const PixelRect& a, const PixelRect& b) noexcept {
  const PixelRect moved{a.Left - b.Left, a.Top - b.Top, a.Width, a.Height};
  const PixelRect inside = ClipArea(moved, b.Width, b.Height);
  return {inside.Left + b.Left, inside.Top + b.Top, inside.Width, inside.Height};
}

void FrameDone(void* data, wl_callback* callback, std::uint32_t /*time*/) {
  auto& surface = *static_cast<OutputSurface*>(data);
  wl_callback_destroy(callback);
  // Tells Present to ask for a new callback, and keeps DropSurface from destroying this one a
  // second time.
  surface.Frame = nullptr;
  // One output that has shown the frame is enough: a frame is never sent
  // faster than some output shows them.
  surface.Owner->FrameWanted = false;
}

const wl_callback_listener kFrameListener = {.done = FrameDone};

}  // namespace

// --- The records ---

std::int32_t DesktopState::PlaceLeft(const WindowRecord& record) const noexcept {
  // The form keeps its place in twips; this turns it into pixels of the picture that spans the
  // outputs.
  return TwipsToPixels(record.Form.Left, kDefaultTwipsPerPixel);
}

std::int32_t DesktopState::PlaceTop(const WindowRecord& record) const noexcept {
  return TwipsToPixels(record.Form.Top, kDefaultTwipsPerPixel);
}

// Takes pixels and limits them to what a picture may have. The same size again leaves the shown
// image as it is.
void DesktopState::SetInnerSize(WindowRecord& record, std::int32_t width, std::int32_t height) {
  width = std::clamp(width, 0, kLargestPictureSide);
  height = std::clamp(height, 0, kLargestPictureSide);
  if (width != record.Shown.Width || height != record.Shown.Height) {
    // The image gets its new size before the form model hears of it, so whatever follows from
    // ChangeInnerSize finds the two in step.
    ResetScreen(record.Shown, width, height, record.Background);
    ChangedAll(record);
  }
  ChangeInnerSize(record.Form, width, height);
}

// Takes an area in the form's pixels and notes it in the picture's: with the form at 100, 50, the
// area {0, 0, 10, 10} becomes {100, 50, 10, 10}. Nothing is drawn until Present.
void DesktopState::Changed(WindowRecord& record, const PixelRect& area) {
  const PixelRect inside = ClipArea(area, record.Shown.Width, record.Shown.Height);
  if (inside.Width <= 0) return;
  // In the buffers' pixels: the form's place in the picture.
  const PixelRect placed{inside.Left + PlaceLeft(record), inside.Top + PlaceTop(record),
                         inside.Width, inside.Height};
  // Two records of the same change: Changed is what the compositor must be told at the next
  // commit, Stale is what each buffer still lacks. Buffers take turns, so they lag by different
  // amounts.
  record.Changed.Add(placed);
  for (auto& buffer : record.Buffers) buffer->Stale.Add(placed);
}

void DesktopState::ChangedAll(WindowRecord& record) {
  // Without a layout there is no picture size to mark. When a layout appears, OnOutputsChanged
  // makes the surfaces fresh, and a new buffer starts out wholly stale.
  if (!Layout) return;
  const PixelRect all{0, 0, Layout->PictureWidth(), Layout->PictureHeight()};
  record.Changed.Add(all);
  for (auto& buffer : record.Buffers) buffer->Stale.Add(all);
}

namespace {

// Fills an area of a buffer (its pixels) with what the form shows there:
// its shown image, its background around it, the picture boxes over it.
void Compose(const WindowRecord& record, std::int32_t formLeft, std::int32_t formTop,
             ShmBuffer& buffer, const PixelRect& area) {
  // Rows are written unchecked, so the caller must have clipped the area to the buffer.
  for (std::int32_t y = area.Top; y < area.Top + area.Height; ++y) {
    std::uint32_t* row = buffer.Row(y);
    const std::int32_t imageY = y - formTop;
    const bool rowInside = imageY >= 0 && imageY < record.Shown.Height;
    // No step in the loop head: the body moves x by a whole run inside the image, or by one pixel
    // of background. For an area 100 wide and an image 40 wide at 10, that is 10 single pixels, a
    // run of 40, then 50 single pixels.
    for (std::int32_t x = area.Left; x < area.Left + area.Width;) {
      const std::int32_t imageX = x - formLeft;
      if (rowInside && imageX >= 0 && imageX < record.Shown.Width) {
        const std::int32_t run = std::min(area.Left + area.Width - x, record.Shown.Width - imageX);
        std::memcpy(
            row + x,
            record.Shown.Pixels.data() +
                static_cast<std::size_t>(imageY) * static_cast<std::size_t>(record.Shown.Width) +
                imageX,
            static_cast<std::size_t>(run) * sizeof(std::uint32_t));
        x += run;
      } else {
        row[x] = record.Background;
        ++x;
      }
    }
  }
  // Boxes are copied in list order, so where two overlap the later one is seen.
  for (const auto& box : record.Controls) {
    // The box's image lies inside its border; in the border itself the form's own image stays
    // visible.
    const PixelRect inner{formLeft + box->Bounds.Left + box->Border,
                          formTop + box->Bounds.Top + box->Border, box->Image.Width,
                          box->Image.Height};
    const PixelRect part = Intersect(area, inner);
    for (std::int32_t y = part.Top; y < part.Top + part.Height; ++y) {
      std::memcpy(
          buffer.Row(y) + part.Left,
          box->Image.Pixels.data() +
              static_cast<std::size_t>(y - inner.Top) * static_cast<std::size_t>(box->Image.Width) +
              (part.Left - inner.Left),
          static_cast<std::size_t>(part.Width) * sizeof(std::uint32_t));
    }
  }
}

}  // namespace

// Cheap to call often: Present returns early when a form has nothing new.
void DesktopState::PresentFrames() {
  for (auto& record : Windows) {
    if (record->Form.Alive && record->Form.Visible) Present(*record);
  }
}

// Sends out one frame of a form: picks a buffer no output is reading, brings its stale areas up to
// date, then commits each output's part of it. Each early return leaves Changed as it was, so a
// later call picks up the same changes.
void DesktopState::Present(WindowRecord& record) {
  // The last frame has not been shown yet. Changes keep gathering until FrameDone clears the flag.
  if (!Layout || record.FrameWanted) return;
  // A surface that was just configured needs a frame even when the picture stands still.
  const bool fresh = std::any_of(record.Surfaces.begin(), record.Surfaces.end(), [](const auto& s) {
    return s->Configured && !s->Closed && s->Fresh;
  });
  if (record.Changed.Empty() && !fresh) return;
  const std::int32_t width = Layout->PictureWidth();
  const std::int32_t height = Layout->PictureHeight();
  // A free buffer, or a new one while there are fewer than the most.
  ShmBuffer* buffer = nullptr;
  for (auto& candidate : record.Buffers) {
    if (!candidate->Busy()) {
      buffer = candidate.get();
      break;
    }
  }
  if (buffer == nullptr) {
    // The compositor still reads them all, and their pixels must not change meanwhile; the frame
    // waits for a later call.
    if (record.Buffers.size() >= kMostBuffers) return;
    std::unique_ptr<ShmBuffer> made = ShmBuffer::Create(Shm, width, height);
    if (!made) return;
    // New memory holds none of the picture yet, so the whole of it must be composed.
    made->Stale.Add({0, 0, width, height});
    record.Buffers.push_back(std::move(made));
    buffer = record.Buffers.back().get();
  }
  const std::int32_t formLeft = PlaceLeft(record);
  const std::int32_t formTop = PlaceTop(record);
  // Stale, not Changed: a change that went out in one buffer is still missing from another, which
  // catches up here when its turn comes.
  for (const PixelRect& area : buffer->Stale.Areas()) {
    Compose(record, formLeft, formTop, *buffer, ClipArea(area, width, height));
  }
  // The pixels are now current even if no surface commits below; Changed still holds what the
  // compositor has not been told.
  buffer->Stale.Clear();
  bool committed = false;
  for (auto& surface : record.Surfaces) {
    const Output* output = FindOutput(surface->OutputGlobal);
    if (!surface->Configured || surface->Closed || output == nullptr) continue;
    // The output's part of the picture, in a buffer of its own on the same
    // pixels, made as large as the surface by the viewport.
    const PixelRect shown = ClipArea(PictureArea(*Layout, output->Place()), width, height);
    wl_buffer* view = buffer->Attach(shown);
    if (view == nullptr) continue;
    // The viewport takes the size in the surface's own units, and a zero side would be a protocol
    // error that ends the connection.
    wp_viewport_set_destination(surface->Viewport, std::max(surface->Width, 1),
                                std::max(surface->Height, 1));
    wl_surface_attach(surface->Surface, view, 0, 0);
    if (surface->Fresh) {
      // What the surface showed before does not match this view, so the whole view counts as
      // damaged.
      wl_surface_damage_buffer(surface->Surface, 0, 0, shown.Width, shown.Height);
    } else {
      // Damage is told relative to the last commit, hence Changed and not the buffer's stale
      // areas.
      for (const PixelRect& area : record.Changed.Areas()) {
        const PixelRect part = Intersect(area, shown);
        if (part.Width > 0) {
          // Damage counts from the view's corner: for an output whose part starts at 1920, a
          // change at 2000 is sent as 80.
          wl_surface_damage_buffer(surface->Surface, part.Left - shown.Left, part.Top - shown.Top,
                                   part.Width, part.Height);
        }
      }
    }
    surface->Fresh = false;
    // One callback at a time for each surface. It must be requested before the commit, as it
    // belongs to the frame that commit sends.
    if (surface->Frame == nullptr) {
      surface->Frame = wl_surface_frame(surface->Surface);
      wl_callback_add_listener(surface->Frame, &kFrameListener, surface.get());
    }
    wl_surface_commit(surface->Surface);
    committed = true;
  }
  // With nothing committed no new callback is due, so setting FrameWanted would hold the form back
  // for good.
  if (!committed) return;
  record.FrameWanted = true;
  record.Changed.Clear();
}

// Ends the form once; a second call, such as the destructor's after Destroy(), returns at once.
void DesktopState::Destroy(WindowRecord& record) {
  if (!record.Form.Alive) return;
  MarkGone(record.Form);
  Timers.DisableOwnedBy(record.Id);
  DropSurfaces(record);
  // After the surfaces, which were showing these buffers.
  record.Buffers.clear();
  record.Claim = TitleClaim();
  // Sends the destroy requests now instead of at the next wait for events, which may not come.
  wl_display_flush(Connection);
}

// --- The window ---

WaylandWindow::WaylandWindow(DesktopState& w, WindowRecord& record)
    : FormWindow(record), w_(w), record_(record) {
  AddPictureBoxes(record_.Controls);
}

WaylandWindow::~WaylandWindow() {
  if (Loaded()) w_.Destroy(record_);
  ReleasePictures();
}

void WaylandWindow::SetSize(std::int32_t width, std::int32_t height) {
  if (!Loaded()) return;
  // The program gives sizes in twips, while SetInnerSize and the shown image work in pixels.
  w_.SetInnerSize(record_, TwipsToPixels(width, kDefaultTwipsPerPixel),
                  TwipsToPixels(height, kDefaultTwipsPerPixel));
}

void WaylandWindow::MoveTo(std::int32_t left, std::int32_t top) {
  if (!Loaded()) return;
  record_.Form.Left = left;
  record_.Form.Top = top;
  // The whole picture, because the place the form left needs painting as much as the one it moved
  // to.
  w_.ChangedAll(record_);
}

void WaylandWindow::SetWindowState(WindowState state) {
  // Just recorded in the form model; the surfaces keep their size.
  if (Loaded()) record_.Form.ShowState = state;
}

// Nothing is visible on return: new surfaces wait for Configure, and the first Present after that
// gives them pixels.
void WaylandWindow::Show() {
  if (!Loaded()) return;
  w_.MakeSurfaces(record_);
  MarkShown(record_.Form);
  wl_display_flush(w_.Connection);
}

// Gives up the surfaces and buffers but keeps the shown image, from which a later Show paints
// again in a new buffer.
void WaylandWindow::Hide() {
  if (!Loaded() || !record_.Form.Visible) return;
  record_.Form.Visible = false;
  w_.DropSurfaces(record_);
  record_.Buffers.clear();
  wl_display_flush(w_.Connection);
}

void WaylandWindow::PresentAll() {
  // The picture from the top-left corner; the rest of the image keeps what
  // it shows.
  if (record_.Form.CurrentPicture) ShowPicture(*record_.Form.CurrentPicture, record_.Shown);
  // The whole image is marked even when there is no current picture, so earlier copies and lines
  // go out too.
  w_.Changed(record_, {0, 0, record_.Shown.Width, record_.Shown.Height});
  w_.PresentFrames();
}

// Copies just the given areas of the picture into the shown image, marks each, and presents once
// after the last.
void WaylandWindow::PresentAreas(std::span<const ScreenRect> areas) {
  if (!record_.Form.CurrentPicture) return;
  for (const ScreenRect& area : areas) {
    ShowPictureArea(*record_.Form.CurrentPicture, record_.Shown, area);
    w_.Changed(record_, ToPixelRect(area));
  }
  w_.PresentFrames();
}

void WaylandWindow::PresentBoxAll(ControlFields& fields) {
  // The boxes are the record's own (the constructor).
  auto& box = static_cast<BoxRecord&>(fields);
  if (!box.CurrentPicture) return;
  ShowPicture(*box.CurrentPicture, box.Image);
  // From the box's inner pixels to the form's: past its bounds' corner and its border.
  w_.Changed(record_, {box.Bounds.Left + box.Border, box.Bounds.Top + box.Border, box.Image.Width,
                       box.Image.Height});
  w_.PresentFrames();
}

void WaylandWindow::PresentBoxAreas(ControlFields& fields, std::span<const ScreenRect> areas) {
  auto& box = static_cast<BoxRecord&>(fields);
  if (!box.CurrentPicture) return;
  for (const ScreenRect& area : areas) {
    ShowPictureArea(*box.CurrentPicture, box.Image, area);
    // The areas count from the box's inner corner: in a box at 100 with a border of 2, an area at
    // 5 is marked at 107.
    w_.Changed(record_,
               {box.Bounds.Left + box.Border + area.Left, box.Bounds.Top + box.Border + area.Top,
                area.Right - area.Left, area.Bottom - area.Top});
  }
  w_.PresentFrames();
}

bool WaylandWindow::WaitAndDispatch() {
  w_.WaitAndDispatch();
  // True whatever the wait brought.
  return true;
}

void WaylandWindow::Destroy() { w_.Destroy(record_); }

bool WaylandWindow::SetMouseIcon(std::string_view /*control*/,
                                 std::span<const std::uint8_t> /*cursorFile*/) {
  // Control icons belong to the dialog, which this desktop does not show.
  return false;
}

// Copies within the shown image, not the current picture, so the next PresentAll or PresentAreas
// may paint over it. It does not present; the change goes out with the next PresentFrames.
void WaylandWindow::BitBlt(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                           std::int32_t sourceX, std::int32_t sourceY) {
  if (!Loaded() || !record_.Form.Visible || width <= 0 || height <= 0 ||
      (x == sourceX && y == sourceY)) {
    return;
  }
  record_.ScreenStale = true;
  CopyWithin(record_.Shown, x, y, width, height, sourceX, sourceY);
  w_.Changed(record_, {x, y, width, height});
}

void WaylandWindow::PlaceImage(std::size_t index, float left, float top, float width,
                               float height) {
  // A later index than the design's last image is ignored. The new place is noted without marking
  // anything as changed.
  if (!Loaded() || index >= record_.Images.size()) return;
  record_.Images[index].Place = {left, top, width, height};
}

void WaylandWindow::DrawLine(std::int32_t x1, std::int32_t x2, std::int32_t y, Colour colour) {
  if (!Loaded()) return;
  DrawRow(record_.Shown, x1, x2, y, colour);
  record_.ScreenStale = true;
  // The ends may come in either order and both count: from 7 to 3 marks 5 pixels starting at 3.
  w_.Changed(record_, {std::min(x1, x2), y, std::max(x1, x2) - std::min(x1, x2) + 1, 1});
}

bool WaylandWindow::SetTopmost() {
  // Its surfaces are on the overlay layer, above every window and panel.
  return Loaded();
}

std::unique_ptr<Timer> WaylandWindow::CreateTimer(std::int32_t intervalMilliseconds,
                                                  std::function<void()> tick) {
  // The timer carries the form's Id, by which Destroy disables it.
  return w_.Timers.Create(record_.Id, intervalMilliseconds, std::move(tick));
}

// --- Making a form's window ---

std::unique_ptr<Window> WaylandDesktop::CreateForm(const FormDesign& design, FormEvents events) {
  // Builds the whole record before adding it to the list, and touches no surface: those come with
  // Show. Null for a framed design.
  DesktopState& w = *w_;
  // Framed windows (the settings dialog) are X11's to show.
  if (design.Border) return nullptr;
  const FormLayout layout = LayOutForm(design, w.Scale());
  auto record = std::make_unique<WindowRecord>();
  // Counted up, so a form that ends does not hand its number to the next one.
  record->Id = ++w.LastId;
  record->Title = design.Title;
  record->Form.Events = std::move(events);
  record->Form.Bordered = false;
  // Clears the top byte, which XRGB pixels leave unused.
  record->Background = design.BackColour.value_or(kSystemWindowColour) & 0x00FFFFFFU;
  // The layout's boxes and the design's picture boxes are read by the same index, so both lists
  // must have the same order and length.
  for (std::size_t i = 0; i < layout.Boxes.size(); ++i) {
    auto box = std::make_unique<BoxRecord>();
    PlaceBox(*box, layout.Boxes[i]);
    box->Border = layout.Boxes[i].Border;
    box->Back = design.PictureBoxes[i].BackColour & 0x00FFFFFFU;
    ResetScreen(box->Image, box->InnerWidth, box->InnerHeight, box->Back);
    record->Controls.push_back(std::move(box));
  }
  record->Images = PlaceImages(design, layout);
  record->Claim = TitleClaim::Make(w.RuntimeDirectory, w.DisplayName, design.Title);
  // The design's size, or nothing until the program sizes it.
  record->Form.InnerWidth = std::clamp(layout.ClientWidth, 0, kLargestPictureSide);
  record->Form.InnerHeight = std::clamp(layout.ClientHeight, 0, kLargestPictureSide);
  // Made from the limited size, so the image and the form's inner size agree from the start.
  ResetScreen(record->Shown, record->Form.InnerWidth, record->Form.InnerHeight, record->Background);
  WindowRecord& made = w.Windows.Add(std::move(record));
  // The window keeps a reference to the record in the list, so the record must stay at its address
  // while the window lives.
  return std::make_unique<WaylandWindow>(w, made);
}

}  // namespace lumivane::platform::wayland
