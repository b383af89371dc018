#include "program/surface_attachment.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/testing/counting_blocks.h"
#include "platform/fake/fake_desktop.h"

namespace lumivane {
namespace {

using platform::fake::FakeDesktop;

// A form whose inner area is 60 x 40 pixels, with a picture box whose inner
// area is 30 x 20 (15 twips per pixel, no border).
platform::FormDesign Design() {
  platform::FormDesign design;
  // Not from a literal: GCC 12 sees a false overlap (-Wrestrict) in a
  // short literal's assignment once this is inlined into two tests.
  design.Title = std::string(1, 'w');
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

// A picture of the target's size that offers blocks of its own for the
// background, which count what they hand out.
using PictureBlocks = testing_support::CountingBlocks<1>;
class PictureWithBlocks final : public platform::Picture {
 public:
  PictureWithBlocks(std::int32_t width, std::int32_t height)
      : width_(width), height_(height), bits_(static_cast<std::size_t>(width * height)) {}
  std::span<std::uint32_t> Bits() noexcept override { return bits_; }
  [[nodiscard]] std::int32_t Width() const noexcept override { return width_; }
  [[nodiscard]] std::int32_t Height() const noexcept override { return height_; }
  [[nodiscard]] const BlockSource* BackgroundSource() const noexcept override { return &kSource; }

 private:
  static constexpr BlockSource kSource = {PictureBlocks::Allocate, PictureBlocks::Release};
  std::int32_t width_, height_;
  std::vector<std::uint32_t> bits_;
};

TEST(AttachSurface, PutsTheBackgroundWhereThePictureOffers) {
  FakeDesktop desktop("/c", 800, 600);
  std::unique_ptr<platform::Window> window;
  desktop.Start([&] { window = desktop.CreateForm(Design(), {}); });
  ASSERT_NE(window, nullptr);
  {
    PixelSurface surface;
    window->SetPicture(std::make_unique<PictureWithBlocks>(60, 40));
    AttachSurface(desktop, *window, surface);
    EXPECT_EQ(surface.Backup.size(), 60u * 40u);
    EXPECT_EQ(PictureBlocks::Out, 1);
    // A picture of the desktop's own (none offered) leaves the background
    // where it is.
    platform::PictureTarget* box = window->FindPictureBox("Box");
    ASSERT_NE(box, nullptr);
    AttachSurface(desktop, *box, surface);
    EXPECT_EQ(surface.Backup.size(), 30u * 20u);
    EXPECT_EQ(PictureBlocks::Out, 1);
  }
  EXPECT_EQ(PictureBlocks::Out, 0);
}

}  // namespace
}  // namespace lumivane
