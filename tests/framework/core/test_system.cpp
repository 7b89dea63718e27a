/*
 * Tests the process-wide folder values and the macros that stand for them, the calls that hand
 * links and files to the desktop, and access to properties by a text path. The folder tests set up
 * an environment first and then discard the cached values, since these are read once when the
 * object is made. The shell tests replace the launcher with a recorder, so nothing is started and
 * the argument vectors can be compared. The path tests work on small classes whose published
 * properties cover the different kinds of value.
 */
#include "framework/core/system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "framework/core/app.h"
#include "framework/core/io.h"
#include "platform/os/shell.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace vl {
namespace {

namespace fs = std::filesystem;
using rtl::TCollection;
using rtl::TComponent;
using rtl::TObject;

// ---- System values and their macros --------------------------------------------------------------------

// A home with its own configuration folder and user-dirs.dirs, and a temporary folder of its own.
class SystemValues : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(home_.Path("cfg"));
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // anything reads it. Two entries go through $HOME and one is absolute, which covers both ways
    // of naming a folder.
    std::ofstream(home_.Path("cfg/user-dirs.dirs")) << "XDG_DESKTOP_DIR=\"$HOME/Desk\"\n"
                                                       "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n"
                                                       "XDG_MUSIC_DIR=\"/srv/music\"\n";
    env_.Set("HOME", home_.Path());
    env_.Set("XDG_CONFIG_HOME", home_.Path("cfg"));
    env_.Set("TMPDIR", "/var/tmp/zt");
    FinalizeSystem();  // the process-wide values are taken afresh, from the environment above
  }
  // Drops the values taken from the test's folders, so a later test does not get paths that no
  // longer exist.
  void TearDown() override { FinalizeSystem(); }

  String Home(const std::string& rel) { return rtl::Utf8ToString(home_.Path(rel)); }

  zt::test::TempDir home_{"zt-sys-home"};
  // Declared after home_ and so destroyed before it: the variables are given up while the folder
  // they name still exists.
  zt::test::ScopedEnv env_;
};

TEST_F(SystemValues, EachMacroNamesItsLinuxFolderWithATrailingDelimiter) {
  TXVLSystem& s = VLSystem();
  EXPECT_EQ(s.Win(), u"/usr/");
  EXPECT_EQ(s.Sys(), u"/usr/lib/");
  EXPECT_EQ(s.Tmp(), u"/var/tmp/zt/");
  // Compared with the os function and not with fixed text, because this folder does not come from
  // the environment set above.
  EXPECT_EQ(s.PF(), os::SpecialFolderPath(os::CSIDL_PROGRAM_FILES));
  EXPECT_EQ(s.WPF(), u"");
  EXPECT_EQ(s.Home(), rtl::Utf8ToString(home_.Path()) + u"/");
  EXPECT_EQ(s.Desk(), Home("Desk/"));
  EXPECT_EQ(s.AppData(), Home("cfg/"));
  EXPECT_EQ(s.MyDoc(), Home("Docs/"));
  EXPECT_EQ(s.MyMusic(), u"/srv/music/");
  EXPECT_EQ(s.Com(), os::ComputerName());
  EXPECT_EQ(s.User(), os::UserName());
  EXPECT_FALSE(s.User().empty());
}

TEST_F(SystemValues, TheExpanderReplacesEveryMacroCaseSensitivelyAndIsRegistered) {
  // Macro names match only in lower case, and text that is no known macro stays as it is. Values
  // are inserted unchanged with their trailing delimiter, so a slash written before <mymusic>
  // doubles up with the one that begins its path.
  TXVLSystem& s = VLSystem();
  // clang-format off
  struct Case { const char16_t* text; String expanded; };
  const Case cases[] = {
      {u"<tmp>skins",                   u"/var/tmp/zt/skins"},
      {u"no macro at all",              u"no macro at all"},
      {u"<TMP>x <Tmp>",                 u"<TMP>x <Tmp>"},
      {u"<wpf>a",                       u"a"},
      {u"<desk>1;<desk>2",              Home("Desk/") + u"1;" + Home("Desk/") + u"2"},
      {u"<win>|<sys>|<user>|<com>",     u"/usr/|/usr/lib/|" + s.User() + u"|" + s.Com()},
      {u"<appdata>Velmora/<mymusic>",   Home("cfg/") + u"Velmora//srv/music/"},
      {u"<unknown><mydoc>",             u"<unknown>" + Home("Docs/")},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(ExpandSystemMacros(c.text), c.expanded) << rtl::StringToUtf8(c.text);
    // The same text goes through the general path expander, which knows these macros only while
    // the system object has its expander registered there.
    EXPECT_EQ(ExpandPathMacros(c.text), c.expanded) << rtl::StringToUtf8(c.text);
  }
  FinalizeSystem();  // takes its expander with it
  EXPECT_EQ(ExpandPathMacros(u"<tmp>x"), u"<tmp>x");
}

