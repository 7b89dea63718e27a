// The clock program's data module as the main block makes it, in a test data folder, with the message boxes
// answered by script.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "clock/app/alarmform.h"
#include "clock/app/uniq.h"
#include "clock/core/zentickini.h"
#include "clock/skin/clockform.h"
#include "framework/core/app.h"
#include "framework/dialogs/messagebox.h"
#include "framework/visual/appwizard.h"
#include "platform/os/autostart.h"
#include "platform/ui/loop.h"
#include "platform/ui/media/mediaplayer.h"
#include "platform/ui/widgets/menus.h"
#include "tests/support/config_home.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace zentick::test {

constexpr const char16_t* kProgram = u"/opt/zentick/bin/zentick";

class UniQTest : public ::testing::Test {
 protected:
  UniQTest() {
    env_.Set("TMPDIR", data_.Path());
    ui::media::SetOutput(ui::media::Output::Silent);
    vl::SetDataRoot(rtl::Utf8ToString(data_.Path("root")) + u"/");
    InitializeZentickIni();
  }
  ~UniQTest() override {
    SetParams({});
    if (uniq_)
      for (TAlarmFrm* window : uniq_->AlarmWindows()) rtl::Free(window);
    uniq_.reset();
    form_.reset();
    FinalizeZentickIni();
    ui::media::SetOutput(ui::media::Output::Device);
  }

  // The module and the window as the main block makes them, started up to (not including) loading data.
  void Start() {
    uniq_ = rtl::MakeOwned<TUniQ>(nullptr);
    uniq_->SetProgramPath(kProgram);
    form_ = rtl::MakeOwned<TClockForm>(nullptr);
    uniq_->BindClockEngine(form_.get());
    saves_ = 0;
    loaded_ = false;
    uniq_->AppWiz->SetOnSaveIni([this](rtl::TObject*) { ++saves_; });
    uniq_->AppWiz->SetOnLoadData([this](rtl::TObject* sender) {
      uniq_->AppWizLoadData(sender);
      loaded_ = true;
    });
    ASSERT_TRUE(uniq_->AppWiz->StartApp());
  }
  // The wizard's own loading of the data, a moment after the start.
  void LoadData() {
    ASSERT_TRUE(ui::RunUntil([&] { return loaded_; }, 5000));
  }
  void SetParams(std::initializer_list<const char16_t*> args) {
    rtl::TStringList* p = vl::VLParams().Params();
    while (p->Count() > 1) p->Delete(p->Count() - 1);
    for (const char16_t* a : args) p->Add(a);
  }
  std::vector<os::TAutostartEntry> OurAutostart() const {
    std::vector<os::TAutostartEntry> out;
    for (const os::TAutostartEntry& e : os::ListAutostartEntries())
      if (e.CommandLine.find(kProgram) != rtl::String::npos) out.push_back(e);
    return out;
  }
  std::string SettingsFile() const { return rtl::StringToUtf8(vl::VLApp().DataFolder()) + "zentick.ini"; }
  // Whether the tune plays once the face has been painted: waits for it when expected, else handles what
  // is waiting.
  bool Playing(bool expected = true) const {
    if (expected)
      ui::RunUntil([&] { return form_->MediaPlayer1->Mode() == ui::mpPlaying; }, 2000);
    else
      ui::RunUntilIdle();
    return form_->MediaPlayer1->Mode() == ui::mpPlaying;
  }
  int LinkItems() const {
    ui::TMenuItem* root = uniq_->TrayMenu->Items();
    return root->Count() - 1 - root->IndexOf(uniq_->LinkMenuItem);
  }

  zt::test::ScopedConfigHome config_;
  zt::test::TempDir data_{"zt-zentick-data"};
  zt::test::ScopedEnv env_;
  rtl::Owned<TUniQ> uniq_;
  rtl::Owned<TClockForm> form_;
  int saves_ = 0;
  bool loaded_ = false;
};

// A fixed local time: noon of a day in June.
class TFixedTime : public rtl::TimeSource {
 public:
  rtl::TDateTime now = rtl::EncodeDate(2026, 6, 15) + 0.5;
  rtl::TDateTime Now() const override { return now; }
  rtl::TDateTime UtcNow() const override { return now; }
  uint64_t TickCount() const override { return rtl::CurrentTimeSource().TickCount(); }
};

struct TBoxSeen {
  rtl::String text;
  vl::TXMessageIcon icon;
  const rtl::ClassInfo* frame;
};

// The message boxes answered by script for the time of a test.
class ScopedBoxes {
 public:
  explicit ScopedBoxes(int32_t answer) : saved_(vl::MessageBoxProc()) {
    vl::MessageBoxProc() = [this, answer](const rtl::String& text, const rtl::String&,
                                          const vl::TXMessageIcon& icon, int32_t,
                                          const rtl::ClassInfo& frame) {
      seen.push_back({text, icon, &frame});
      return answer;
    };
  }
  ~ScopedBoxes() { vl::MessageBoxProc() = saved_; }
  std::vector<TBoxSeen> seen;

 private:
  vl::TXMessageBoxProc saved_;
};

}  // namespace zentick::test
