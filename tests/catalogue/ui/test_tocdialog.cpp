// The catalogue dialog: panels built from a catalogue, what its actions may do, and the whole request
// against the loopback servers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/model/tocfilers.h"
#include "catalogue/net/netprotocol.h"
#include "catalogue/ui/tocdialog.h"
#include "framework/core/errors.h"
#include "framework/core/language.h"
#include "framework/core/strings_x.h"
#include "framework/dialogs/messagebox.h"
#include "framework/visual/appwizard.h"
#include "framework/visual/buttons.h"
#include "framework/visual/labels.h"
#include "platform/os/shell.h"
#include "platform/ui/loop.h"
#include "platform/ui/widgets/forms.h"
#include "tests/framework/dialogs/later.h"
#include "tests/netsupport/https_server.h"
#include "tests/platform/ui/form_test.h"
#include "tests/support/english.h"
#include "tests/support/temp_dir.h"

namespace vl {
namespace {

using ui::test::FormTest;

// Appends one action to the entry and returns it, so a caller can chain further settings such as
// SetCommand or SetLog. The caption is derived from the name: "get" is shown as "Do get".
TXTocActionItem* AddAction(TXTocItem* e, const String& name, TXHitType hit, const String& argument,
                           int32_t controlType = 0) {
  TXTocActionItem* a = e->Actions()->Add();
  a->SetDisplayName(name);
  a->SetHit(hit);
  a->SetControlType(controlType);
  a->Caption()->SetValue(0, u"Do " + name);
  a->Argument()->SetValue(0, argument);
  return a;
}

// The date is a day number that decides the order of the panels, and 0 stands for undated. The
// name doubles as the caption, so a test that needs them to differ sets the caption afterwards.
TXTocItem* AddEntry(TXTocCollection& toc, const String& name, const String& group, double date) {
  TXTocItem* e = toc.Add();
  e->SetDisplayName(name);
  e->SetGroupName(group);
  e->SetTocDate(date);
  e->Caption()->SetValue(0, name);
  return e;
}

// Groups A and B without group definitions, a group definition that names a third, an entry of a group
// nobody uses, and the actions the tests click.
std::shared_ptr<TXTocCollection> SampleCatalogue() {
  // BuildPanels takes the catalogue as a shared pointer, and the deleter matches the rtl::New that
  // made it. The entries go in as a-old, a-new, b-one, which is not the order the panels take, so
  // a missing sort would show.
  std::shared_ptr<TXTocCollection> toc(rtl::New<TXTocCollection>(), rtl::FreeDeleter{});
  TXTocItem* a1 = AddEntry(*toc, u"a-old", u"A", 40000);
  a1->Rtf()->SetValue(0, u"{\\rtf1 An {\\b old} skin}");
  AddAction(a1, u"get", xhtDownload, u"<url>https://www.dl.example/f/a.skn</url><file>a.skn</file>");
  AddAction(a1, u"hide", xhtNone, u"");
  TXTocItem* a2 = AddEntry(*toc, u"a-new", u"A", 45000);
  // Control type 1 turns the action into a check box; the default 0 gives a link.
  AddAction(a2, u"tick", xhtDownload, u"<url>https://www.dl.example/f/b.skn</url>", 1);
  AddEntry(*toc, u"b-one", u"B", 0);
  return toc;
}

// Builds panels straight from a catalogue on a test form, with no dialog or server. Tests change
// toc first and then call Build; one that swaps in a new catalogue also clears groups, because
// Build fills that collection.
struct TocPanelsTest : FormTest {
  TXINetTocPanelsBox* box = nullptr;
  TXINetTocPanels* host = nullptr;
  std::shared_ptr<TXTocCollection> toc = SampleCatalogue();
  rtl::Owned<TXTocGroupCollection> groups = rtl::MakeOwned<TXTocGroupCollection>();
  std::vector<std::string> launched;
  // Stands in for the system's opener while the fixture lives. It keeps the last argument of the
  // command line, which is the address, and returns true so that the caller sees a successful
  // launch.
  os::ScopedLauncher launcher{[this](const os::TLaunch& l) {
    launched.push_back(l.Argv.empty() ? std::string() : l.Argv.back());
    return true;
  }};

