// The style manager of the class library, reduced to what the programs use: the system style "Windows" and
// no style engine of its own. It is a seam: tests put a manager of their own in place to reach the branches
// that a style engine would take.
#pragma once

#include "platform/rtl/strings.h"
#include "platform/ui/loop.h"
#include "platform/ui/types.h"

namespace ui {

class TControl;

// What a style offers the controls that follow it.
class TCustomStyleServices {
 public:
  virtual ~TCustomStyleServices() = default;
  virtual rtl::String Name() const = 0;
  // Whether the style draws at all; the system style does while the desktop is themed.
  virtual bool Enabled() const { return true; }
  virtual bool IsSystemStyle() const = 0;
  // Whether the style engine handles the window messages of controls drawn in this style (sfHandleMessages).
  virtual bool HandlesMessages() const { return false; }
};

// The engine that runs the style hooks of controls; its answer true means the message is handled.
class TStyleEngine {
 public:
  virtual ~TStyleEngine() = default;
  virtual bool HandleMessage(TControl* control, TMessage& message, const TWndMethod& defaultProc) = 0;
};

class TStyleManager {
 public:
  virtual ~TStyleManager() = default;
  // The style of that name; null when no such style is registered.
  virtual TCustomStyleServices* Style(rtl::StringView name) = 0;
  virtual TCustomStyleServices* ActiveStyle() = 0;
  // Whether the engine class is the platform's base class, which leaves every message to the control.
  virtual bool EngineIsBase() = 0;
  // The engine, made on first use; null when there is none.
  virtual TStyleEngine* Engine() = 0;
};

// The manager in force: the system one unless another was put in place.
TStyleManager& StyleManager();
// Puts a manager in place (not owned; null restores the system one).
void SetStyleManager(TStyleManager* manager);
// The system style "Windows": enabled, the system style, no message handling.
TCustomStyleServices& SystemStyle();

}  // namespace ui
