/*
 * Supplies the style manager and the system style from function-local statics built on first call,
 * unless SetStyleManager has stored a pointer to another manager.
 */
#include "platform/ui/widgets/styles.h"

namespace ui {

namespace {

class TSystemStyle : public TCustomStyleServices {
 public:
  rtl::String Name() const override { return u"Windows"; }
  bool IsSystemStyle() const override { return true; }
};

class TSystemStyleManager : public TStyleManager {
 public:
  TCustomStyleServices* Style(rtl::StringView name) override {
    return name == SystemStyle().Name() ? &SystemStyle() : nullptr;
  }
  TCustomStyleServices* ActiveStyle() override { return &SystemStyle(); }
  bool EngineIsBase() override { return true; }
  TStyleEngine* Engine() override { return nullptr; }
};

TStyleManager* g_manager = nullptr;

}  // namespace

TCustomStyleServices& SystemStyle() {
  static TSystemStyle style;
  return style;
}

TStyleManager& StyleManager() {
  static TSystemStyleManager system;
  // The pointer is read afresh on each call, so a swap takes effect at once, but a reference
  // obtained earlier still names the former manager.
  return g_manager ? *g_manager : system;
}

void SetStyleManager(TStyleManager* manager) { g_manager = manager; }

}  // namespace ui
