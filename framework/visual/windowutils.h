// Small window utilities and the screen values the visual layer takes once at start-up: the activation
// message, caption-button width, pixels per inch with pre-scaled sizes, sizing-frame metrics, the program's
// own screen cursors and a shared bitmap for measuring text.
#pragma once

#include <array>
#include <cstdint>

#include "platform/ui/widgets/forms.h"

namespace vl {

struct TXWindowValues {
  ui::UINT ActivationMessage = 0;  // "VLMActivateApplication"
  int CaptionButtonWidth = 16;
  int PixelsPerInchX = 96;
  int PixelsPerInchY = 96;
  // 1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 16, 17, 20, 21, 23, 75 and 100 pixels, scaled.
  std::array<int, 17> Scaled{};
  int SizingFrameWidth = 4;
  int SizingFrameHeight = 4;
  bool XPOrLater = true;
};

constexpr std::array<int, 17> kPreScaledSizes = {1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 16, 17, 20, 21, 23, 75, 100};

// Takes the values (once; later calls keep them) and registers cursors 4, 5 and 6 with the screen. Needs the
// widgets' screen object for the cursors.
void InitializeWindowValues();
// Frees the measuring bitmap.
void FinalizeWindowValues();
const TXWindowValues& WindowValues();

// value x vertical pixels per inch / 96, to the nearest whole number.
int ScaleByDpi(int value);
int MeasureTextWidth(const ui::TFont& font, rtl::StringView text);
void MeasureText(const ui::TFont& font, rtl::StringView text, int& width, int& height);

ui::TCustomForm* FindParentForm(ui::TControl* control);
ui::TCustomForm* FindOwnerForm(rtl::TComponent* component);
ui::TPoint ParentClientPos(const ui::TControl* control);
ui::TPoint ClientToWindow(ui::TWinControl* control, ui::TPoint p);
// Handles what waits for the user-interface thread now; a quit request asks the application to terminate.
void ProcessPendingMessages(ui::TWinControl* control);

// Flags of the monitor queries.
constexpr uint32_t MONITOR_DEFAULTTONULL = 0, MONITOR_DEFAULTTOPRIMARY = 1, MONITOR_DEFAULTTONEAREST = 2;
int MonitorIndexOfWindow(ui::HWND window, uint32_t flags);
int MonitorIndexOfPoint(ui::TPoint p, uint32_t flags);

}  // namespace vl