TEST_F(SystemValues, ValuesAreTakenOnceWhenTheObjectIsMade) {
  // A separate object that belongs to the test, so it is freed by hand below and the process-wide
  // one is left alone.
  TXVLSystem* own = TXVLSystem::NewInstance();
  env_.Set("TMPDIR", "/elsewhere");
  // TMPDIR has changed since the object was made, but both the value and the macro still give the
  // folder read at that time.
  EXPECT_EQ(own->Tmp(), u"/var/tmp/zt/");
  EXPECT_EQ(own->ExpandMacros(u"<tmp>"), u"/var/tmp/zt/");
  rtl::Free(own);
}

// ---- Shell calls ---------------------------------------------------------------------------------------

class ShellCalls : public ::testing::Test {
 protected:
  using Argv = std::vector<std::string>;

  // The mode is set by chmod after the file is closed, so the umask does not alter it. The execute
  // bits are what sets a program apart from a document in these tests.
  std::string MakeFile(const std::string& name, uint32_t mode) {
    std::string path = dir_.Path(name);
    std::ofstream(path) << "x";
    chmod(path.c_str(), mode);
    return path;
  }
  static String U(const std::string& s) { return rtl::Utf8ToString(s); }

  std::vector<os::TLaunch> launches_;
  // Records the request and claims success, so the callers behave as if a program had started. It
  // is declared after launches_ and so destroyed first; its lambda writes to that vector.
  os::ScopedLauncher launcher_{[this](const os::TLaunch& l) {
    launches_.push_back(l);
    return true;
  }};
  zt::test::TempDir dir_{"zt-sys-shell"};
};

TEST_F(ShellCalls, MailAddressesGetTheirSchemeOnce) {
  EXPECT_TRUE(OpenMailTo(u"alarm@zentick.example"));
  EXPECT_TRUE(OpenMailTo(u"mailto:alarm@zentick.example"));
  ASSERT_EQ(launches_.size(), 2u);
  EXPECT_EQ(launches_[0].Argv, (Argv{"xdg-open", "mailto:alarm@zentick.example"}));
  EXPECT_EQ(launches_[1].Argv, (Argv{"xdg-open", "mailto:alarm@zentick.example"}));
}

TEST_F(ShellCalls, ShellOpenOpensLinksAndDocumentsButRunsNothing) {
  const std::string doc = MakeFile("note.txt", 0644);
  const std::string program = MakeFile("setup.sh", 0755);
  EXPECT_TRUE(ShellOpen(u"https://zentick.example/skins"));
  // Quotes around the path are taken off before it is used, as the recorded argument shows.
  EXPECT_TRUE(ShellOpen(U("\"" + doc + "\"")));
  EXPECT_TRUE(ShellOpen(U(program)));
  EXPECT_FALSE(ShellOpen(u"javascript:alert(1)"));
  EXPECT_FALSE(ShellOpen(u"ftp://zentick.example/x"));
  // Five calls but three launches: the refused schemes must return false without reaching the
  // launcher. Stopping here on a wrong count also protects the indexing below.
  ASSERT_EQ(launches_.size(), 3u);
  EXPECT_EQ(launches_[0].Argv, (Argv{"xdg-open", "https://zentick.example/skins"}));
  EXPECT_EQ(launches_[1].Argv, (Argv{"xdg-open", doc}));
  EXPECT_EQ(launches_[2].Argv, (Argv{"xdg-open", dir_.Path()}));  // the program's folder, not the program
}

