// The clock program's main data module: its tray menu, its start-up sequence and its commands.
#include "clock/app/uniq.h"
#include "tests/clock/app/uniq_fixture.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <filesystem>
#include <fstream>

#include "catalogue/ui/netengine.h"
#include "clock/app/defaultskin.h"
#include "clock/core/zentickini.h"
#include "clock/skin/clockform.h"
#include "clock/ui/clockcontrol.h"
#include "framework/core/app.h"
#include "framework/dialogs/about.h"
#include "framework/dialogs/messagebox.h"
#include "framework/visual/appwizard.h"
#include "framework/visual/buttons.h"
#include "framework/visual/commandframes.h"
#include "framework/visual/labels.h"
#include "framework/visual/panels.h"
#include "platform/os/autostart.h"
#include "platform/rtl/scope.h"
#include "platform/ui/loop.h"
#include "platform/ui/media/mediaplayer.h"
#include "platform/ui/stdctrls/buttons.h"
#include "platform/ui/stdctrls/filedialogs.h"
#include "platform/ui/widgets/actions.h"
#include "platform/ui/widgets/forms.h"
#include "platform/ui/widgets/menus.h"
#include "tests/framework/dialogs/later.h"
#include "tests/netsupport/file_server.h"
#include "tests/support/config_home.h"
#include "tests/support/fresh_process.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xserver.h"

namespace {

using namespace zentick;
using namespace zentick::test;
namespace fs = std::filesystem;

TEST_F(UniQTest, TheTrayMenuHasItsSeventeenEntries) {
  Start();
  ui::TMenuItem* root = uniq_->TrayMenu->Items();
  std::vector<std::string> captions;
  for (int i = 0; i < root->Count(); ++i) captions.push_back(rtl::StringToUtf8(root->Items(i)->Caption()));
  // Three captions depend on the language, so the expected list borrows them from the menu itself.
  // The checks that follow make sure they are not empty.
  EXPECT_EQ(captions, (std::vector<std::string>{"Hide Clock", "Show Clock", "Play Music", "Stop Music", "-",
                                                captions[5], "Delete All Reminders", "Edit Reminders",
                                                "Sponsored Reminders", "-", "Run at Startup Options",
                                                "Options", "-", captions[13], "-", captions[15], "-"}));
  EXPECT_FALSE(captions[5].empty());   // from the language: New Reminder
  EXPECT_FALSE(captions[13].empty());  // About
  EXPECT_FALSE(captions[15].empty());  // Exit
  EXPECT_EQ(root->Items(16), uniq_->LinkMenuItem);
  EXPECT_EQ(root->Items(10)->Count(), 3);
  EXPECT_EQ(root->Items(11)->Count(), 5);
  for (ui::TAction* a :
       {uniq_->actNewReminder, uniq_->actAbout, uniq_->actChangeSkin, uniq_->actDownloadNewSkins})
    EXPECT_TRUE(a->Enabled()) << rtl::StringToUtf8(a->Name());
  // Nothing to edit or delete without reminders; no skin reminders, no submenu of them.
  uniq_->TrayMenuPopup(nullptr);
  // The popup handler was called by hand just before, in place of a user opening the menu, so
  // these states are the ones it leaves when there are no reminders.
  EXPECT_FALSE(uniq_->actDeleteAllReminders->Enabled());
  EXPECT_FALSE(uniq_->EditRemindersMenuItem->Enabled());
  EXPECT_FALSE(uniq_->SponsoredRemindersMenuItem->Visible());
}

TEST_F(UniQTest, TheFirstStartWritesTheAutostartEntryAndTheSettings) {
  Start();
  EXPECT_TRUE(fs::exists(SettingsFile()));
  auto entries = OurAutostart();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].Name, kZentickTitle);
  // The entry starts the program with "/a", the same parameter by which the start modes below
  // recognise an automatic start.
  EXPECT_NE(entries[0].CommandLine.find(u"/a"), rtl::String::npos);
  EXPECT_TRUE(uniq_->actRunTray->Checked());
  EXPECT_TRUE(uniq_->act24Time->Checked() == ZentickIni()->ISO24Time());

  // The next start finds the settings: nothing is written.
  fs::remove(entries[0].File);
  // The entry was deleted by hand first, so it would be back if this start wrote it. A user who
  // removes the entry does not get it again at the next start.
  Start();
  EXPECT_TRUE(OurAutostart().empty());
  EXPECT_EQ(saves_, 0);
}

