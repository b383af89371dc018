// The outputs of the compositor and the forms' layer surfaces on them.
#include <algorithm>
#include <cstring>

#include "platform/wayland/wayland_desktop_state.h"

namespace lumivane::platform::wayland {

using DesktopState = WaylandDesktop::DesktopState;

namespace {

// The highest wl_output version bound. Version 3 brings the release request that RemoveOutput
// sends; version 4 would add name and description events, for which kOutputListener has no
// handlers.
constexpr std::uint32_t kOutputVersion = 3;
constexpr char kSurfaceNamespace[] = "lumivane";

// Keeps the values and acts on nothing yet: the output's done event ends the batch. The position
// serves Place() when there is no logical rectangle.
void Geometry(void* data, wl_output* /*output*/, std::int32_t x, std::int32_t y,
              std::int32_t /*physicalWidth*/, std::int32_t /*physicalHeight*/,
              std::int32_t /*subpixel*/, const char* /*make*/, const char* /*model*/,
              std::int32_t transform) {
  auto& output = *static_cast<Output*>(data);
  output.GeometryX = x;
  output.GeometryY = y;
  output.Transform = transform;
}

void Mode(void* data, wl_output* /*output*/, std::uint32_t flags, std::int32_t width,
          std::int32_t height, std::int32_t refresh) {
  // An output may list several modes; the one it runs in now is the one that sizes the picture.
  if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
  auto& output = *static_cast<Output*>(data);
  output.ModeWidth = width;
  output.ModeHeight = height;
  output.ModeMillihertz = refresh;
}

void OutputScale(void* data, wl_output* /*output*/, std::int32_t factor) {
  // At least 1, since Place() divides by it.
  static_cast<Output*>(data)->Scale = std::max(factor, 1);
}

const wl_output_listener kOutputListener = {
    .geometry = Geometry,
    .mode = Mode,
    .done =
        [](void* data, wl_output* /*output*/) {
          // Done closes a batch of events, so the mode, scale and transform now belong together.
          // Until the first done the output is not Ready and stays out of the layout.
          auto& output = *static_cast<Output*>(data);
          output.Ready = true;
          output.Desktop->OnOutputsChanged();
        },
    .scale = OutputScale,
};

const zxdg_output_v1_listener kLogicalListener = {
    .logical_position =
        [](void* data, zxdg_output_v1* /*logical*/, std::int32_t x, std::int32_t y) {
          // Either of the two logical events sets HasLogical, so Place() also asks for a positive
          // size before it trusts the rectangle.
          auto& output = *static_cast<Output*>(data);
          output.HasLogical = true;
          output.LogicalRect.Left = x;
          output.LogicalRect.Top = y;
        },
    .logical_size =
        [](void* data, zxdg_output_v1* /*logical*/, std::int32_t width, std::int32_t height) {
          auto& output = *static_cast<Output*>(data);
          output.HasLogical = true;
          output.LogicalRect.Width = width;
          output.LogicalRect.Height = height;
        },
    // Up to version 2 the place is complete here; from 3 on, at the
    // output's own done.
    .done =
        [](void* data, zxdg_output_v1* /*logical*/) {
          // Before the output's own first done its scale may still be missing, so the layout waits
          // for that event instead.
          auto& output = *static_cast<Output*>(data);
          if (output.Ready) output.Desktop->OnOutputsChanged();
        },
    .name = [](void* data, zxdg_output_v1* /*logical*/,
               const char* name) { static_cast<Output*>(data)->Name = name; },
    .description = [](void* /*data*/, zxdg_output_v1* /*logical*/, const char* /*text*/) {},
};

// Takes the size the compositor gives the surface. Nothing is committed here: the acknowledgement
// and the opaque region take effect with the commit in Present, and Fresh makes Present send a
// whole frame even when the picture has not changed.
void Configure(void* data, zwlr_layer_surface_v1* layer, std::uint32_t serial, std::uint32_t width,
               std::uint32_t height) {
  auto& surface = *static_cast<OutputSurface*>(data);
  zwlr_layer_surface_v1_ack_configure(layer, serial);
  surface.Configured = true;
  surface.Fresh = true;
  // Limited while still unsigned: 4'000'000'000 becomes the largest side, where a cast first would
  // make it negative.
  surface.Width = static_cast<std::int32_t>(std::min<std::uint32_t>(width, kLargestPictureSide));
  surface.Height = static_cast<std::int32_t>(std::min<std::uint32_t>(height, kLargestPictureSide));
  // The whole surface is opaque: the compositor draws nothing under it.
  wl_region* opaque = wl_compositor_create_region(surface.Desktop->Compositor);
  wl_region_add(opaque, 0, 0, surface.Width, surface.Height);
  wl_surface_set_opaque_region(surface.Surface, opaque);
  // The surface took a copy of the region's contents, so the region can go before the commit.
  wl_region_destroy(opaque);
}

const zwlr_layer_surface_v1_listener kLayerListener = {
    .configure = Configure,
    .closed =
        [](void* data, zwlr_layer_surface_v1* /*layer*/) {
          auto& surface = *static_cast<OutputSurface*>(data);
          surface.Desktop->OnSurfaceClosed(surface);
        },
};

}  // namespace

// The output's place in the compositor's logical space. The rectangle from xdg_output wins when it
// is complete, because it already accounts for turning and scale.
OutputPlace Output::Place() const noexcept {
  if (HasLogical && LogicalRect.Width > 0 && LogicalRect.Height > 0) {
    return {LogicalRect.Left, LogicalRect.Top, LogicalRect.Width, LogicalRect.Height, Scale};
  }
  // Without xdg_output: the mode turned as the output is, at its scale.
  const bool sideways = (Transform & 1) != 0;
  // Odd transforms are the quarter turns, mirrored or not, which swap the sides: a 1920 x 1080
  // mode with transform 1 at scale 2 gives 540 x 960.
  const std::int32_t width = sideways ? ModeHeight : ModeWidth;
  const std::int32_t height = sideways ? ModeWidth : ModeHeight;
  return {GeometryX, GeometryY, width / std::max(Scale, 1), height / std::max(Scale, 1), Scale};
}

// Null when no output has this registry number. Surfaces and pending checks keep the number, not a
// pointer, so they can outlive the output.
Output* DesktopState::FindOutput(std::uint32_t global) const noexcept {
  const auto found = std::find_if(Outputs.begin(), Outputs.end(), [global](const auto& output) {
    return output->Global == global;
  });
  return found != Outputs.end() ? found->get() : nullptr;
}

// Binds the output and starts listening. It joins the layout at its first done event, not here.
void DesktopState::AddOutput(std::uint32_t global, std::uint32_t version) {
  auto output = std::make_unique<Output>();
  output->Desktop = this;
  output->Global = global;
  output->Handle = static_cast<wl_output*>(
      wl_registry_bind(Registry, global, &wl_output_interface, std::min(version, kOutputVersion)));
  // The listeners keep this raw pointer. The record lives on the heap, so it stays at its address
  // when Outputs grows.
  wl_output_add_listener(output->Handle, &kOutputListener, output.get());
  WatchLogical(*output);
  Outputs.push_back(std::move(output));
}

void DesktopState::WatchLogical(Output& output) {
  // Does nothing while the manager is not bound, or when the output is already watched, so it can
  // be called again once the manager appears.
  if (OutputManager == nullptr || output.Logical != nullptr) return;
  output.Logical = zxdg_output_manager_v1_get_xdg_output(OutputManager, output.Handle);
  zxdg_output_v1_add_listener(output.Logical, &kLogicalListener, &output);
}

// Takes the output's surfaces from each form first, then the output itself, then lays out what is
// left.
void DesktopState::RemoveOutput(std::uint32_t global) {
  for (auto& record : Windows) {
    const auto surfaces = record->Surfaces.size();
    // Backwards, because DropSurface erases the entry from this same list and moves the later ones
    // down.
    for (std::size_t i = surfaces; i-- > 0;) {
      if (record->Surfaces[i]->OutputGlobal == global) DropSurface(*record, *record->Surfaces[i]);
    }
  }
  const auto found = std::find_if(Outputs.begin(), Outputs.end(), [global](const auto& output) {
    return output->Global == global;
  });
  // A number that belongs to no output changes nothing, and the layout is left alone.
  if (found == Outputs.end()) return;
  // The logical object was made from the output, so it goes before the output is released.
  if ((*found)->Logical != nullptr) zxdg_output_v1_destroy((*found)->Logical);
  wl_output_release((*found)->Handle);
  Outputs.erase(found);
  OnOutputsChanged();
}

// Lays out the ready outputs anew and fits the forms to the result: stale buffers go, forms that
// filled the old picture grow or shrink with it, and visible forms get surfaces on new outputs.
void DesktopState::OnOutputsChanged() {
  std::vector<OutputPlace> places;
  for (const auto& output : Outputs) {
    if (output->Ready) places.push_back(output->Place());
  }
  const std::optional<OutputLayout> before = Layout;
  Layout = LayOutOutputs(places);
  const auto same = [](const OutputLayout& a, const OutputLayout& b) {
    return a.Scale == b.Scale && a.Logical.Left == b.Logical.Left &&
           a.Logical.Top == b.Logical.Top && a.Logical.Width == b.Logical.Width &&
           a.Logical.Height == b.Logical.Height;
  };
  // Moved means any difference, including a layout that appears or vanishes; a shift of the origin
  // alone counts.
  const bool moved =
      before.has_value() != Layout.has_value() || (before && Layout && !same(*before, *Layout));
  // Resized means another picture size and needs both layouts, which is what lets the loop below
  // read through before and Layout.
  const bool resized = before && Layout &&
                       (before->PictureWidth() != Layout->PictureWidth() ||
                        before->PictureHeight() != Layout->PictureHeight());
  for (auto& record : Windows) {
    if (!record->Form.Alive) continue;
    // The buffers hold the old rectangle.
    if (moved) record->Buffers.clear();
    // A form that covered the whole of the old rectangle covers the new one.
    if (resized && record->Form.InnerWidth >= before->PictureWidth() &&
        record->Form.InnerHeight >= before->PictureHeight() && PlaceLeft(*record) <= 0 &&
        PlaceTop(*record) <= 0) {
      // With a second 1920 x 1080 output to the right at scale 1, a form that filled 1920 x 1080
      // becomes 3840 x 1080.
      SetInnerSize(*record, Layout->PictureWidth(), Layout->PictureHeight());
    }
    if (record->Form.Alive && record->Form.Visible) {
      MakeSurfaces(*record);
      if (moved) {
        // Each surface may now show another part of the picture, so its next frame is damaged as a
        // whole.
        for (auto& surface : record->Surfaces) surface->Fresh = true;
      }
    }
  }
}

// Gives the form one surface on each ready output that has none yet. Calling it again makes no
// second surface, so both Show and OnOutputsChanged can use it.
void DesktopState::MakeSurfaces(WindowRecord& record) {
  for (const auto& output : Outputs) {
    if (!output->Ready) continue;
    const bool has =
        std::any_of(record.Surfaces.begin(), record.Surfaces.end(),
                    [&](const auto& made) { return made->OutputGlobal == output->Global; });
    if (has) continue;
    auto surface = std::make_unique<OutputSurface>();
    surface->Desktop = this;
    surface->Owner = &record;
    surface->OutputGlobal = output->Global;
    surface->Surface = wl_compositor_create_surface(Compositor);
    surface->Viewport = wp_viewporter_get_viewport(Viewporter, surface->Surface);
    surface->Layer =
        zwlr_layer_shell_v1_get_layer_surface(LayerShell, surface->Surface, output->Handle,
                                              ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, kSurfaceNamespace);
    zwlr_layer_surface_v1_add_listener(surface->Layer, &kLayerListener, surface.get());
    // Zero by zero leaves the size to the compositor, which the protocol allows only with the
    // surface anchored to opposite edges, as it is next. Configure brings the answer.
    zwlr_layer_surface_v1_set_size(surface->Layer, 0, 0);
    zwlr_layer_surface_v1_set_anchor(
        surface->Layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                            ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    // Over every panel's zone, to the output's edges.
    zwlr_layer_surface_v1_set_exclusive_zone(surface->Layer, -1);
    // On the overlay layer this brings the keyboard to the surface without a click.
    zwlr_layer_surface_v1_set_keyboard_interactivity(
        surface->Layer, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
    // The first commit carries no buffer: the compositor answers with the
    // surface's size.
    wl_surface_commit(surface->Surface);
    record.Surfaces.push_back(std::move(surface));
  }
}

// Destroys the surface's objects and its record; the reference is dead after the erase.
void DesktopState::DropSurface(WindowRecord& record, OutputSurface& surface) {
  if (PointerOver == &surface) PointerOver = nullptr;
  // Without this, FrameDone could later run with a pointer to the freed record.
  if (surface.Frame != nullptr) wl_callback_destroy(surface.Frame);
  // The viewport and the layer role belong to the wl_surface, so they go before it.
  wp_viewport_destroy(surface.Viewport);
  zwlr_layer_surface_v1_destroy(surface.Layer);
  wl_surface_destroy(surface.Surface);
  std::erase_if(record.Surfaces, [&surface](const auto& made) { return made.get() == &surface; });
  // A frame callback that will never come no longer holds the next frame.
  if (std::none_of(record.Surfaces.begin(), record.Surfaces.end(),
                   [](const auto& made) { return made->Frame != nullptr; })) {
    // The test above also holds for an empty list, so a form that lost its last surface can
    // present again once it gets a new one.
    record.FrameWanted = false;
  }
}

void DesktopState::DropSurfaces(WindowRecord& record) {
  while (!record.Surfaces.empty()) DropSurface(record, *record.Surfaces.back());
}

// Closed stops Present from drawing on the surface at once. The record itself stays until
// RemoveOutput or DropSurfaces takes it.
void DesktopState::OnSurfaceClosed(OutputSurface& surface) {
  // An output that goes closes its surfaces before the registry tells of
  // its end, or after: the answer to a sync comes after both.
  struct Check {
    // Holds the output's number rather than the surface, which may be gone when the answer comes.
    DesktopState* Desktop;
    std::uint32_t Global;
  };
  // Static, because libwayland keeps the pointer to the listener until the callback fires.
  static const wl_callback_listener kCheckListener = {
      .done =
          [](void* data, wl_callback* callback, std::uint32_t /*serial*/) {
            // Takes over the Check allocated below and frees it on leaving.
            const std::unique_ptr<Check> check(static_cast<Check*>(data));
            wl_callback_destroy(callback);
            // The compositor took the saver's surface away from an output
            // that is still there (the compositor's own choice): the
            // program ends, as it does when the compositor goes.
            if (check->Desktop->FindOutput(check->Global) != nullptr) check->Desktop->EndProgram();
          },
  };
  surface.Closed = true;
  wl_callback* sync = wl_display_sync(Connection);
  wl_callback_add_listener(sync, &kCheckListener, new Check{this, surface.OutputGlobal});
}

}  // namespace lumivane::platform::wayland