TEST_F(ShellCalls, ShellExecuteStartsProgramsWithTheirParametersAsAnArgumentVector) {
  const std::string program = MakeFile("tool.sh", 0755);
  const std::string doc = MakeFile("readme.txt", 0644);
  // The parameters are split into separate arguments with quotes respected, and no shell reads
  // them: "a b" stays one argument and $(id) arrives as plain text.
  EXPECT_TRUE(ShellExecuteFile(u"", U(program), u"-x \"a b\" $(id)", U(dir_.Path())));
  EXPECT_TRUE(ShellExecuteQuoted(u"open", U("\"" + program + "\""), u"", u""));  // quoted once, not twice
  EXPECT_TRUE(ShellExecuteQuoted(u"open", U(program), u"", u""));
  // The verb matches in any letter case. The relative name is looked up in the given folder and
  // recorded as a full path.
  EXPECT_TRUE(ShellExecuteFile(u"OPEN", u"tool.sh", u"/a", U(dir_.Path())));  // found in the working folder
  // A document goes to xdg-open alone; its parameters are dropped, since only programs receive
  // them.
  EXPECT_TRUE(ShellExecuteFile(u"", U(doc), u"--ignored", u""));
  EXPECT_TRUE(ShellExecuteFile(u"", u"zt-some-tool", u"/a", u""));  // a bare name: the search path decides
  EXPECT_TRUE(ShellExecuteFile(u"", u"http://zentick.example", u"", u""));
  EXPECT_FALSE(ShellExecuteFile(u"print", U(doc), u"", u""));
  // A name with a folder in it must exist, unlike the bare name above, which is passed on
  // unchecked for the search path to resolve.
  EXPECT_FALSE(ShellExecuteFile(u"", U(dir_.Path("missing/tool")), u"", u""));
  EXPECT_FALSE(ShellExecuteFile(u"", u"", u"", u""));

  // clang-format off
  const std::vector<os::TLaunch> expected = {
      {{program, "-x", "a b", "$(id)"},   dir_.Path()},
      {{program},                         ""},
      {{program},                         ""},
      {{program, "/a"},                   dir_.Path()},
      {{"xdg-open", doc},                 ""},
      {{"zt-some-tool", "/a"},            ""},
      {{"xdg-open", "http://zentick.example"}, ""},
  };
  // clang-format on
  ASSERT_EQ(launches_.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(launches_[i].Argv, expected[i].Argv) << i;
    EXPECT_EQ(launches_[i].Folder, expected[i].Folder) << i;
  }
}

// ---- Properties by path --------------------------------------------------------------------------------

const rtl::EnumTypeInfo kSyModeType{u"TSyMode", {u"smOff", u"smOn", u"smAuto"}};
// Refers to the enumeration by address, so that object must outlive this one. A set keeps one bit
// for each name, in order: smOff is 1, smOn 2 and smAuto 4, so 5 means smOff with smAuto.
const rtl::SetTypeInfo kSyModesType{u"TSyModes", &kSyModeType};

class TSyItem : public rtl::TCollectionItem {
  RTL_CLASS(TSyItem, rtl::TCollectionItem)
 public:
  explicit TSyItem(TCollection* c) : rtl::TCollectionItem(c) {}
  const String& Caption() const { return caption_; }
  void SetCaption(const String& v) { caption_ = v; }

 private:
  String caption_;
};
RTL_DEFINE_CLASS(TSyItem) { b.Text(u"Caption", &TSyItem::Caption, &TSyItem::SetCaption); }

// Carries properties of many kinds, so one object is enough to test every conversion. The
// accessors are plain; the checks on values have to happen in the path functions, before a setter
// is called.
class TSyPanel : public rtl::TPersistent {
  RTL_CLASS(TSyPanel, rtl::TPersistent)
 public:
  TSyPanel() = default;
  int32_t Width() const { return width_; }
  void SetWidth(int32_t v) { width_ = v; }
  uint32_t Color() const { return color_; }
  void SetColor(uint32_t v) { color_ = v; }
  int64_t Big() const { return big_; }
  void SetBig(int64_t v) { big_ = v; }
  int Mode() const { return mode_; }
  void SetMode(int v) { mode_ = v; }
  uint32_t Modes() const { return modes_; }
  void SetModes(uint32_t v) { modes_ = v; }
  bool Visible() const { return visible_; }
  void SetVisible(bool v) { visible_ = v; }
  double Ratio() const { return ratio_; }
  void SetRatio(double v) { ratio_ = v; }
  char16_t Letter() const { return letter_; }
  void SetLetter(char16_t v) { letter_ = v; }
  // Has no setter and is registered with a null one, which makes the property read-only.
  int32_t Fixed() const { return 7; }
  TCollection* Items() const { return items_.get(); }
  const std::function<void()>& OnPing() const { return onPing_; }
  void SetOnPing(std::function<void()> v) { onPing_ = std::move(v); }

