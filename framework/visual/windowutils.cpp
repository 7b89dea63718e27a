/*
 * Takes the screen values of the visual layer into one file-level record and answers questions
 * about text size, forms, positions and monitors. InitializeWindowValues fills the record and
 * registers the cursors; a flag turns its later calls into no-ops. Text is measured on one shared
 * bitmap made at first need, so measuring works before initialization and again after
 * FinalizeWindowValues. The form searches climb parents and owners, and the monitor of a window is
 * found through the monitor of its centre point.
 */
#include "framework/visual/windowutils.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "framework/visual/hittypes.h"
#include "resources/cursors.h"

namespace vl {

namespace {

TXWindowValues g_values;
bool g_initialized = false;
rtl::Owned<ui::TBitmap> g_measure;

// A cursor image from its drawing: outline black, fill white, the rest clear.
void RegisterCursorArt(ui::TCursor id, const char* name) {
  const res::CursorArt* art = res::FindCursorArt(name);
  if (!art || !ui::Screen()) return;
  ui::TBitmap image;
  // The first row sets the width, so each row must be at least that long: the loop reads this many
  // characters from every one.
  const int width = static_cast<int>(std::strlen(art->rows[0]));
  image.SetSize(width, art->height);
  for (int y = 0; y < art->height; ++y) {
    uint8_t* line = image.ScanLine(y);
    for (int x = 0; x < width; ++x) {
      char c = art->rows[y][x];
      // A blank gives 0 in all four bytes, '.' gives 255 in all four, and other characters give 0
      // with alpha 255. The colour bytes are equal, so their order does not matter.
      uint8_t v = c == '.' ? 255 : 0, a = c == ' ' ? 0 : 255;
      line[x * 4 + 0] = v;
      line[x * 4 + 1] = v;
      line[x * 4 + 2] = v;
      line[x * 4 + 3] = a;
    }
  }
  ui::Screen()->SetCursorImage(id, image, ui::TPoint{art->hotX, art->hotY});
}

ui::TBitmap& MeasureBitmap() {
  if (!g_measure) {
    g_measure = rtl::MakeOwned<ui::TBitmap>();
    g_measure->SetSize(100, 100);
  }
  return *g_measure;
}

}  // namespace

void InitializeWindowValues() {
  if (g_initialized) return;
  g_initialized = true;
  g_values.ActivationMessage = ui::RegisterWindowMessage(u"VLMActivateApplication");
  // The window manager draws captions here and tells no button width: the platform's fallback stands.
  g_values.CaptionButtonWidth = 16;
  g_values.PixelsPerInchX = g_values.PixelsPerInchY = ui::LogicalPixelsPerInch();
  for (size_t i = 0; i < kPreScaledSizes.size(); ++i) g_values.Scaled[i] = ScaleByDpi(kPreScaledSizes[i]);
  g_values.SizingFrameWidth = g_values.SizingFrameHeight = 4;
  g_values.XPOrLater = true;
  RegisterCursorArt(crXMove, "XCRHMOVE");
  RegisterCursorArt(crXPoint, "XCRHPOINT");
  RegisterCursorArt(crXPick, "XCRPICK");
  MeasureBitmap();
}

void FinalizeWindowValues() { g_measure.reset(); }

const TXWindowValues& WindowValues() { return g_values; }

// Asks for the resolution at each call instead of reading g_values, so it works before the values
// are taken. At 120 pixels per inch, 17 becomes 17 x 120 / 96 = 21.25, so 21.
int ScaleByDpi(int value) { return ui::MulDiv(value, ui::LogicalPixelsPerInch(), ui::kLogicalDpi); }

int MeasureTextWidth(const ui::TFont& font, rtl::StringView text) {
  int w = 0, h = 0;
  MeasureText(font, text, w, h);
  return w;
}

// Replaces the font of the shared canvas at each call and takes no lock, so two calls must not
// overlap.
void MeasureText(const ui::TFont& font, rtl::StringView text, int& width, int& height) {
  ui::TCanvas* canvas = MeasureBitmap().Canvas();
  canvas->Font()->Assign(const_cast<ui::TFont*>(&font));
  ui::TSize s = canvas->TextExtent(text);
  width = s.cx;
  height = s.cy;
}

ui::TCustomForm* FindParentForm(ui::TControl* control) {
  if (!control) return nullptr;
  // A control without a window of its own cannot be a form, so the climb starts at its parent.
  ui::TControl* c = dynamic_cast<ui::TWinControl*>(control) ? control : control->Parent();
  ui::TControl* last = control;
  for (; c; c = c->Parent()) {
    if (auto* f = dynamic_cast<ui::TCustomForm*>(c)) return f;
    last = c;
  }
  // No form among the parents: the owner of the topmost control reached is the last candidate, and
  // null if that is no form either.
  return dynamic_cast<ui::TCustomForm*>(last->Owner());
}

// Starts above the component itself. The first windowed owner decides, even when FindParentForm
// finds nothing for it.
ui::TCustomForm* FindOwnerForm(rtl::TComponent* component) {
  for (rtl::TComponent* c = component ? component->Owner() : nullptr; c; c = c->Owner())
    if (auto* w = dynamic_cast<ui::TWinControl*>(c)) return FindParentForm(w);
  return nullptr;
}

ui::TPoint ParentClientPos(const ui::TControl* control) {
  return control ? control->ParentClientPos() : ui::TPoint{};
}

ui::TPoint ClientToWindow(ui::TWinControl* control, ui::TPoint p) {
  if (!control) return p;
  ui::TPoint origin = control->ClientOrigin();
  ui::TRect window = control->WindowRect();
  // With the client origin at (108, 130) and the window's corner at (100, 100), the point (5, 5)
  // becomes (13, 35).
  return {p.X + origin.X - window.Left, p.Y + origin.Y - window.Top};
}

void ProcessPendingMessages(ui::TWinControl*) {
  // The loop has no per-window queue to drain: everything waiting for the thread is handled, as the
  // application's own ProcessMessages does.
  ui::ProcessMessages();
  if (ui::PendingQuit() && ui::Application()) ui::Application()->Terminate();
}

int MonitorIndexOfPoint(ui::TPoint p, uint32_t flags) {
  ui::TScreen* screen = ui::Screen();
  if (!screen || screen->MonitorCount() == 0) return 0;
  for (int i = 0; i < screen->MonitorCount(); ++i)
    if (screen->Monitors(i).BoundsRect.Contains(p)) return i;
  // The flags count only for a point outside every monitor.
  if (flags == MONITOR_DEFAULTTONEAREST) return screen->MonitorIndexOfPoint(p);
  if (flags == MONITOR_DEFAULTTOPRIMARY)
    for (int i = 0; i < screen->MonitorCount(); ++i)
      if (screen->Monitors(i).Primary) return i;
  return 0;
}

int MonitorIndexOfWindow(ui::HWND window, uint32_t flags) {
  ui::TWinControl* control = ui::FindControl(window);
  if (!control) return 0;
  ui::TRect r = control->WindowRect();
  return MonitorIndexOfPoint(ui::TPoint{r.Left + r.Width() / 2, r.Top + r.Height() / 2}, flags);
}

}  // namespace vl