TEST_F(UniQTest, TrayOnlyRewritesTheEntryAndSavesOnce) {
  Start();
  // Begins from a state with no entry and the setting off, so that what the tray command does can
  // be seen.
  uniq_->actRunDisable->Execute();
  EXPECT_TRUE(OurAutostart().empty());
  EXPECT_FALSE(ZentickIni()->RunAtStartup());
  // Clears the count after the disabling, so that the one save expected below belongs to the tray
  // command alone, although that command changes two settings.
  saves_ = 0;
  uniq_->actRunTray->Execute();
  EXPECT_EQ(saves_, 1);
  EXPECT_TRUE(ZentickIni()->RunAtStartup());
  EXPECT_TRUE(ZentickIni()->RunAtStartupTray());
  EXPECT_EQ(OurAutostart().size(), 1u);
  // Reads the file into a separate object, which shows that the setting reached the disk and not
  // just the settings in memory.
  auto back = rtl::MakeOwned<TXZentickIni>(nullptr);
  ASSERT_TRUE(back->LoadFromFile(rtl::Utf8ToString(SettingsFile())));
  EXPECT_TRUE(back->RunAtStartupTray());
}

// Whether the clock shows at start, and whether the tune starts with it.
TEST_F(UniQTest, StartModes) {
  // The clock stays hidden only when three things hold together: an automatic start, the tray-only
  // setting and a tray to use. The tune plays when the clock is shown and automatic music is on,
  // so the first case is silent despite its setting.
  struct Case {
    bool autoStart, trayOnly, autoPlay, tray;
    bool shown, playing;
  } cases[] = {
      {true, true, true, true, false, false},
      {true, false, false, true, true, false},
      {false, true, true, true, true, true},
      {false, true, false, true, true, false},
      // Without a tray to show the icon in, the window is the way in.
      {true, true, false, false, true, false},
  };
  for (const Case& c : cases) {
    // The parameters have to be in place before Start. The tray probe and the settings are set
    // between Start and LoadData, which is the step that shows the clock.
    SetParams(c.autoStart ? std::initializer_list<const char16_t*>{u"/a"}
                          : std::initializer_list<const char16_t*>{});
    Start();
    uniq_->SetTrayProbe([&] { return c.tray; });
    ZentickIni()->SetRunAtStartupTray(c.trayOnly);
    ZentickIni()->SetAutoPlayMusic(c.autoPlay);
    LoadData();
    EXPECT_EQ(form_->Visible(), c.shown) << c.autoStart << c.trayOnly;
    // The tune starts once the face has been painted.
    EXPECT_EQ(Playing(c.playing), c.playing) << c.autoStart << c.autoPlay;
    // The menu offers to hide the clock exactly when it is shown.
    EXPECT_EQ(uniq_->actHideClock->Visible(), c.shown);
  }
}

TEST_F(UniQTest, TheBuiltInSkinShowsAndShowingAgainDoesNotRestartTheTune) {
  Start();
  ZentickIni()->SetAutoPlayMusic(true);
  LoadData();
  // The size, the clock's position and the four link entries are those of the built-in skin. The
  // next test uses the width and the link count to recognise it.
  EXPECT_EQ(form_->ClientWidth(), 207);
  EXPECT_EQ(form_->ClientHeight(), 61);
  EXPECT_EQ(form_->Clock->Left(), 5);
  EXPECT_EQ(LinkItems(), 4);
  // The tune must really be playing first, or the later check for silence would prove nothing.
  ASSERT_TRUE(Playing());
  uniq_->actStopMusic->Execute();
  // The clock is already visible here. Showing it again must not undo the user's choice to stop
  // the music.
  uniq_->actShowClock->Execute();
  EXPECT_FALSE(Playing(false));
  uniq_->actHideClock->Execute();
  EXPECT_FALSE(form_->Visible());
  EXPECT_TRUE(uniq_->actShowClock->Visible());
}