 private:
  int32_t width_ = 0;
  uint32_t color_ = 0;
  int64_t big_ = 0;
  int mode_ = 0;
  uint32_t modes_ = 0;
  bool visible_ = false;
  double ratio_ = 0;
  char16_t letter_ = u'a';
  // The collection is given the item class, so Add creates TSyItem objects; SetUp relies on this
  // when it casts the result.
  rtl::Owned<TCollection> items_ = rtl::MakeOwned<TCollection>(&TSyItem::StaticClass(), this);
  std::function<void()> onPing_;
};
// The names given here are the ones a path looks up. The null setters of Fixed and Items leave
// those two without a way to be written.
RTL_DEFINE_CLASS(TSyPanel) {
  b.Integer(u"Width", &TSyPanel::Width, &TSyPanel::SetWidth, 0);
  b.Integer(u"Color", &TSyPanel::Color, &TSyPanel::SetColor, 0);
  b.Int64(u"Big", &TSyPanel::Big, &TSyPanel::SetBig);
  b.Enum(u"Mode", &TSyPanel::Mode, &TSyPanel::SetMode, kSyModeType, 0);
  b.Set(u"Modes", &TSyPanel::Modes, &TSyPanel::SetModes, kSyModesType, 0);
  b.Boolean(u"Visible", &TSyPanel::Visible, &TSyPanel::SetVisible, false);
  b.Float(u"Ratio", &TSyPanel::Ratio, &TSyPanel::SetRatio);
  b.Char(u"Letter", &TSyPanel::Letter, &TSyPanel::SetLetter, 0);
  b.Integer(u"Fixed", &TSyPanel::Fixed, nullptr);
  b.Object(u"Items", &TSyPanel::Items, nullptr);
  b.Event(u"OnPing", &TSyPanel::OnPing, &TSyPanel::SetOnPing);
}

class TSyFrame : public TComponent {
  RTL_CLASS(TSyFrame, TComponent)
 public:
  explicit TSyFrame(TComponent* owner) : TComponent(owner) {}
  TSyPanel* Panel() const { return panel_.get(); }
  // Always null, to test a path that has to pass through an object property with nothing in it.
  TSyPanel* Spare() const { return nullptr; }

 private:
  rtl::Owned<TSyPanel> panel_ = rtl::MakeOwned<TSyPanel>();
};
RTL_DEFINE_CLASS(TSyFrame) {
  b.Object(u"Panel", &TSyFrame::Panel, nullptr);
  b.Object(u"Spare", &TSyFrame::Spare, nullptr);
}

class PropertyPaths : public ::testing::Test {
 protected:
  // Builds a root with one child component named Frame1. Each has its own panel, so "Panel.Width"
  // and "Frame1:Panel.Width" must lead to different objects. Only the child's panel gets items, at
  // indexes 0 to 2.
  void SetUp() override {
    frame_ = rtl::New<TSyFrame>(root_.get());
    frame_->SetName(u"Frame1");
    for (const char16_t* caption : {u"zero", u"one", u"two"})
      static_cast<TSyItem*>(frame_->Panel()->Items()->Add())->SetCaption(caption);
  }
  TSyPanel& Panel() { return *frame_->Panel(); }

  rtl::Owned<TSyFrame> root_ = rtl::MakeOwned<TSyFrame>(nullptr);
  // Not owned here: the frame was created with root_ as its owner, which frees it.
  TSyFrame* frame_ = nullptr;
};

