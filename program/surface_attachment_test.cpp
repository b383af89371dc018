#include "program/surface_attachment.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "platform/fake/fake_desktop.h"

namespace lumivane {
namespace {

using platform::fake::FakeDesktop;

// A form whose inner area is 60 x 40 pixels, with a picture box whose inner
// area is 30 x 20 (15 twips per pixel, no border).
platform::FormDesign Design() {
  platform::FormDesign design;
  design.Title = "w";
  design.ClientWidth = 900;
  design.ClientHeight = 600;
  design.PictureBoxes.push_back({.Name = "Box", .Bounds = {0, 0, 450, 300}, .Border = false});
  return design;
}

// A target that shows a picture of another size than its inner area, as
// after the target was resized: the picture is kept only when both sides are
// the target's, else the target is given one of its own size, and the
// surface is bound to the picture the target shows.
TEST(AttachSurface, KeepsThePictureOnlyWhereBothSidesAreTheTargets) {
  struct Case {
    const char* Name;
    std::int32_t WiderBy, HigherBy;  // the picture shown, against the inner area
    bool Kept;
  };
  const Case cases[] = {
      {"the target's size", 0, 0, true},
      {"another height", 0, -8, false},
      {"another width", -8, 0, false},
      {"another size", 8, 8, false},
  };
  for (const bool box : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.Name << (box ? ", picture box" : ", window"));
      FakeDesktop desktop("/c", 800, 600);
      std::unique_ptr<platform::Window> window;
      desktop.Start([&] { window = desktop.CreateForm(Design(), {}); });
      ASSERT_NE(window, nullptr);
      platform::PictureTarget* target = window.get();
      if (box) target = window->FindPictureBox("Box");
      ASSERT_NE(target, nullptr);
      const std::int32_t width = box ? 30 : 60;
      const std::int32_t height = box ? 20 : 40;
      ASSERT_EQ(target->ScaleWidth(), static_cast<float>(width));
      ASSERT_EQ(target->ScaleHeight(), static_cast<float>(height));
      target->SetPicture(desktop.CreateSurfacePicture(width + c.WiderBy, height + c.HigherBy));
      const platform::Picture* before = target->CurrentPicture();
      ASSERT_NE(before, nullptr);

      PixelSurface surface;
      AttachSurface(desktop, *target, surface);
      platform::Picture* shown = target->CurrentPicture();
      ASSERT_NE(shown, nullptr);
      EXPECT_EQ(shown == before, c.Kept);
      EXPECT_EQ(shown->Width(), width);
      EXPECT_EQ(shown->Height(), height);
      EXPECT_EQ(surface.Width, width);
      EXPECT_EQ(surface.Height, height);
      EXPECT_EQ(surface.PixelCount, width * height);
      EXPECT_EQ(surface.PixelValues.data(), shown->Bits().data());
      EXPECT_EQ(surface.PixelValues.size(), static_cast<std::size_t>(width * height));
    }
  }
}

}  // namespace
}  // namespace lumivane