TEST_F(UniQTest, ASavedSkinThatDoesNotLoadGivesWayToTheBuiltInOne) {
  const std::string broken = data_.Path("broken.skn");
  std::ofstream(broken) << "XXFQ but nothing else";
  Start();
  // Set after Start and before LoadData, so that loading finds this name as the saved skin.
  ZentickIni()->SetSkinFileName(rtl::Utf8ToString(broken));
  LoadData();
  EXPECT_EQ(form_->ClientWidth(), 207);
  EXPECT_EQ(LinkItems(), 4);
  // An empty file name is how the engine reports the built-in skin, so the broken file's name must
  // not linger here.
  EXPECT_TRUE(uniq_->Engine()->SkinFileName().empty());
}

// The captions of the about box's product lines.
std::vector<rtl::String> ProductLines(vl::TXAboutFrm* box) {
  // Copies the captions in the order in which the composer made the controls. The about test
  // relies on that order, with the title first and the address last.
  std::vector<rtl::String> out;
  auto* made = box->ProductFrame->ProductComposer->CreatedControls();
  for (int i = 0; i < made->Count(); ++i) out.push_back(made->GetItem(i)->Caption());
  return out;
}

TEST_F(UniQTest, AboutOpensTheBoxWithTheClockOutOfTheTopLayer) {
  Start();
  LoadData();
  ASSERT_TRUE(form_->Visible());
  vl::dialogs::Later later;
  // The checks run in a posted function. Without this flag the test would pass silently if the box
  // never opened.
  bool seen = false;
  later.Post([&] {
    seen = true;
    vl::TXAboutFrm* box = uniq_->AboutDlg->DialogForm();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(uniq_->AboutDlg->IsModal());
    // The clock normally stays on top of other windows. It drops to the normal layer for as long
    // as the box is open, and the last check sees it return.
    EXPECT_EQ(form_->FormStyle(), ui::fsNormal) << "the clock must not cover the box";
    const std::vector<rtl::String> lines = ProductLines(box);
    ASSERT_EQ(lines.size(), 5u);
    // The program's title is followed by a trade mark sign and a space.
    EXPECT_EQ(lines[0], ui::Application()->Title() + u"\u2122 ");
    // The label comes from the current language, so only the start of the line is compared and the
    // version itself is left open.
    EXPECT_EQ(lines[1].rfind(vl::CurrentLg().GetText(vl::kTxtVersionLabel) + u": ", 0), 0u);
    EXPECT_NE(lines[4].find(u".example"), rtl::String::npos);
    EXPECT_TRUE(box->UpdatesBtn->Visible());
    // The lines fit: the frame is as high as the last line needs.
    auto* last = box->ProductFrame->ProductComposer->CreatedControls()->GetItem(4);
    EXPECT_LT(last->Top() + last->Height(), box->ProductFrame->GroupBox1->Height());
    box->CloseBtn->Click();
  });
  uniq_->actAbout->Execute();
  EXPECT_TRUE(seen);
  EXPECT_FALSE(uniq_->AboutDlg->HasForm());
  EXPECT_EQ(form_->FormStyle(), ui::fsStayOnTop);
}