// A path is an optional component name with a colon, then property names joined by dots, where [n]
// picks an item counted from 0. The component name matches in any letter case. The result is the
// object that holds the last property, not the value of that property.
TEST_F(PropertyPaths, ResolveWalksComponentsObjectsAndCollectionItems) {
  // clang-format off
  struct Case { const char16_t* path; std::function<TObject*()> holder; const char16_t* rest; };
  const Case cases[] = {
      {u"Panel.Width",                [&] { return root_->Panel(); },                   u"Width"},
      {u"Frame1:Panel.Width",         [&] { return frame_->Panel(); },                  u"Width"},
      {u"frame1:Panel.Items[2].Caption", [&] { return frame_->Panel()->Items()->GetItem(2); }, u"Caption"},
      {u"Frame1:Panel",               [&] { return frame_; },                           u"Panel"},
      {u"Nobody:Panel.Width",         [] { return nullptr; },                           nullptr},  // no such component
      {u":Panel.Width",               [] { return nullptr; },                           nullptr},
      {u"Frame1:Panel.Items[3].Caption", [] { return nullptr; },                        nullptr},  // out of range
      {u"Frame1:Panel.Items[x].Caption", [] { return nullptr; },                        nullptr},
      {u"Frame1:Panel.Items[1.Caption", [] { return nullptr; },                         nullptr},
      {u"Frame1:Panel.Width.Caption", [] { return nullptr; },                           nullptr},  // not an object
      {u"Frame1:Spare.Width",         [] { return nullptr; },                           nullptr},  // nil object
      {u"Frame1:Panel.Height",        [] { return nullptr; },                           nullptr},  // no such property
      {u"Frame1:Panel.",              [] { return nullptr; },                           nullptr},
      {u"",                           [] { return nullptr; },                           nullptr},
  };
  // clang-format on
  for (const Case& c : cases) {
    // The path is both input and output, so each case needs its own copy. On success it is cut to
    // the last property's name; on failure it is left as it was.
    String path = c.path;
    TObject* expected = c.holder();
    EXPECT_EQ(ResolvePropertyPath(root_.get(), path), expected) << rtl::StringToUtf8(c.path);
    EXPECT_EQ(path, c.rest ? String(c.rest) : String(c.path)) << rtl::StringToUtf8(c.path);
  }
  String path = u"Frame1:Panel.Width";
  EXPECT_EQ(ResolvePropertyPath(root_->Panel(), path), nullptr);  // a component part needs a component root
  EXPECT_EQ(ResolvePropertyPath(nullptr, path), nullptr);
}

// The text read back is a normal form, not an echo: SMAUTO returns as smAuto, true as True, and a
// set loses its brackets. 9007199254740993 is 2^53 + 1, which a double cannot hold, so a detour
// through floating point would change it.
TEST_F(PropertyPaths, TextOfEveryKindRoundTrips) {
  // clang-format off
  struct Case { const char16_t* prop; const char16_t* set; const char16_t* got; };
  const Case cases[] = {
      {u"Width",   u"-12",               u"-12"},
      {u"Color",   u"4294967295",        u"-1"},      // unsigned 32 bits fit; read back as the signed integer
      {u"Big",     u"9007199254740993",  u"9007199254740993"},
      {u"Mode",    u"SMAUTO",            u"smAuto"},
      {u"Modes",   u"[smOff,smAuto]",    u"smOff,smAuto"},
      {u"Visible", u"true",              u"True"},
      {u"Ratio",   u"0.25",              u"0.25"},
      {u"Letter",  u"\u00E9",            u"\u00E9"},
  };
  // clang-format on
  for (const Case& c : cases) {
    const String path = u"Frame1:Panel." + String(c.prop);
    EXPECT_TRUE(SetPropertyText(root_.get(), path, c.set)) << rtl::StringToUtf8(c.prop);
    String text;
    EXPECT_TRUE(GetPropertyText(root_.get(), path, text)) << rtl::StringToUtf8(c.prop);
    EXPECT_EQ(text, c.got) << rtl::StringToUtf8(c.prop);
  }
  EXPECT_TRUE(SetPropertyText(root_.get(), u"Frame1:Panel.Items[1].Caption", u"uno"));
  String text;
  EXPECT_TRUE(GetPropertyText(root_.get(), u"Frame1:Panel.Items[1].Caption", text));
  EXPECT_EQ(text, u"uno");
}

