#include "clock/skin/engine.h"

#include <cstdio>
#include <cstdlib>

#include "clock/skin/filer.h"
#include "clock/ui/clockcontrol.h"
#include "framework/core/io.h"
#include "framework/core/system.h"
#include "framework/visual/maps.h"
#include "framework/visual/sprites.h"
#include "platform/os/shell.h"
#include "platform/rtl/filestreams.h"
#include "platform/rtl/scope.h"
#include "platform/ui/media/mediaplayer.h"
#include "platform/ui/widgets/forms.h"
#include "platform/ui/widgets/menus.h"

namespace zentick {

namespace {
// A test switch for measuring the clock window alone: the sprites stay hidden and the tune silent.
bool BareClock() {
  static const bool bare = std::getenv("ZENTICK_BARE_CLOCK") != nullptr;
  return bare;
}
}  // namespace

RTL_DEFINE_CLASS(TXClockPackEngine) {}

TXClockPackEngine::TXClockPackEngine() : pack_(rtl::MakeOwned<TXClockPack>(nullptr)) {}

TXClockPackEngine::~TXClockPackEngine() {
  if (player_) player_->SetOnNotify(nullptr);
  if (auto* form = dynamic_cast<IXClockForm*>(clockForm_.Get()))
    form->CancelAfterPainted(TAfterPaint::Sprites);
  StopMusic();
  DeleteMusicFile();
  // The controls let go of the pack's map and style before the pack goes.
  if (map_) map_->SetMapData(nullptr);
  if (clock_) clock_->SetStyle(nullptr);
  // The folder goes with the engine (musicFolder_), the pack after it.
}

void TXClockPackEngine::Bind(ui::TCustomForm* clockForm, vl::TXMap* map, TXClock* clock,
                             ui::TMediaPlayer* mediaPlayer, ui::TMenuItem* linkMenuItem,
                             ui::TMenuItem* sponsoredMenuItem, TReminderCallback callback) {
  clockForm_ = clockForm;
  map_ = map;
  clock_ = clock;
  player_ = mediaPlayer;
  linkMenuItem_ = linkMenuItem;
  sponsoredMenuItem_ = sponsoredMenuItem;
  callback_ = std::move(callback);
  if (player_) player_->SetOnNotify([this](rtl::TObject* sender) { PlayerNotify(sender); });
}

bool TXClockPackEngine::LoadFromFile(const String& fileName) {
  try {
    rtl::TFileStream file(fileName, rtl::fmOpenRead | rtl::fmShareDenyWrite);
    return LoadFromStreamNamed(file, fileName);
  } catch (const std::exception&) {
    return false;
  }
}

bool TXClockPackEngine::LoadFromStream(rtl::TStream& stream) { return LoadFromStreamNamed(stream, {}); }

bool TXClockPackEngine::LoadFromStreamNamed(rtl::TStream& stream, const String& fileName) {
  rtl::Owned<TXClockPack> pack;
  try {
    pack = rtl::MakeOwned<TXClockPack>(nullptr);
    auto filer = rtl::MakeOwned<TXClockPackFiler>();
    filer->Init(pack.get());
    if (!filer->LoadFromStream(stream, nullptr, true)) return false;
    // Everything that could refuse the skin is decided here, before anything of the current one changes.
    if (!pack->Check()) return false;
    pack->BindSpriteImages();
  } catch (const std::exception&) {
    return false;
  }
  return ApplyPack(std::move(pack), fileName);
}

bool TXClockPackEngine::ApplyPack(rtl::Owned<TXClockPack> newPack, const String& fileName) {
  if (!newPack) return false;
  const String oldFileName = skinFileName_;
  try {
    Withdraw();
    Shape(newPack.get());
    rtl::Owned<TXClockPack> old = std::exchange(pack_, std::move(newPack));
    skinFileName_ = fileName;
    auto putBack = rtl::OnScopeExit([&] {
      newPack = std::exchange(pack_, std::move(old));
      skinFileName_ = oldFileName;
    });
    Complete();
    putBack.Dismiss();
    // The old pack goes now, and with it its sprites' windows.
  } catch (const std::exception&) {
    // The new pack never stays current: the old one is put back in place, the new one goes with newPack.
    try {
      Withdraw();
      Shape(pack_.get());
      Complete();
    } catch (const std::exception&) {
    }
    return false;
  }
  return true;
}

void TXClockPackEngine::Withdraw() {
  StopMusic();
  // Hidden here, freed with their pack: a failed apply can still bring them back.
  HideSprites();
  if (sponsoredMenuItem_) sponsoredMenuItem_->Clear();
  if (ui::TMenuItem* trayMenu = linkMenuItem_ ? linkMenuItem_->Parent() : nullptr) {
    const int q = trayMenu->IndexOf(linkMenuItem_);
    for (int i = trayMenu->Count() - 1; i > q; --i) rtl::Free(trayMenu->Items(i));
  }
  DeleteMusicFile();
}

void TXClockPackEngine::Shape(TXClockPack* pack) {
  TXClockMap* clockMap = pack->ClockMap();
  const int width = clockMap->GetImageWidth();
  const int height = clockMap->GetImageHeight();
  if (map_) {
    map_->SetMapData(clockMap);
    map_->SetBounds(map_->Left(), map_->Top(), width, height);
  }
  if (clock_) clock_->SetStyle(pack->ClockStyle());
  if (clockForm_) clockForm_->SetClientSize(width, height);
  if (clock_) clock_->SetBounds(clockMap->ClockX(), clockMap->ClockY(), clock_->Width(), clock_->Height());
}

void TXClockPackEngine::Complete() {
  TXClockPack* pack = pack_.get();
  WriteMusicFile();
  // A hidden window takes its region as it shows; one showing already keeps its place and needs it now.
  if (clockForm_ && clockForm_->Visible()) {
    ShowClock();
    if (auto* form = dynamic_cast<IXClockForm*>(clockForm_.Get())) form->UpdateWindowRegion();
  }
  if (ui::TMenuItem* trayMenu = linkMenuItem_ ? linkMenuItem_->Parent() : nullptr) {
    TXNameValueCollection* links = pack->Links();
    for (int i = 0; i < links->Count(); ++i) {
      auto* item = rtl::New<ui::TMenuItem>(nullptr);
      item->SetCaption(links->GetItem(i)->Name());
      item->SetOnClick([this](rtl::TObject* sender) { LinkMenuItemClick(sender); });
      trayMenu->Add(item);
    }
  }
  if (callback_) callback_(pack->Reminders());
}

void TXClockPackEngine::WriteMusicFile() {
  musicFileName_.clear();
  TXSoundObject* sound = pack_->Sound()->Data();
  rtl::TMemoryStream* data = sound->DataStream();
  if (data->Size() == 0 || sound->FileName().empty()) return;
  const String name = SafeMusicFileName(sound->FileName());
  if (name.empty()) {
    std::fprintf(stderr, "zentick: the skin's music file name is refused; the skin stays silent\n");
    return;
  }
  musicFileName_ = musicFolder_.WriteNewFile(name, data->Memory(), data->Size());
}

void TXClockPackEngine::DeleteMusicFile() {
  if (musicFileName_.empty()) return;
  vl::DeleteFileForced(musicFileName_);
  musicFileName_.clear();
}

void TXClockPackEngine::ShowClock() {
  if (!clockForm_) return;
  clockForm_->Show();
  ui::ProcessMessages();
  if (!pack_ || BareClock()) return;
  // Each sprite is a window of its own: making them waits for the window system, and the clock's face
  // comes first.
  if (auto* form = dynamic_cast<IXClockForm*>(clockForm_.Get()))
    form->AfterPainted(TAfterPaint::Sprites, [this] { ShowSprites(); });
  else
    ShowSprites();
}

void TXClockPackEngine::ShowSprites() {
  TXClockPack* pack = pack_.get();
  if (!pack || !clockForm_ || !clockForm_->Visible()) return;
  for (int i = 0; i < pack->Sprites()->Count(); ++i) {
    vl::TXSpriteItem* sprite = pack->Sprites()->GetItem(i);
    sprite->Show();
    sprite->StartMovement(clockForm_.Get());
  }
}

void TXClockPackEngine::HideClock() {
  if (auto* form = dynamic_cast<IXClockForm*>(clockForm_.Get()))
    form->CancelAfterPainted(TAfterPaint::Sprites);
  HideSprites();
  if (clockForm_) clockForm_->Hide();
}

void TXClockPackEngine::HideSprites() {
  TXClockPack* pack = pack_.get();
  if (!pack) return;
  for (int i = 0; i < pack->Sprites()->Count(); ++i) {
    vl::TXSpriteItem* sprite = pack->Sprites()->GetItem(i);
    sprite->Hide();
    sprite->StopMovement();
  }
}

void TXClockPackEngine::PlayMusic() {
  if (!player_ || musicFileName_.empty() || BareClock()) return;
  try {
    player_->SetFileName(musicFileName_);
    player_->SetEnabled(true);
    player_->Open();
    player_->Play();
    player_->SetNotify(true);
  } catch (const std::exception&) {
    // A tune that does not play leaves the clock silent.
  }
}

void TXClockPackEngine::StopMusic() {
  if (!player_) return;
  try {
    if (player_->Mode() == ui::mpPlaying) player_->Stop();
    player_->Close();
  } catch (const std::exception&) {
  }
}

void TXClockPackEngine::PlayerNotify(rtl::TObject*) {
  if (!player_) return;
  const ui::TMPModes mode = player_->Mode();
  if (mode == ui::mpStopped || mode == ui::mpPaused || (mode == ui::mpPlaying && player_->Position() >= 1)) {
    try {
      player_->Play();
      player_->SetNotify(true);
    } catch (const std::exception&) {
    }
  }
}

void TXClockPackEngine::LinkMenuItemClick(rtl::TObject* sender) {
  auto* item = dynamic_cast<ui::TMenuItem*>(sender);
  if (!item || !linkMenuItem_ || !linkMenuItem_->Parent() || item->Parent() != linkMenuItem_->Parent())
    return;
  const int k = item->MenuIndex() - linkMenuItem_->MenuIndex() - 1;
  TXNameValueCollection* links = pack_->Links();
  if (k < 0 || k >= links->Count()) return;
  // Skins are outside data: their links may open web and mail addresses, never files or programs.
  const String& target = links->GetItem(k)->Value();
  if (os::IsOpenableAddress(target)) vl::ShellOpen(target);
}

}  // namespace zentick