// The application's actions: -210 goes to the catalogue, -200 opens the about box, others do nothing.
TEST_F(UniQTest, TheApplicationsActionsReachTheCatalogueAndTheAboutBox) {
  Start();
  int catalogue = 0;
  // Counts the calls instead of opening the catalogue.
  uniq_->SetCatalogueRunner([&] { ++catalogue; });
  vl::dialogs::Later later;
  bool aboutShown = false;
  // Sends a code the way the application does, through its engine. The effect comes when the loop
  // runs, so each use is followed by a wait.
  auto post = [](int32_t code) {
    vl::AppEngine()->Post(vl::MakeNotification<vl::TXActionAspect>(nullptr, code, 0).Get());
  };
  post(-210);
  // Stands for the codes that mean nothing here. If it reached the catalogue, the count would be
  // too high at the end.
  post(-7);
  ASSERT_TRUE(ui::RunUntil([&] { return catalogue == 1; }, 5000));
  post(-200);
  // Waits for the box, then presses its buttons from inside its modal run.
  std::function<void()> press = [&] {
    // The function posts itself again, so it needs a name of its own and must live until the box
    // has been handled; the wait at the end of the test sees to that.
    vl::TXAboutFrm* box = uniq_->AboutDlg->DialogForm();
    // The box's form can be missing or not yet modal when this runs. It then queues itself for
    // another try instead of pressing buttons too early.
    if (!box || !uniq_->AboutDlg->IsModal()) return later.Post(press);
    aboutShown = true;
    // The box's own update button reaches the catalogue the same way, while the box stays open.
    box->UpdatesBtn->Click();
    // Runs the loop from inside the modal run, so the catalogue is reached before the box is
    // closed.
    ui::RunUntil([&] { return catalogue == 2; }, 5000);
    box->CloseBtn->Click();
  };
  later.Post(press);
  // Both conditions are needed: the dialog has no form before it opens either, so that alone would
  // end the wait at once.
  ASSERT_TRUE(ui::RunUntil([&] { return aboutShown && !uniq_->AboutDlg->HasForm(); }, 10000));
  EXPECT_EQ(catalogue, 2);
}

TEST_F(UniQTest, TheAboutBoxOnTheDesktop) {
  zt::test::XDesktop x({.Width = 640, .Height = 480});
  if (!x.Ready()) GTEST_SKIP() << x.Why();
  zt::test::InFreshProcess([&] {
    ui::Application()->SetTitle(kZentickTitle);  // as the main block names the program
    Start();
    LoadData();
    vl::dialogs::Later later;
    later.Post([&] {
      vl::TXAboutFrm* box = uniq_->AboutDlg->DialogForm();
      ASSERT_NE(box, nullptr);
      // Waits until the box is the active window, not merely created, and then a little longer so
      // that it is painted before the picture.
      ASSERT_TRUE(ui::RunUntil([&] { return box->Peer() && box->Peer()->isActiveWindow(); }, 10000));
      ui::RunUntil([] { return false; }, 300);
      const auto shot = x.Shot();
      ASSERT_TRUE(shot);
      shot->SavePng(std::string(ZT_SCREENSHOT_DIR) + "/zentick-about.png");
      // The box is on the screen, centred, with the desktop's green nowhere inside it.
      const ui::TPoint o = box->ClientOrigin();
      // The desktop is 640 wide, so a centred box has its middle at 320; 20 pixels either way are
      // allowed.
      EXPECT_NEAR(o.X + box->ClientWidth() / 2, 320, 20);
      EXPECT_LT(shot->ShareNear(o.X, o.Y, o.X + box->ClientWidth(), o.Y + box->ClientHeight(),
                                zt::test::TRgb{0, 160, 0}, 20),
                0.01);
      box->CloseBtn->Click();
    });
    uniq_->actAbout->Execute();
    EXPECT_FALSE(uniq_->AboutDlg->HasForm());
  });
}

