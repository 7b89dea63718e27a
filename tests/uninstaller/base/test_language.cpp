/*
 * Checks how the uninstaller finds its texts and changes language. Language projects hold lines of
 * ids and packed texts; the wizard registers and offers such projects, and selecting one loads its
 * words into CurrentXuLg(), from which captions and messages are read. Registered callbacks run
 * when that shared object changes. Since the current language and the callback list outlive a
 * test, the tests that change them clear them again. The last test scans the source tree to make
 * sure that the English words are complete.
 */
#include "uninstaller/base/language.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "framework/core/language.h"
#include "framework/core/strings_x.h"
#include "framework/persistence/lgfiler.h"
#include "resources/languages.h"

namespace xu {
namespace {

// Gives a text the form it has in a language file, so that the tests can state readable words.
std::string Packed(const std::string& text) { return rtl::StringToUtf8(vl::BytesToDigitGroups(text, 36)); }

rtl::Owned<TXuW> WordsOf(const std::string& lines) {
  auto w = rtl::MakeOwned<TXuW>();
  rtl::TMemoryStream s;
  s.WriteBuffer(lines.data(), static_cast<int64_t>(lines.size()));
  s.SetPosition(0);
  EXPECT_TRUE(w->Load(s));
  return w;
}

TEST(UninstallerWords, LookupFindsAnIdUnderAnyKindAndDecodesPackedTexts) {
  // The lines hold a plain number, a #13#10 that must become a line break, non-ASCII text, a
  // repeated id and a line without "=". The first text of the repeated id wins, and the broken
  // line is passed over without failing the load.
  auto w = WordsOf("LangID=9\r\nycabcdefghij=" + Packed("Caption") + "\r\nymqqqqqqqqqq=" +
                   Packed("Line 1#13#10Line 2") + "\r\nytxxxxxxxxxx=" + Packed("Grüße") +
                   "\r\nycabcdefghij=" + Packed("Second") + "\r\nno equals sign\r\n");
  EXPECT_EQ(w->Lookup(u'c', u"ycabcdefghij"), u"Caption");
  EXPECT_EQ(w->Lookup(u't', u"ycabcdefghij"), u"Caption");  // filed under c, asked as a text
  EXPECT_EQ(w->Lookup(u'c', u"YCABCDEFGHIJ"), u"Caption");
  EXPECT_EQ(w->Lookup(u'm', u"ymqqqqqqqqqq"), u"Line 1\r\nLine 2");
  EXPECT_EQ(w->Lookup(u't', u"ytxxxxxxxxxx"), u"Grüße");
  EXPECT_EQ(w->Lookup(u'y', u"LangID"), u"9");
  EXPECT_EQ(w->Lookup(u'c', u"LangID"), u"9");
  EXPECT_EQ(w->Lookup(u'z', u"ycabcdefghij"), u"");  // not a kind letter
  EXPECT_EQ(w->Lookup(u'c', u"ycmissingidx"), u"");

  // Loading appends to what is there.
  rtl::TMemoryStream more;
  // There is no line end after this text, so the last line has to count without one.
  const std::string line = "yfplainplain=" + Packed("More");
  more.WriteBuffer(line.data(), static_cast<int64_t>(line.size()));
  more.SetPosition(0);
  ASSERT_TRUE(w->Load(more));
  EXPECT_EQ(w->Lookup(u'f', u"yfplainplain"), u"More");
  EXPECT_EQ(w->Lookup(u'c', u"ycabcdefghij"), u"Caption");
}

TEST(UninstallerWords, TheCurrentLanguageReportsItsIdAndRunsTheCallbacks) {
  auto lg = rtl::MakeOwned<TXuLg>();
  // Without words there is no id, which shows as -1.
  EXPECT_EQ(lg->GetLangID(), -1);
  int calls = 0;
  struct Counter {
    int* calls;
    void Changed(rtl::TComponent*) { ++*calls; }
  } counter{&calls};
  const auto method = TXLanguageChangedMethod::Of<&Counter::Changed>(&counter);
  RegisterLanguageChanged(method, nullptr);
  EXPECT_EQ(calls, 1);  // at once

  rtl::TMemoryStream words;
  const std::string text = "LangID=7\r\n";
  words.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
  // The stream stands at its end after the write and is not rewound between the two loads, so
  // LoadWords called this way has to read from the start.
  lg->LoadWords(words, true);
  EXPECT_EQ(lg->GetLangID(), 7);
  EXPECT_EQ(calls, 1);  // not the current language

  // Clearing and loading the current language add one call between them, not one each.
  CurrentXuLg().Clear();
  CurrentXuLg().LoadWords(words, true);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(CurrentXuLg().GetLangID(), 7);
  // While suspended, a change runs no callback. Resuming with true then makes up for it with one
  // call.
  SuspendLanguageChanged();
  FireLanguageChanged();
  EXPECT_EQ(calls, 2);
  ResumeLanguageChanged(true);
  EXPECT_EQ(calls, 3);
  // The list refers to a local counter, so the method must be taken out before the test ends, or a
  // later change would call into a dead object.
  UnregisterLanguageChanged(method, nullptr);
  FireLanguageChanged();
  EXPECT_EQ(calls, 3);
  CurrentXuLg().Clear();
}

TEST(UninstallerWords, ACallbackThatRemovesAnotherOrRaisesStopsNoOther) {
  std::vector<std::string> log;
  struct Probe {
    std::vector<std::string>* log;
    std::string name;
    std::function<void()> also;
    void Changed(rtl::TComponent*) {
      log->push_back(name);
      if (also) also();
    }
  };
  Probe a{&log, "a", nullptr}, b{&log, "b", nullptr}, c{&log, "c", nullptr};
  const auto ma = TXLanguageChangedMethod::Of<&Probe::Changed>(&a);
  const auto mb = TXLanguageChangedMethod::Of<&Probe::Changed>(&b);
  const auto mc = TXLanguageChangedMethod::Of<&Probe::Changed>(&c);
  // Registering normally calls back at once. Suspending first keeps the log empty until all three
  // are in place.
  SuspendLanguageChanged();
  RegisterLanguageChanged(ma, nullptr);
  RegisterLanguageChanged(mb, nullptr);
  RegisterLanguageChanged(mc, nullptr);
  EXPECT_TRUE(log.empty());
  // The first callback removes the second while the list is being run, so b must not be called any
  // more. The third throws, and the exception must not come out of ResumeLanguageChanged.
  a.also = [&] { UnregisterLanguageChanged(mb, nullptr); };
  c.also = [] { throw std::runtime_error("boom"); };
  ResumeLanguageChanged(true);
  EXPECT_EQ(log, (std::vector<std::string>{"a", "c"}));
  // The remaining methods point at the local probes, so they must not stay registered.
  ClearLanguageChanged();
}

// A language file made with the language filer, for application 112 version 400 unless told otherwise.
std::shared_ptr<rtl::TMemoryStream> Language(const String& name, uint32_t lgID, const std::string& words,
                                             uint32_t appID = kXuLgAppID) {
  auto project = rtl::MakeOwned<vl::TXLgProject>();
  project->SetName(name);
  project->SetLgID(lgID);
  project->SetAppID(appID);
  project->SetAppVer(kXuLgAppVer);
  // The words need their own LangID line, because GetLangID reads the id from there and not from
  // the project.
  const std::string all = "LangID=" + std::to_string(lgID) + "\r\n" + words;
  project->WordsStream()->WriteBuffer(all.data(), static_cast<int64_t>(all.size()));
  auto stream = std::make_shared<rtl::TMemoryStream>();
  auto filer = rtl::MakeOwned<vl::TXLgFiler>();
  filer->Init(project.get(), vl::kLgLoadProject);
  EXPECT_TRUE(filer->SaveToStream(*stream));
  return stream;
}

// A language control that records what it shows.
class ProbeControl : public vl::TXLanguageControl {
 public:
  TKind Kind() const override { return TKind::ComboBox; }
  void Fill(const std::vector<String>& n, int current, std::function<void(int)> onPick) override {
    names = n;
    selected = current;
    pick = std::move(onPick);
  }
  void Select(int index) override { selected = index; }
  std::vector<String> names;
  // Starts at -2, which is neither a list position nor the -1 used below as an invalid one.
  int selected = -2;
  // Kept so that a test can act as the user choosing an entry.
  std::function<void(int)> pick;
};

TEST(UninstallerLanguages, TheManagerOffersRegisteredLanguagesAndFallsBackToABuiltInOne) {
  auto wizard = rtl::MakeOwned<TXLgWizard>();
  ProbeControl control;
  // The control is added before any language, so its list has to be refilled as languages arrive.
  wizard->AddControl(&control);
  auto zulu = Language(u"Zulu", 30, "ycxxxxxxxxxx=" + Packed("Zulu words") + "\r\n");
  EXPECT_TRUE(wizard->AddLanguageStream(zulu));
  EXPECT_TRUE(wizard->AddLanguageStream(Language(u"English", 9, "ycxxxxxxxxxx=" + Packed("Words") + "\r\n")));
  auto german = Language(u"Deutsch", 7, "ycxxxxxxxxxx=" + Packed("Wörter") + "\r\n");
  EXPECT_TRUE(wizard->AddLanguageStream(german));
  EXPECT_FALSE(wizard->AddLanguageStream(Language(u"English again", 9, "")));  // the first of an id stays
  EXPECT_FALSE(wizard->AddLanguageStream(Language(u"Other program", 12, "", 5000)));
  auto junk = std::make_shared<rtl::TMemoryStream>();
  junk->WriteBuffer("XXFQ not a language", 19);
  EXPECT_FALSE(wizard->AddLanguageStream(junk));

  ASSERT_EQ(wizard->Languages().Count(), 3);
  // The languages were registered as Zulu, English, Deutsch. The offered list has its own order,
  // so a position in it is not a registration position.
  EXPECT_EQ(control.names, (std::vector<String>{u"English", u"Deutsch", u"Zulu"}));

  // While this list is empty, every registered language is offered. Ids are given as decimal text,
  // their order here does not matter, and the filter is applied by RefreshLanguages.
  wizard->AllowedIDs()->Add(u"30");
  wizard->AllowedIDs()->Add(u"7");
  wizard->RefreshLanguages();
  EXPECT_EQ(control.names, (std::vector<String>{u"Deutsch", u"Zulu"}));

  // With two languages offered the valid positions are 0 and 1. A refused position leaves the
  // current language untouched.
  EXPECT_FALSE(wizard->SelectLanguage(2));
  EXPECT_FALSE(wizard->SelectLanguage(-1));
  EXPECT_EQ(CurrentXuLg().GetLangID(), -1);

  std::vector<int32_t> changed;
  wizard->OnLanguageChanged = [&](rtl::TObject*, TXuLgProject* p) { changed.push_back(p->LgID()); };
  // Position 1 is now Zulu. Picking it in the control must load its words, just as a call from
  // code would.
  control.pick(1);
  EXPECT_EQ(CurrentXuLg().GetCaption(u"ycxxxxxxxxxx"), u"Zulu words");
  EXPECT_EQ(control.selected, 1);
  EXPECT_TRUE(wizard->SelectLanguageID(7));
  EXPECT_EQ(CurrentXuLg().GetCaption(u"ycxxxxxxxxxx"), u"Wörter");

  // A language that can no longer be read gives the first built-in one of the offered list.
  zulu->SetSize(zulu->Size() - 40);
  EXPECT_TRUE(wizard->SelectLanguage(1));  // the result of the last read: the fallback
  EXPECT_EQ(CurrentXuLg().GetLangID(), 7);
  // The fallback is reported under its own id: the last entry is 7, although position 1 asked for
  // 30.
  EXPECT_EQ(changed, (std::vector<int32_t>{30, 7, 7}));
  // The control is declared after the wizard and is destroyed before it, so the wizard must let go
  // of it first.
  wizard->RemoveControl(&control);
  CurrentXuLg().Clear();
}

TEST(UninstallerLanguages, TheBuiltInEnglishHasATextForEveryIdTheCodeUses) {
  auto english = rtl::MakeOwned<TXuLgProject>();
  english->SetAppID(kXuLgAppID);
  english->SetAppVer(kXuLgAppVer);
  rtl::TMemoryStream s;
  s.WriteBuffer(res::UninstallerEnglishLanguage().data(),
                static_cast<int64_t>(res::UninstallerEnglishLanguage().size()));
  ASSERT_TRUE(english->ReadProject(s));
  EXPECT_EQ(english->Name(), u"English");
  EXPECT_EQ(english->LgID(), 9);
  auto lg = rtl::MakeOwned<TXuLg>();
  lg->LoadWords(*english->WordsStream(), true);
  EXPECT_EQ(lg->GetLangID(), 9);
  EXPECT_EQ(lg->GetCaption(u"ycgcoyqnyrcx"), u"Uninstall");
  EXPECT_EQ(lg->GetText(u"ytunugjdwopc"), u"Do not ask again");

  // Every 12-letter id in the uninstaller's sources and in the English source has a text.
  namespace fs = std::filesystem;
  const fs::path root = fs::path(ZT_SOURCE_DIR);
  // The first group takes a quoted id from code, the second an id at the start of a line followed
  // by white space, as in the word list. Both are y and 11 small letters.
  const std::regex id("\"(y[a-z]{11})\"|^(y[a-z]{11})\\s");
  std::set<std::string> ids;
  for (const auto& e : fs::recursive_directory_iterator(root / "uninstaller")) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path());
    for (std::string line; std::getline(in, line);)
      for (std::sregex_iterator m(line.begin(), line.end(), id), end; m != end; ++m)
        ids.insert((*m)[1].str());
  }
  std::ifstream source(root / "resources/lang/uninstaller-english.txt");
  size_t listed = 0;
  for (std::string line; std::getline(source, line);)
    if (std::smatch m; std::regex_search(line, m, id) && m.position(0) == 0) ids.insert(m[2].str()), ++listed;
  // If the word list could not be opened, no line would be read and the checks below would pass
  // without it. The lower limit turns that into a failure.
  EXPECT_GE(listed, 31u);
  for (const std::string& i : ids) {
    if (i.empty()) continue;
    // One getter serves for captions, texts and messages, because a lookup finds an id under any
    // kind.
    EXPECT_FALSE(lg->GetCaption(rtl::Utf8ToString(i)).empty()) << "no English text for " << i;
  }

  ASSERT_TRUE(AddBuiltInLanguages());
  EXPECT_TRUE(LgWizard().SelectLanguageID(9));
  // The text comes back with its %s still in place, for the caller to fill in.
  EXPECT_EQ(CurrentXuLg().GetMessage(u"ymxinaiuuhxj"), u"%s could not be deleted.");
  CurrentXuLg().Clear();
}

}  // namespace
}  // namespace xu
