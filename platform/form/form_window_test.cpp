// The rules FormWindow answers over a backend's primitives: the getters,
// when a refresh shows everything and when only its areas, what a window
// that does not show or has gone takes, the modal loop, and the picture
// boxes found by name.
#include "platform/form/form_window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane::platform {
namespace {

class BlankPicture final : public Picture {
 public:
  std::span<std::uint32_t> Bits() noexcept override { return {}; }
  std::int32_t Width() const noexcept override { return 1; }
  std::int32_t Height() const noexcept override { return 1; }
};

// The record of a form with two picture boxes, "Pic_A" and "Pic_B".
struct TestRecord : FormRecord {
  TestRecord() {
    for (const char* name : {"Pic_A", "Pic_B"}) {
      auto box = std::make_unique<ControlFields>();
      box->Type = ControlFields::Kind::PictureBox;
      box->Name = name;
      box->InnerWidth = 40;
      box->InnerHeight = 30;
      Boxes.push_back(std::move(box));
    }
  }
  std::vector<std::unique_ptr<ControlFields>> Boxes;
};

// A window whose primitives write down what they were asked, as
// "all", "areas 2", "box Pic_A all", "box Pic_B areas 1", "wait", ...
class PrimitivesWindow final : public FormWindow {
 public:
  explicit PrimitivesWindow(TestRecord& record) : FormWindow(record), record_(record) {
    for (auto& box : record.Boxes) AddPictureBox(*box);
  }

  std::vector<std::string> Calls;
  // What a wait does: dispatches the program's handlers.
  std::function<bool()> OnWait = [] { return true; };
  TwipsScale WindowScale{15, 12};

  WindowHandle Handle() const noexcept override { return 1; }
  void SetSize(std::int32_t, std::int32_t) override {}
  void MoveTo(std::int32_t, std::int32_t) override {}
  void SetWindowState(WindowState) override {}
  void Show() override {
    Calls.emplace_back("show");
    MarkShown(record_.Form);
  }
  void Hide() override { record_.Form.Visible = false; }
  void BitBlt(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
              std::int32_t) override {
    record_.ScreenStale = true;
  }
  void PlaceImage(std::size_t, float, float, float, float) override {}
  void DrawLine(std::int32_t, std::int32_t, std::int32_t, Colour) override {}
  bool SetTopmost() override { return false; }
  std::unique_ptr<Timer> CreateTimer(std::int32_t, std::function<void()>) override {
    return nullptr;
  }

 protected:
  TwipsScale Scale() const noexcept override { return WindowScale; }
  void PresentAll() override { Calls.emplace_back("all"); }
  void PresentAreas(std::span<const ScreenRect> areas) override {
    Calls.push_back("areas " + std::to_string(areas.size()));
  }
  void PresentBoxAll(ControlFields& box) override { Calls.push_back("box " + box.Name + " all"); }
  void PresentBoxAreas(ControlFields& box, std::span<const ScreenRect> areas) override {
    Calls.push_back("box " + box.Name + " areas " + std::to_string(areas.size()));
  }
  void BoxPictureChanged(ControlFields& box) override {
    Calls.push_back("box " + box.Name + " picture");
  }
  bool WaitAndDispatch() override {
    Calls.emplace_back("wait");
    return OnWait();
  }
  void Destroy() override {
    Calls.emplace_back("destroy");
    MarkGone(record_.Form);
  }
  bool SetMouseIcon(std::string_view control, std::span<const std::uint8_t>) override {
    Calls.push_back("icon " + std::string(control));
    return true;
  }