TEST_F(UniQTest, TheCloseRequestEndsTheProgramCleanly) {
  // Ending the program marks the application as terminated for the whole process, which would
  // spoil the tests that follow, so this runs in a process of its own.
  zt::test::InFreshProcess([&] {
    Start();
    ZentickIni()->SetAutoPlayMusic(true);
    LoadData();
    EXPECT_TRUE(Playing());
    // The name is read now because the engine that knows it goes away with the module further
    // down.
    const std::string tune = rtl::StringToUtf8(uniq_->Engine()->MusicFileName());
    EXPECT_TRUE(fs::exists(tune));
    // Calls the handler of the close request directly. It hides the clock and stops the player but
    // leaves the objects alive; they are destroyed below.
    uniq_->AppWizTerminate(uniq_->AppWiz);
    EXPECT_TRUE(ui::Application()->Terminated());
    EXPECT_FALSE(form_->Visible());
    EXPECT_NE(form_->MediaPlayer1->Mode(), ui::mpPlaying);
    uniq_.reset();
    form_.reset();
    // The tune was a temporary file in a folder of its own. Both must be gone once the objects
    // are, while the settings stay.
    EXPECT_FALSE(fs::exists(tune));
    EXPECT_FALSE(fs::exists(fs::path(tune).parent_path()));
    EXPECT_TRUE(fs::exists(SettingsFile()));
  });
}

// The update prompt on the sixth minute event of a run, by the age of the last look and the answer.
TEST_F(UniQTest, TheUpdatePromptByTheDateOfTheLastLook) {
  // A prompt is due from 90 days on. No Thanks stores a date 70 days back, so 90 - 70 = 20 days
  // pass before the next one, while Check Now stores today.
  struct Case {
    double daysAgo;  // -1: never looked
    int32_t answer;
    bool prompted;
    double storedDaysAgo;  // -1: the date stays
    int catalogue;
  } cases[] = {
      {100, 1, true, 0, 1},   // Check Now: today, and the catalogue
      {100, 2, true, 70, 0},  // No Thanks: back in 20 days
      {90, 2, true, 70, 0},   // exactly 90 days: due
      {89.9, 1, true, 0, 1},  // by day: 90 days ago in the calendar
      {89, 1, false, -1, 0},  // not yet
      {10, 1, false, -1, 0},  // recent
      {-1, 2, true, 70, 0},   // never looked
  };
  TFixedTime clock;
  // Replaces the time for the whole process by one that stands still, so that the ages in the
  // table are exact. The source is a local object and is taken out again at the end.
  rtl::SetTimeSource(&clock);
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.daysAgo);
    const rtl::TDateTime today = std::floor(clock.now);
    // Both dates are cut to whole days. At noon, for instance, day N + 0.5 less 89.9 is N - 89.4,
    // which is cut to N - 90 and therefore due. A date of 0 means that no look was ever made.
    const rtl::TDateTime last = c.daysAgo < 0 ? 0 : std::floor(clock.now - c.daysAgo);
    // A fresh run each time: the prompt comes once a run.
    uniq_.reset();
    form_.reset();
    Start();
    // Set after Start, so the date is in place before the first minute event.
    ZentickIni()->SetLastUpdatesDate(last);
    int catalogue = 0;
    uniq_->SetCatalogueRunner([&] { ++catalogue; });
    // Answers each message box with the case's button and keeps what it was asked, so nothing
    // waits for a user.
    ScopedBoxes boxes(c.answer);
    // The handler is called by hand, once for each minute, so no real time has to pass.
    for (int minute = 1; minute <= 5; ++minute) uniq_->ClockGearMinute(uniq_->ClockGear);
    EXPECT_TRUE(boxes.seen.empty()) << "nothing in the first five minutes";
    const int savesBefore = saves_;
    uniq_->ClockGearMinute(uniq_->ClockGear);
    // Stops here on a mismatch, because the checks below read the first box.
    ASSERT_EQ(boxes.seen.size(), c.prompted ? 1u : 0u);
    if (c.prompted) {
      EXPECT_EQ(boxes.seen[0].text, vl::CurrentLg().GetText(0x860031B4));
      EXPECT_EQ(boxes.seen[0].icon, vl::TXMessageIcon(vl::kIconApplication));
      // The frame is compared by the address of its class, which shows that the box offers the
      // Check Now and No Thanks buttons.
      EXPECT_EQ(boxes.seen[0].frame, &vl::TXCmdCheckNowNoThanks::StaticClass());
      EXPECT_EQ(saves_, savesBefore + 1);
    }
    // For Check Now the expected date is today - 0, for No Thanks today - 70. Without a prompt the
    // date must be the one set above.
    EXPECT_EQ(ZentickIni()->LastUpdatesDate(), c.storedDaysAgo < 0 ? last : today - c.storedDaysAgo);
    ui::RunUntil([&] { return catalogue == c.catalogue; }, c.catalogue ? 5000 : 200);
    EXPECT_EQ(catalogue, c.catalogue);
    // Once a run.
    ZentickIni()->SetLastUpdatesDate(0);
    uniq_->ClockGearMinute(uniq_->ClockGear);
    EXPECT_EQ(boxes.seen.size(), c.prompted ? 1u : 0u);
  }
  rtl::SetTimeSource(nullptr);
}