  void SetUp() override {
    FormTest::SetUp();
    form->SetBounds(10, 10, 600, 500);
    box = Make<TXINetTocPanelsBox>(form, 0, 0, 500, 450);
    host = box->TocGroups();
  }
  void TearDown() override {
    FormTest::TearDown();
    ClearError();
  }
  void Build() { BuildPanels(host, toc, groups.get(), true); }
  // Finds a panel by its entry's name across the groups and returns null if there is none, which
  // is how the tests see that an entry is hidden. Clicking the result without that check needs the
  // panel to exist.
  TXITocPanel* PanelOf(const String& name) const {
    for (int g = 0; g < host->GroupCount(); ++g)
      for (int i = 0; i < host->Group(g)->Count(); ++i)
        if (auto* p = dynamic_cast<TXITocPanel*>(host->Group(g)->Panel(i));
            p && p->Entry()->GetDisplayName() == name)
          return p;
    return nullptr;
  }
  std::vector<String> Names(int group) const {
    std::vector<String> out;
    for (int i = 0; i < host->Group(group)->Count(); ++i)
      out.push_back(static_cast<TXITocPanel*>(host->Group(group)->Panel(i))->Entry()->GetDisplayName());
    return out;
  }
  // Calls the click handler directly with the control as sender, so no mouse event or visible
  // window is involved. The index follows the order in which the actions were added, and at()
  // throws if it is out of range.
  void Click(TXITocPanel* panel, int index) {
    ui::TControl* c = panel->ActionControls().at(static_cast<size_t>(index));
    c->OnClick(c);
  }
};

TEST_F(TocPanelsTest, GroupsFromTheEntriesNewestFirstAndNoPanelForADefinition) {
  // A definition names group "C" (dated, so after the undated) and is never shown itself.
  TXTocItem* def = AddEntry(*toc, u"C", u"group", 46000);
  // The caption differs from the name "C", so the check on the group panel below proves that the
  // title comes from the definition.
  def->Caption()->SetValue(0, u"Group C");
  AddEntry(*toc, u"c-one", u"C", 1);
  Build();
  // With a definition there, only defined groups are shown: A and B have none.
  ASSERT_EQ(host->GroupCount(), 1);
  EXPECT_EQ(host->Group(0)->GroupPanel()->Caption(), u"Group C");
  EXPECT_EQ(Names(0), std::vector<String>{u"c-one"});
  EXPECT_EQ(groups->Count(), 1);
  // Three sample entries plus the definition and c-one make five; moving the definition into
  // groups leaves four.
  EXPECT_EQ(toc->Count(), 4) << "the definition left the catalogue";

  // Without definitions: entries newest first (undated first), a group per name in that order.
  toc = SampleCatalogue();
  // The definition of C from the first build is still in here, and while one is present the
  // undefined groups A and B would not be shown.
  groups->Clear();
  Build();
  ASSERT_EQ(host->GroupCount(), 2);
  EXPECT_EQ(host->Group(0)->GroupPanel()->Caption(), u"B");
  EXPECT_EQ(host->Group(1)->GroupPanel()->Caption(), u"A");
  EXPECT_EQ(Names(0), std::vector<String>{u"b-one"});
  // 45000 is later than 40000, so a-new leads. Group B stands before A because its only entry is
  // undated and sorts ahead of both.
  EXPECT_EQ(Names(1), (std::vector<String>{u"a-new", u"a-old"}));
}

TEST_F(TocPanelsTest, ControlsTextAndLayout) {
  Build();
  TXITocPanel* old = PanelOf(u"a-old");
  TXITocPanel* fresh = PanelOf(u"a-new");
  ASSERT_TRUE(old && fresh);
  EXPECT_FALSE(old->Preview()->Visible()) << "no picture data";
  ASSERT_TRUE(old->TextImage()->Visible());
  ASSERT_NE(old->TextImage()->Bitmap(), nullptr);
  EXPECT_GT(old->TextImage()->Bitmap()->Height(), 0);
  ASSERT_EQ(old->ActionControls().size(), 2u);
  EXPECT_NE(dynamic_cast<TXLinkLabel*>(old->ActionControls()[0]), nullptr);
  EXPECT_EQ(old->ActionControls()[0]->Caption(), u"Do get");
  // Links stand under the text in the text column, one under the other.
  ui::TControl* first = old->ActionControls()[0];
  ui::TControl* second = old->ActionControls()[1];
  EXPECT_EQ(first->Left(), old->TextImage()->Left());
  EXPECT_GE(first->Top(), old->TextImage()->Top() + old->TextImage()->Height());
  // Six pixels separate one link from the next, and the panel ends two pixels below the last one.
  // A change to either gap in the layout has to be made here too.
  EXPECT_EQ(second->Top(), first->Top() + first->Height() + 6);
  EXPECT_EQ(old->Height(), second->Top() + second->Height() + 2);
  // A check-box action is a check box that starts nothing.
  auto* box = dynamic_cast<TXCheckBox*>(fresh->ActionControls()[0]);
  ASSERT_NE(box, nullptr);
  // An engine is attached so that a download could really be queued; without one, the empty job
  // list would prove nothing. The tick action carries a download address for the same reason.
  auto engine = rtl::MakeOwned<TXNetEngine>(nullptr);
  host->SetEngine(engine.get());
  // The box is cleared before its click handler runs, and the action must then read as unchecked
  // too.
  box->SetChecked(false);
  Click(fresh, 0);
  EXPECT_FALSE((*fresh->Entry()->Actions())[0]->Checked());
  EXPECT_TRUE(engine->Jobs().empty());
  // The engine is owned by this test and goes at its end, while the host lives until TearDown, so
  // the host must let go of it first.
  host->SetEngine(nullptr);
}

TEST_F(TocPanelsTest, HideRemovesThePanelAndARebuildKeepsItHidden) {
  Build();
  // Index 1 is the "hide" action, the second one added to a-old.
  Click(PanelOf(u"a-old"), 1);
  // Lets queued work finish before looking, since the panel need not be gone by the time its own
  // click handler returns.
  ui::RunUntilIdle();
  EXPECT_EQ(PanelOf(u"a-old"), nullptr);
  // The name is remembered in the catalogue itself, which is why building again from the same one
  // leaves the panel out.
  EXPECT_EQ(toc->HiddenNames()->IndexOf(u"a-old"), 0);
  Build();
  EXPECT_EQ(PanelOf(u"a-old"), nullptr);
  EXPECT_NE(PanelOf(u"a-new"), nullptr);
}

// What an action from the network may do: programs never run, web pages only over http and https, mail
// only to mail addresses.
TEST_F(TocPanelsTest, HostileActionsAreRefused) {
  struct Case {
    TXHitType hit;
    const char16_t* command;
    const char16_t* argument;
    const char* launched;  // the address handed to the opener, or null
  } cases[] = {
      {xhtExe, u"/bin/sh", u"-c 'rm -rf ~'", nullptr},
      {xhtExe, u"<data>skins/evil", u"", nullptr},
      {xhtWeb, u"", u"file:///etc/passwd", nullptr},
      {xhtWeb, u"", u"javascript:alert(1)", nullptr},
      {xhtWeb, u"", u"https://www.velmora.example/", "https://www.velmora.example/"},
      {xhtWeb, u"", u"HTTP://www.velmora.example/", "HTTP://www.velmora.example/"},
      {xhtMail, u"", u"someone@velmora.example", "mailto:someone@velmora.example"},
      {xhtMail, u"", u"mailto:someone@velmora.example", "mailto:someone@velmora.example"},
      {xhtMail, u"", u"https://www.velmora.example/@x", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(rtl::StringToUtf8(c.argument));
    // Each case starts from a new catalogue and empty groups, so one case's entry can't be found
    // in place of the next one's.
    toc = SampleCatalogue();
    groups->Clear();
    TXTocItem* e = AddEntry(*toc, u"hostile", u"A", 0);
    AddAction(e, u"act", c.hit, c.argument)->SetCommand(c.command);
    Build();
    launched.clear();
    std::vector<TXTocActionItem*> passedOn;
    host->OnTocAction = [&](rtl::TObject*, TXTocItem*, TXTocActionItem* a) { passedOn.push_back(a); };
    Click(PanelOf(u"hostile"), 0);
    if (c.launched) {
      ASSERT_EQ(launched.size(), 1u);
      EXPECT_EQ(launched[0], c.launched);
    } else {
      EXPECT_TRUE(launched.empty());
    }
    // A refused action counts as handled as well, so the OnTocAction handler must not hear of it
    // in either case.
    EXPECT_TRUE(passedOn.empty()) << "handled here, not passed on";
  }
}

TEST_F(TocPanelsTest, DownloadAskingForTheTargetStartsNothingWhenCancelled) {
  auto engine = rtl::MakeOwned<TXNetEngine>(nullptr);
  host->SetEngine(engine.get());
  TXTocItem* e = AddEntry(*toc, u"renamed", u"A", 0);
  AddAction(e, u"get", xhtDownload, u"<url>https://www.dl.example/f/c.skn</url><rename>True</rename>");
  int asked = 0;
  // Replaces the save dialog that the rename tag calls for. Returning false is the user's cancel,
  // and the counter shows that the question was asked once rather than skipped.
  SetNetSaveDialogProc([&](String&) {
    ++asked;
    return false;
  });
  Build();
  Click(PanelOf(u"renamed"), 0);
  // The replacement refers to locals of this test, so it has to be removed before they go out of
  // scope.
  SetNetSaveDialogProc(nullptr);
  host->SetEngine(nullptr);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(engine->Jobs().empty());
}

// ---- The whole request
// -------------------------------------------------------------------------------------

RawByteString CatalogueText(TXTocCollection& toc) {
  // Writes the catalogue as tag text, the form the server sends back in its data block. A failed
  // save is recorded as a test failure, but the text is still returned.
  auto writer = rtl::MakeOwned<TXTocItemTagFiler>();
  writer->Init(&toc);
  RawByteString text;
  EXPECT_TRUE(writer->SaveToRawString(text));
  return text;
}

// Runs the dialog against a local HTTPS server that answers for the default servers' host names. A
// test sets catalogue before it starts a request, and message boxes are collected in boxes instead
// of being shown.
struct TocDialogTest : ::testing::Test {
  std::vector<std::string> hosts;
  RawByteString catalogue;
  std::unique_ptr<testnet::THttpsServer> server;
  TXNetEngine* engine = nullptr;
  TXNetTocDialog* dialog = nullptr;
  std::vector<String> boxes;
  TXMessageBoxProc savedBox;

  void SetUp() override {
    for (int i = 0; i < DefaultServerList().Count(); ++i)
      hosts.push_back("www." + DefaultServerList()[i]->Domain());
    // The answer is put together when a request comes in, so it carries whatever catalogue holds
    // then, not its value during SetUp. Paths other than the catalogue's get a 404.
    server = std::make_unique<testnet::THttpsServer>(hosts, [this](const testnet::TRequest& r) {
      testnet::TResponse res;
      if (r.path == CatalogueCgiPath())
        res.body = MakeTagBlock("cgi_status", MakeTagBlock("code", "1") + MakeTagBlock("format", "0")) +
                   MakeTagBlock("cgi_data", catalogue);
      else
        res.status = 404;
      return res;
    });
    // Makes each client accept the test server's certificate and connect to it for the listed
    // hosts, so the dialog can use the real host names unchanged.
    SetNetClientPreparer([this](net::THTTPClient& c) {
      c.TrustedCertificatesPem = server->CertificatePem();
      for (const std::string& h : hosts) c.ConnectTo.push_back(server->ConnectTo(h));
    });
    savedBox = MessageBoxProc();
    MessageBoxProc() = [this](const String& text, const String&, const TXMessageIcon&, int32_t,
                              const rtl::ClassInfo&) {
      boxes.push_back(text);
      return 1;
    };
    engine = rtl::New<TXNetEngine>(nullptr);
    dialog = rtl::New<TXNetTocDialog>(nullptr);
    dialog->SetEngine(engine);
  }
  void TearDown() override {
    // The dialog goes before the engine it was given, and the queue is then drained. The client
    // preparer reads from server, so it is removed before the server is destroyed.
    rtl::Free(dialog);
    rtl::Free(engine);
    ui::RunUntilIdle();
    MessageBoxProc() = savedBox;
    SetNetClientPreparer(nullptr);
    server.reset();
    ClearError();
  }
};

TEST_F(TocDialogTest, ACatalogueInTagTextFromTheServersIsShownOnce) {
  catalogue = CatalogueText(*SampleCatalogue());
  dialogs::Later later;
  std::vector<std::vector<String>> shown;
  bool executed = false;
  dialog->SetOnExecute([&](rtl::TObject*) {
    executed = true;
    TXINetTocPanels* panels = dialog->Panels();
    for (int g = 0; g < panels->GroupCount(); ++g) {
      std::vector<String> names{panels->Group(g)->GroupPanel()->Caption()};
      for (int i = 0; i < panels->Group(g)->Count(); ++i)
        names.push_back(static_cast<TXITocPanel*>(panels->Group(g)->Panel(i))->Entry()->GetDisplayName());
      shown.push_back(names);
    }
    // The dialog is still busy while it shows its panels, so a request made from inside the
    // handler is turned down.
    EXPECT_FALSE(dialog->RunForServers(&DefaultServerList(), u"vl", u"")) << "the dialog shows";
    later.Post([this] { dialog->Close(ui::mrOk); });
  });
  ASSERT_TRUE(dialog->RunForServers(&DefaultServerList(), u"vl", u""));
  EXPECT_FALSE(dialog->RunForServers(&DefaultServerList(), u"vl", u"")) << "one request at a time";
  ASSERT_TRUE(ui::RunUntil([&] { return executed && !dialog->IsFormVisible(); }, 60000));
  // Each group adds one row, its caption followed by its entries. A second showing would append
  // two more rows and fail this comparison.
  EXPECT_EQ(shown, (std::vector<std::vector<String>>{{u"B", u"b-one"}, {u"A", u"a-new", u"a-old"}}));
  EXPECT_TRUE(boxes.empty());
  ASSERT_FALSE(server->Requests().empty());
  const std::string body = server->Requests().front().body;
  EXPECT_NE(body.find("ids=vl"), std::string::npos);
  EXPECT_EQ(body.find("idw="), std::string::npos) << "no idw when empty";
}

TEST_F(TocDialogTest, AnEmptyCatalogueShowsItsMessageInstead) {
  auto empty = rtl::MakeOwned<TXTocCollection>();
  catalogue = CatalogueText(*empty);
  // The message is compared word for word below, so the English texts have to be loaded before the
  // request.
  test::LoadEnglish();
  bool executed = false;
  dialog->SetOnExecute([&](rtl::TObject*) { executed = true; });
  ASSERT_TRUE(dialog->RunForServers(&DefaultServerList(), u"vl", u""));
  ASSERT_TRUE(ui::RunUntil([&] { return !boxes.empty(); }, 60000));
  EXPECT_FALSE(executed);
  EXPECT_EQ(boxes[0], u"There are no new skins at the moment. Please look again later.");
  EXPECT_TRUE(ui::RunUntil([&] { return !dialog->Requesting(); }, 30000));
}

// optSaveLog decides, each time the panels are built, whether the actions run from them are logged.
TEST_F(TocDialogTest, ActionsAreLoggedOnlyWithSaveLog) {
  os::ScopedLauncher launcher{[](const os::TLaunch&) { return true; }};
  for (const bool saveLog : {true, false}) {
    SCOPED_TRACE(saveLog);
    auto* d = rtl::New<TXNetTocDialog>(nullptr);
    TXTocCollection& toc = *d->Catalogue();
    toc.DefaultLog()->Add(u"left from before");
    // Starts from the opposite of the expected value, so the check after the run can only pass if
    // the dialog set it.
    toc.SetLogEnabled(!saveLog);
    TXTocItem* e = AddEntry(toc, u"site", u"A", 0);
    AddAction(e, u"visit", xhtWeb, u"https://www.velmora.example/")->SetLog(true);
    d->SetoptSaveLog(saveLog);
    dialogs::Later later;
    d->SetOnExecute([&](rtl::TObject*) {
      auto* panel = static_cast<TXITocPanel*>(d->Panels()->Group(0)->Panel(0));
      ui::TControl* link = panel->ActionControls().at(0);
      link->OnClick(link);
      later.Post([d] { d->Close(ui::mrOk); });
    });
    // Returns once the posted Close has ended the dialog, so the logs can be read right after it.
    d->ShowCatalogue();
    EXPECT_EQ(toc.LogEnabled(), saveLog);
    std::vector<String> lines;
    for (rtl::TStringList* log : {toc.DefaultLog(), toc.OtherLog()})
      for (int i = 0; i < log->Count(); ++i) lines.push_back((*log)[i]);
    // A log line is the entry's name, an equals sign and the action's name. The line added
    // beforehand must be gone in both runs.
    EXPECT_EQ(lines, saveLog ? std::vector<String>{u"site=visit"} : std::vector<String>{})
        << "only this run's action, and only when saved";
    rtl::Free(d);
    ui::RunUntilIdle();
  }
}

// Whenever the panels are built, the dialog's glyph skin data goes to the panels' glyph group.
TEST(TocDialogGlyphs, ThePanelsGlyphGroupTakesTheDialogsGlyphSkinData) {
  auto data = rtl::MakeOwned<TXCustomGlyphGroupSkinData>(nullptr);
  auto* d = rtl::New<TXNetTocDialog>(nullptr);
  AddEntry(*d->Catalogue(), u"site", u"A", 0);
  d->SetGlyphSkinData(data.get());
  dialogs::Later later;
  TXSkinData* seen = nullptr;
  d->SetOnExecute([&](rtl::TObject*) {
    // Read while the dialog is up, then compared by address: the group must hold this very object.
    seen = d->Panels()->GlyphGroup()->SkinData();
    later.Post([d] { d->Close(ui::mrOk); });
  });
  d->ShowCatalogue();
  EXPECT_EQ(seen, data.get());
  rtl::Free(d);
  ui::RunUntilIdle();
}

}  // namespace
}  // namespace vl
