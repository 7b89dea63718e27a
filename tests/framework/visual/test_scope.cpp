#include "framework/visual/scope.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include <algorithm>
#include <vector>

#include "framework/core/io.h"
#include "framework/visual/drawing.h"
#include "framework/visual/skindata.h"
#include "framework/visual/skins.h"
#include "platform/rtl/objects.h"
#include "platform/ui/widgets/forms.h"
#include "tests/support/fresh_process.h"

namespace vl {
namespace {

class TFreeWatch : public rtl::TComponent {
 public:
  explicit TFreeWatch(rtl::TComponent* owner) : rtl::TComponent(owner) {}
  std::vector<rtl::TComponent*> freed;

 protected:
  void Notification(rtl::TComponent* component, rtl::TOperation operation) override {
    if (operation == rtl::TOperation::opRemove) freed.push_back(component);
    rtl::TComponent::Notification(component, operation);
  }
};

// The scope stands from the start of the test program, as it does in the programs: what it starts is there
// without anyone asking first. Each case runs in a copy of its own, where no other test made anything.
TEST(VisualScope, StartsTheSharedObjects) {
  zt::test::InFreshProcess([] {
    const TXSharedDrawing& shared = SharedDrawing();
    EXPECT_NE(shared.Bitmap32A, nullptr);
    EXPECT_NE(shared.PatternBrush, nullptr);
    EXPECT_NE(shared.BlankPng, nullptr);
    ASSERT_NE(shared.Lanczos, nullptr);
    EXPECT_FLOAT_EQ(shared.Lanczos->Radius(), 3.0f);
    EXPECT_NE(ui::Application(), nullptr);
    EXPECT_NE(ui::Screen(), nullptr);
    // The framework's scope inside it made the system values: their macros expand.
    EXPECT_NE(ExpandPathMacros(u"<tmp>"), u"<tmp>");
  });
}

// At its end the scope frees the process-wide visual objects: the skins with the standard images, the skin
// list, the shared fonts and drawing objects, the forms that are left and the application objects.
TEST(VisualScope, FreesTheVisualObjectsAtItsEnd) {
  zt::test::InFreshProcess([] {
    rtl::Owned<TFreeWatch> watch = rtl::MakeOwned<TFreeWatch>(nullptr);
    ui::TFont* font = nullptr;
    std::vector<rtl::TComponent*> made;
    {
      TVisualScope scope;  // inside the test program's own: this one ends here
      made = {VLSkin(), EmptyImagesBox(), DefaultSkin(), rtl::New<ui::TForm>(nullptr), ui::Application()};
      for (rtl::TComponent* c : made) watch->FreeNotification(c);
      font = SkinFontDefault();
      ASSERT_NE(font, nullptr);
    }
    EXPECT_EQ(watch->freed.size(), made.size());
    for (rtl::TComponent* c : made)
      EXPECT_NE(std::find(watch->freed.begin(), watch->freed.end(), c), watch->freed.end());
    EXPECT_EQ(SharedDrawing().PatternBrush, nullptr);
    EXPECT_EQ(ui::Application(), nullptr);
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_TRUE(__asan_address_is_poisoned(font)) << "the shared font was not freed";
#endif
  });
}

}  // namespace
}  // namespace vl
