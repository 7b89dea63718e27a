#include "clock/skin/clockform.h"

#include <thread>
#include <utility>

#include "clock/ui/clockcontrol.h"
#include "framework/core/io.h"
#include "framework/visual/bitmaputils.h"
#include "framework/visual/images.h"
#include "framework/visual/maps.h"
#include "platform/ui/loop.h"
#include "platform/ui/media/mediaplayer.h"
#include "platform/ui/widgets/menus.h"
#include "platform/ui/widgets/toplevel.h"
#include "platform/ui/widgets/windowstate.h"

namespace zentick {

namespace {
// Milliseconds from the first paint on the screen to the work that waits for it: the loop goes idle once
// in between, which is when what was drawn is handed to the window system.
constexpr uint32_t kAfterPaintDelay = 20;
}  // namespace

RTL_DEFINE_CLASS(TXClockMapControl) {}

TXClockMapControl::TXClockMapControl(rtl::TComponent* owner) : vl::TXMap(owner) {}

void TXClockMapControl::Paint() {
  vl::TXMap::Paint();
  if (OnPainted) OnPainted();
}

RTL_DEFINE_CLASS(TClockForm) { b.Implements<IXClockForm>(); }

TClockForm::TClockForm(rtl::TComponent* owner) : vl::TXCustomForm(owner) {
  SetName(u"ClockForm");
  SetBorderStyle(ui::bsNone);
  SetFormStyle(ui::fsStayOnTop);
  SetPosition(ui::poScreenCenter);
  SetClientSize(241, 192);

  auto* map = rtl::New<TXClockMapControl>(this);
  map->OnPainted = [this] { MapPainted(); };
  Map = map;
  Map->SetName(u"Map");
  Map->SetParent(this);
  Map->OnHitCommand = [this](rtl::TObject* sender, int, vl::TXHitType, const String&, const String& command,
                             const String&) { MapHitCommand(sender, command); };

  Clock = rtl::New<TXClock>(this);
  Clock->SetName(u"Clock");
  Clock->SetParent(this);
  Clock->SetMode(clkText);
  Clock->SetISO24Time(true);
  Clock->SetShowDate(false);
  Clock->SetShowSeconds(false);
  Clock->SetBgColor(ui::clWhite);
  Clock->Font()->SetName(u"Times New Roman");
  Clock->Font()->SetColor(ui::clNavy);
  Clock->Font()->SetHeight(-32);

  MediaPlayer1 = rtl::New<ui::TMediaPlayer>(this);
  MediaPlayer1->SetName(u"MediaPlayer1");

  // FormCreate: pressing on a caption area of the map or on the clock drags the window.
  Clock->SetMoveParentForm(true);
  Map->SetMoveParentForm(true);
  SetCaption(ui::Application() ? ui::Application()->Title() : String(u"ClockForm"));
}

void TClockForm::BeforeDestruction() {
  afterPainted_ = {};
  if (timerWindow_) ui::DeallocateHWnd(std::exchange(timerWindow_, 0));
  StopAndRemoveMusic(false);
  vl::TXCustomForm::BeforeDestruction();
}

void TClockForm::UpdateWindowRegion() {
  vl::TXMapDataObject* data = Map->MapData();
  const ui::TRect whole = ui::Rect(0, 0, data ? data->GetImageWidth() : 0, data ? data->GetImageHeight() : 0);
  ui::TRegion region = ui::TRegion::FromRects({whole}, whole);
  if (data && data->Images()->Count() > 0) {
    auto picture = rtl::MakeOwned<ui::TPicture>();
    vl::ImageObjectToPicture(data->Images()->GetItem(0)->Data())->Convert(*picture);
    if (auto* png = dynamic_cast<ui::TPngImage*>(picture->Graphic()))
      region = vl::CreateAlphaRegion(*png, 0, 0);
  }
  HandleNeeded();
  ui::SetWindowRgn(Handle(), &region, true);
}

void TClockForm::BeforeShow() {
  vl::TXCustomForm::BeforeShow();
  UpdateWindowRegion();
}

void TClockForm::BeforeHide() {
  vl::TXCustomForm::BeforeHide();
  painted_ = false;
}

void TClockForm::AfterPainted(TAfterPaint kind, std::function<void()> work) {
  // A map without a picture never paints.
  if (painted_ || Map->Width() == 0 || Map->Height() == 0) {
    afterPainted_[size_t(kind)] = nullptr;
    work();
    return;
  }
  afterPainted_[size_t(kind)] = std::move(work);
}

void TClockForm::MapPainted() {
  // A paint before the window system shows the window (Qt paints ahead of the first expose) is not yet
  // on the screen.
  if (painted_ || !Visible() || !ui::WindowExposed(*this)) return;
  painted_ = true;
  if (std::ranges::none_of(afterPainted_, [](const auto& work) { return bool(work); })) return;
  if (!timerWindow_) timerWindow_ = ui::AllocateHWnd([this](ui::TMessage& m) { TimerMessage(m); });
  ui::SetTimer(timerWindow_, 1, kAfterPaintDelay, ui::TimerKind::OneShot);
}

void TClockForm::TimerMessage(ui::TMessage& message) {
  if (message.Msg != ui::WM_TIMER) return;
  // Each taken out before it runs: work may ask for more or cancel the rest.
  for (std::function<void()>& slot : afterPainted_) {
    if (auto work = std::exchange(slot, nullptr)) {
      try {
        work();
      } catch (const std::exception&) {
      }
    }
  }
}

void TClockForm::MapHitCommand(rtl::TObject*, const String& command) {
  if (command != u"menu" || !trayMenu_) return;
  ui::TPoint p = ui::CursorPos();
  trayMenu_->Popup(p.X, p.Y);
}

void TClockForm::StopAndRemoveMusic(bool pause) {
  if (!MediaPlayer1) return;
  try {
    if (MediaPlayer1->Mode() == ui::mpPlaying) {
      MediaPlayer1->SetNotify(false);
      MediaPlayer1->Stop();
    }
    MediaPlayer1->Close();
  } catch (const std::exception&) {
  }
  if (pause) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (!MediaPlayer1->FileName().empty() && vl::FileOrFolderExists(MediaPlayer1->FileName()))
    vl::DeleteFileForced(MediaPlayer1->FileName());
}

bool TClockForm::CloseQuery() {
  StopAndRemoveMusic(true);
  return vl::TXCustomForm::CloseQuery();
}

void TClockForm::DoClose(ui::TCloseAction& action) {
  vl::TXCustomForm::DoClose(action);
  // Closing the main window ends the program.
  if (ui::Application() && ui::Application()->MainForm() == this) ui::Application()->Terminate();
}

}  // namespace zentick