// Change Skin: a skin that loads takes over and the music plays on; one that does not leaves everything as
// it was, with the music stopped and a message.
TEST_F(UniQTest, ChangeSkinKeepsTheOldSkinWhenTheNewOneFails) {
  const std::string good = data_.Path("good.skn"), bad = data_.Path("bad.skn");
  {
    // The good file is the built-in skin's own package, written unchanged in binary mode. Each
    // stream ends with its statement, so both files are complete before they are loaded.
    std::ofstream(good, std::ios::binary) << DefaultSkinPackage();
    std::ofstream(bad, std::ios::binary) << "not a skin at all";
  }
  Start();
  LoadData();
  std::string chosen;
  // Stands in for the file dialog and picks whatever the test has put into the chosen name; an
  // empty name acts as a cancel. It refers to a local string, so the earlier runner is restored at
  // the end.
  ui::TFileDialogRunner saved = ui::SetFileDialogRunner([&](ui::TFileDialogRequest& r) {
    r.FileName = rtl::Utf8ToString(chosen);
    return !chosen.empty();
  });
  ScopedBoxes boxes(1);
  const rtl::String before = ZentickIni()->SkinFileName();
  const rtl::String shownBefore = uniq_->Engine()->SkinFileName();

  chosen.clear();  // cancelled
  uniq_->actChangeSkin->Execute();
  EXPECT_EQ(ZentickIni()->SkinFileName(), before);

  // The music has to play before the failing change, or its being stopped afterwards would show
  // nothing.
  uniq_->actPlayMusic->Execute();
  chosen = bad;
  uniq_->actChangeSkin->Execute();
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(boxes.seen[0].text, u"Error loading skin " + rtl::Utf8ToString(bad));
  EXPECT_EQ(boxes.seen[0].icon, vl::TXMessageIcon(vl::kIconWarning));
  EXPECT_EQ(boxes.seen[0].frame, &vl::TXCmdOK::StaticClass());
  EXPECT_EQ(ZentickIni()->SkinFileName(), before);
  // The stop command is visible while music plays, so it serves here as the sign of whether it
  // does.
  EXPECT_FALSE(uniq_->actStopMusic->Visible()) << "the music stays stopped";
  EXPECT_EQ(uniq_->Engine()->SkinFileName(), shownBefore) << "the old skin stays";

  // Starts the music again by hand, since the failed change left it stopped and the next change
  // must keep it going.
  uniq_->actPlayMusic->Execute();
  chosen = good;
  const int savesBefore = saves_;
  uniq_->actChangeSkin->Execute();
  // The count includes the box from the failed change, so 1 means that the good skin raised no
  // message.
  EXPECT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(ZentickIni()->SkinFileName(), rtl::Utf8ToString(good));
  EXPECT_EQ(uniq_->Engine()->SkinFileName(), rtl::Utf8ToString(good));
  EXPECT_EQ(saves_, savesBefore + 1);
  EXPECT_TRUE(uniq_->actStopMusic->Visible()) << "the music plays again";
  ui::SetFileDialogRunner(saved);
}