TEST_F(PropertyPaths, TextsThatAreNoValueOfTheTypeAndUnwritablePropertiesAreRefused) {
  // Starting values other than the initial 0 show that a refused text leaves the property alone
  // and does not reset it.
  Panel().SetWidth(3);
  Panel().SetMode(1);
  Panel().SetModes(2);
  // clang-format off
  struct Case { const char16_t* path; const char16_t* text; };
  const Case cases[] = {
      {u"Frame1:Panel.Width",   u"12abc"},
      {u"Frame1:Panel.Width",   u"4294967296"},   // beyond 32 bits
      {u"Frame1:Panel.Mode",    u"smSometimes"},
      {u"Frame1:Panel.Mode",    u"1"},            // enumerations go by name
      {u"Frame1:Panel.Modes",   u"smOn,smNever"},
      {u"Frame1:Panel.Ratio",   u"0,5"},
      {u"Frame1:Panel.Letter",  u"ab"},
      {u"Frame1:Panel.Fixed",   u"8"},            // read-only
      {u"Frame1:Panel.Items",   u"x"},            // an object has no text form
      {u"Frame1:Panel.OnPing",  u"x"},
      {u"Frame1:Panel.Nothing", u"x"},
  };
  // clang-format on
  for (const Case& c : cases)
    EXPECT_FALSE(SetPropertyText(root_.get(), c.path, c.text)) << rtl::StringToUtf8(c.path);
  EXPECT_EQ(Panel().Width(), 3);
  EXPECT_EQ(Panel().Mode(), 1);
  EXPECT_EQ(Panel().Modes(), 2u);
  // The output text is emptied on failure, so a caller that ignores the result does not go on with
  // an old value.
  String text = u"stale";
  EXPECT_FALSE(GetPropertyText(root_.get(), u"Frame1:Panel.Items", text));
  EXPECT_FALSE(GetPropertyText(root_.get(), u"Frame1:Panel.Nothing", text));
  EXPECT_EQ(text, u"");
}

// A 32-bit property takes anything from INT32_MIN to UINT32_MAX, signed or not; one step outside,
// at 4294967296 or -2147483649, is refused. An enumeration ends at its last name, here 2, a
// boolean at 1 and a character at 0xFFFF. Floating-point, event and read-only properties take no
// integer at all.
TEST_F(PropertyPaths, Int64ValuesMustFitTheOrdinalType) {
  // clang-format off
  struct Case { const char16_t* prop; int64_t value; bool ok; };
  const Case cases[] = {
      {u"Big",     INT64_MIN,            true},
      {u"Width",   INT32_MIN,            true},
      {u"Color",   UINT32_MAX,           true},
      {u"Width",   int64_t{UINT32_MAX} + 1, false},
      {u"Width",   int64_t{INT32_MIN} - 1,  false},
      {u"Mode",    2,                    true},
      {u"Mode",    3,                    false},
      {u"Modes",   5,                    true},
      {u"Modes",   -1,                   false},
      {u"Visible", 1,                    true},
      {u"Visible", 2,                    false},
      {u"Letter",  0x20AC,               true},
      {u"Letter",  0x10000,              false},
      {u"Ratio",   1,                    false},
      {u"OnPing",  1,                    false},
      {u"Fixed",   1,                    false},
  };
  // clang-format on
  for (const Case& c : cases)
    EXPECT_EQ(SetPropertyInt64(root_.get(), u"Frame1:Panel." + String(c.prop), c.value), c.ok)
        << rtl::StringToUtf8(c.prop) << " " << c.value;
  // The cases run in order, and for Width, Mode, Modes and Letter a refused value came after the
  // accepted one. Finding the accepted value here proves that the refusals wrote nothing.
  EXPECT_EQ(Panel().Big(), INT64_MIN);
  EXPECT_EQ(Panel().Width(), INT32_MIN);
  EXPECT_EQ(Panel().Color(), UINT32_MAX);
  EXPECT_EQ(Panel().Mode(), 2);
  EXPECT_EQ(Panel().Modes(), 5u);
  EXPECT_EQ(Panel().Letter(), u'\u20AC');
}

}  // namespace
}  // namespace vl