 private:
  TestRecord& record_;
};

constexpr ScreenRect kTwoAreas[] = {{0, 0, 4, 4}, {10, 10, 12, 12}};

TEST(FormWindow, OuterSizeInTwipsAddsTheFrame) {
  TestRecord record;
  record.Form.InnerWidth = 300;
  record.Form.InnerHeight = 200;
  record.Form.Left = 1234;
  record.Form.Top = -45;
  record.Form.Frame = {1, 2, 20, 4};
  PrimitivesWindow w(record);
  EXPECT_EQ(w.Width(), 303 * 15);
  EXPECT_EQ(w.Height(), 224 * 12);
  EXPECT_EQ(w.Left(), 1234);
  EXPECT_EQ(w.Top(), -45);
  EXPECT_EQ(w.ScaleWidth(), 300.0f);  // the inner size, in pixels
  EXPECT_EQ(w.ScaleHeight(), 200.0f);
  EXPECT_EQ(w.CurrentPicture(), nullptr);
}

TEST(FormWindow, RefreshesAllOfThePictureOnlyWhenTheWindowNoLongerFollowsIt) {
  TestRecord record;
  PrimitivesWindow w(record);
  w.Show();
  w.SetPicture(std::make_unique<BlankPicture>());
  w.RefreshAreas(kTwoAreas);  // a new picture: all of it
  w.RefreshAreas(kTwoAreas);  // then its areas
  w.BitBlt(0, 0, 1, 1, 1, 1);
  w.RefreshAreas(kTwoAreas);  // a block copied: all again
  w.RefreshAreas(kTwoAreas);
  w.Refresh();
  EXPECT_EQ(w.Calls, (std::vector<std::string>{"show", "all", "areas 2", "all", "areas 2", "all"}));
  EXPECT_NE(w.CurrentPicture(), nullptr);
}

TEST(FormWindow, AWindowThatDoesNotShowOrHasGoneTakesNothing) {
  TestRecord record;
  PrimitivesWindow w(record);
  w.SetPicture(std::make_unique<BlankPicture>());
  w.Refresh();  // hidden: nothing shows, and the picture stays unshown
  w.RefreshAreas(kTwoAreas);
  w.Show();
  w.RefreshAreas(kTwoAreas);  // the first refresh that shows is all of it
  w.Unload();
  w.Unload();  // once
  w.Refresh();
  w.SetPicture(std::make_unique<BlankPicture>());
  EXPECT_FALSE(w.SetControlMouseIcon("Pic_A", {}));
  w.FindPictureBox("Pic_A")->Refresh();
  w.ShowModal();
  EXPECT_EQ(w.Calls, (std::vector<std::string>{"show", "all", "destroy"}));
}

TEST(FormWindow, PictureBoxesAreFoundByNameAndKeepTheirOwnStaleRule) {
  TestRecord record;
  PrimitivesWindow w(record);
  PictureBox* a = w.FindPictureBox("Pic_A");
  PictureBox* b = w.FindPictureBox("Pic_B");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(w.FindPictureBox("pic_a"), nullptr);
  EXPECT_EQ(w.FindPictureBox("Missing"), nullptr);
  EXPECT_EQ(a->ScaleWidth(), 40.0f);
  EXPECT_EQ(a->ScaleHeight(), 30.0f);

  w.Show();
  a->SetPicture(nullptr);  // no picture is no change
  a->SetPicture(std::make_unique<BlankPicture>());
  a->RefreshAreas(kTwoAreas);
  a->RefreshAreas(kTwoAreas);
  b->RefreshAreas(std::span(kTwoAreas, 1));  // never refreshed: all of it
  w.RefreshAreas(kTwoAreas);                 // the form's own rule is apart
  EXPECT_EQ(w.Calls, (std::vector<std::string>{"show", "box Pic_A picture", "box Pic_A all",
                                               "box Pic_A areas 2", "box Pic_B all", "all"}));
  EXPECT_NE(a->CurrentPicture(), nullptr);
  EXPECT_EQ(b->CurrentPicture(), nullptr);
}

TEST(FormWindow, ShowModalDispatchesUntilTheWindowIsHiddenOrGoneOrTheRunEnds) {
  struct Case {
    const char* Name;
    std::function<void(PrimitivesWindow&)> OnThirdWait;
    bool RunGoesOn;
  };
  const Case cases[] = {
      {"hidden", [](PrimitivesWindow& w) { w.Hide(); }, true},
      {"unloaded", [](PrimitivesWindow& w) { w.Unload(); }, true},
      {"run over", [](PrimitivesWindow&) {}, false},
  };
  for (const Case& c : cases) {
    TestRecord record;
    PrimitivesWindow w(record);
    int waits = 0;
    w.OnWait = [&] {
      if (++waits < 3) return true;
      c.OnThirdWait(w);
      return c.RunGoesOn;
    };
    w.ShowModal();
    EXPECT_EQ(waits, 3) << c.Name;
    EXPECT_EQ(w.Calls.front(), "show") << c.Name;
  }
}

TEST(FormWindow, AMouseIconGoesToTheBackendForALoadedWindowOnly) {
  TestRecord record;
  PrimitivesWindow w(record);
  EXPECT_TRUE(w.SetControlMouseIcon("Cmd_OK", {}));
  w.Unload();
  EXPECT_FALSE(w.SetControlMouseIcon("Cmd_OK", {}));
  EXPECT_EQ(w.Calls, (std::vector<std::string>{"icon Cmd_OK", "destroy"}));
}

}  // namespace
}  // namespace lumivane::platform