// A skin fetched as the catalogue's download actions fetch it (dialog, file name, an offer to open) lands in
// "skins/" of the data folder, and the dialog's Open makes it the clock's skin.
TEST_F(UniQTest, ADownloadedSkinOpensInTheClock) {
  constexpr char kHost[] = "www.dl.example";
  testnet::TFileServer files{kHost, 0};
  // The server delivers the built-in skin's package, so what is downloaded can really be loaded as
  // a skin.
  files.body = std::string(DefaultSkinPackage());
  // Each client is made to accept the test server's certificate and to connect to that server when
  // it asks for the host name.
  vl::SetNetClientPreparer([&](net::THTTPClient& c) {
    c.TrustedCertificatesPem = files.server.CertificatePem();
    c.ConnectTo = {files.server.ConnectTo(kHost)};
  });
  // Clears the preparer even if an ASSERT leaves the test early. It is declared after the server
  // that the preparer refers to, so it runs before the server is destroyed.
  auto unprepare = rtl::OnScopeExit([] { vl::SetNetClientPreparer(nullptr); });
  Start();
  LoadData();
  ScopedBoxes boxes(1);
  const rtl::String shownBefore = uniq_->Engine()->SkinFileName();
  // Goes in as a bare file name and comes back as the full path under the data folder.
  rtl::String name = u"fetched.skn";
  bool ended = false;
  // A start value other than 0, so the check for success cannot pass before a result has arrived.
  int32_t code = -2;
  ASSERT_TRUE(
      uniq_->NetEngine->DownloadFile(u"Fetched", rtl::Utf8ToString(files.Url("/f/fetched.skn")),
                                     vl::kNetFlagDialog | vl::kNetFlagShowFileName | vl::kNetFlagOfferOpen, 0,
                                     {}, false, name, [&](rtl::TObject*, vl::TXNetWrapper* w) {
                                       ended = true;
                                       code = w->ResultCode();
                                     }));
  ASSERT_TRUE(ui::RunUntil([&] { return ended; }, 60000));
  ASSERT_EQ(code, 0);
  EXPECT_EQ(name, vl::VLApp().DataFolder() + u"skins/fetched.skn");
  // The job is still listed after the transfer has ended, because its dialog stays open with the
  // offer to open the file.
  ASSERT_EQ(uniq_->NetEngine->Jobs().size(), 1u);
  auto* dialog = dynamic_cast<vl::TXNetDownloadDialog*>(uniq_->NetEngine->Jobs()[0]->Dialog());
  ASSERT_NE(dialog, nullptr);
  // The end of the transfer and the dialog's finished state are separate events; the Open button
  // is looked at after the second.
  ASSERT_TRUE(ui::RunUntil([&] { return dialog->Finished(); }, 30000));
  vl::TXNetDownloadDlg* form = dialog->DownloadForm();
  ASSERT_TRUE(form->OpenButton->Visible());
  // Calls the button's handler directly. It takes the same result as a chosen skin: the engine and
  // the settings both hold the new name.
  form->OpenButton->OnClick(form->OpenButton);
  EXPECT_TRUE(boxes.seen.empty()) << (boxes.seen.empty() ? "" : rtl::StringToUtf8(boxes.seen[0].text));
  EXPECT_NE(uniq_->Engine()->SkinFileName(), shownBefore);
  EXPECT_EQ(uniq_->Engine()->SkinFileName(), name);
  EXPECT_EQ(ZentickIni()->SkinFileName(), name);
  // Opening the file also ends the job, but the list empties only as the loop runs.
  EXPECT_TRUE(ui::RunUntil([&] { return uniq_->NetEngine->Jobs().empty(); }, 30000));
}

}  // namespace
