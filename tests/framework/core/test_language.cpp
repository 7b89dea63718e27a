// Language tables: the words list, packed texts, the current language, the language-changed callbacks, and
// the language headers and projects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/language.h"
#include "framework/core/strings_x.h"
#include "platform/rtl/streams.h"

namespace {

using namespace vl;

// A words-list value: the text's UTF-8 bytes in digit groups.
std::string Packed(StringView text) {
  // The digit groups are plain text, so any value, even one with line breaks in it, fits on one
  // line of the list. TXW::GetText undoes the packing.
  return rtl::StringToUtf8(BytesToDigitGroups(rtl::StringToUtf8(text), 36));
}

// The id is written exactly as given, so the tests can pass ids that are malformed or have blanks
// around them.
std::string Line(const std::string& id, StringView text) { return id + "=" + Packed(text); }

// Replaces the whole content and rewinds, because writing leaves the position at the end, where a
// reader would find nothing.
void Fill(rtl::TMemoryStream& s, const std::string& bytes) {
  s.Clear();
  s.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  s.SetPosition(0);
}

// The stream is gone when this returns, so the list has to hold its own copy of whatever it needs
// later.
void LoadWords(TXW& w, const std::string& bytes) {
  rtl::TMemoryStream s;
  Fill(s, bytes);
  w.LoadFromStream(s);
}

// Every test starts and ends without a current language or callbacks.
class LanguageTest : public ::testing::Test {
 protected:
  void SetUp() override { FinalizeLanguage(); }
  // The default language id is shared by all tests and one of them changes it, so it is put back
  // here along with the rest.
  void TearDown() override {
    FinalizeLanguage();
    SetDefaultLgID(kDefaultLgID);
  }
};

// ---- The words list --------------------------------------------------------------------------------------

TEST_F(LanguageTest, WordsLinesNeedAHexadecimalIdOtherThanZero) {
  // Lines end in CR LF, LF or CR alone. Dropped are id 0, "zz", the line without a separator and
  // "123456789", which needs more than 32 bits. "0000000Ab" has nine digits too but is kept as AB:
  // the value counts, not the length.
  const std::string list = Line("1F", u"thirty-one") + "\r\n" + Line("0", u"zero") + "\n" +
                           Line("zz", u"bad") + "\r" + "no separator\r\n" + Line("  a0 ", u"blanks") + "\n" +
                           Line("123456789", u"too long") + "\n" + Line("0000000Ab", u"leading zeros") +
                           "\n" + Line("1f", u"second") + "\n" + "20=" + Packed(u"x") + "=" + Packed(u"y") +
                           "\n" + Line("80000001", u"high");
  TXW w;
  LoadWords(w, list);
  std::vector<uint32_t> ids;
  for (const auto& p : w) ids.push_back(p.Key);
  // Both lines with id 1F stay in the list, in file order; it is the lookup that settles on the
  // first.
  EXPECT_EQ(ids, (std::vector<uint32_t>{0x1F, 0xA0, 0xAB, 0x1F, 0x20, 0x80000001u}));
  EXPECT_EQ(w.GetText(31), u"thirty-one") << "the first line with an id wins";
  EXPECT_EQ(w.GetText(0xA0), u"blanks");
  EXPECT_EQ(w.GetItem(4).Value, Packed(u"x") + "=" + Packed(u"y")) << "split at the first \"=\"";
  EXPECT_EQ(w.GetText(0x80000001u), u"high");
  EXPECT_EQ(w.GetText(0x21), u"") << "a missing id";

  rtl::TMemoryStream s;
  Fill(s, Line("5", u"more"));
  w.LoadFromStream(s);
  EXPECT_EQ(w.Count(), 7) << "loading appends";
}

TEST_F(LanguageTest, PackedTextsRoundTripThroughUtf8) {
  const String texts[] = {u"Gr\u00F6\u00DFe", u"\u65E5\u672C\u8A9E", u"emoji \U0001F600", u"tab\there", u""};
  std::string list = "\xEF\xBB\xBF";  // a byte order mark is honoured
  // Ids start at 2 because text 1 holds the language id. They run from 2 to 6, where the decimal
  // digits of to_string read the same in hexadecimal.
  for (size_t i = 0; i < std::size(texts); ++i) list += Line(std::to_string(i + 2), texts[i]) + "\r\n";
  TXW w;
  LoadWords(w, list);
  for (size_t i = 0; i < std::size(texts); ++i)
    EXPECT_EQ(w.GetText(static_cast<uint32_t>(i + 2)), texts[i]) << i;
}

TEST_F(LanguageTest, LineBreakMarksBecomeBreaksUnlessBit31IsSet) {
  // Holds the break once as the written marks #13#10 and once as real characters. Only the marks
  // are converted; the real break passes through in both cases.
  const String stored = u"one#13#10two\r\nthree";
  TXW w;
  LoadWords(w, Line("10", stored) + "\n" + Line("80000010", stored));
  EXPECT_EQ(w.GetText(0x10), u"one\r\ntwo\r\nthree");
  EXPECT_EQ(w.GetText(0x80000010u), stored);
}

TEST_F(LanguageTest, TheLanguageIdIsText1InDecimal) {
  struct Case {
    const char16_t* text;
    uint32_t id;
    const char16_t* hex;
  };
  for (const Case& c : {Case{u"1050", 1050, u"041a"}, Case{u"9", 9, u"0009"}, Case{u"x9", 0, u"0000"}}) {
    // Drops the language of the previous case, so that its text 1 cannot answer for this one.
    FinalizeLanguage();
    rtl::TMemoryStream s;
    Fill(s, Line("1", c.text));
    CurrentLg().LoadWords(s, true);
    EXPECT_EQ(CurrentLg().GetLgID(), c.id);
    EXPECT_EQ(CurrentLgID(), c.id);
    EXPECT_EQ(LgIDText(), c.hex);
  }
  // Four digits is the least width, not a limit: a longer id keeps all its digits.
  EXPECT_EQ(LgIDText(0x10409), u"10409");
}

// ---- The language and its callbacks ----------------------------------------------------------------------

std::vector<std::string>* g_calls = nullptr;

// A callback that records its name when it runs. Proc points at the screen itself, and the screens
// in a test body are gone before TearDown, so clearing the callbacks there must not run them.
struct TScreen {
  explicit TScreen(std::string n, TXAnyProcedure t = {}) : name(std::move(n)), then(t) {}
  std::string name;
  TXAnyProcedure then;  // removed when this screen runs, when set
  void LanguageChanged() {
    g_calls->push_back(name);
    if (then) RemoveLanguageChangedProc(then);
  }
  // Builds a new value on each call. Removal still works with it, since callbacks are compared by
  // method and object.
  TXAnyProcedure Proc() { return TXAnyProcedure::FromMethod<&TScreen::LanguageChanged>(this); }
};

// A plain function has no object to record into, which is why the record is reached through a
// global pointer.
void GlobalRefresh() { g_calls->push_back("global"); }

class LanguageCallbackTest : public LanguageTest {
 protected:
  void SetUp() override {
    LanguageTest::SetUp();
    g_calls = &calls;
  }
  // The base class clears the callbacks first, while the record they would write to is still set.
  void TearDown() override {
    LanguageTest::TearDown();
    g_calls = nullptr;
  }
  // Empties the record as it returns it, so each check sees only the calls made since the one
  // before.
  std::vector<std::string> Take() { return std::exchange(calls, {}); }
  std::vector<std::string> calls;
};

TEST_F(LanguageCallbackTest, AddedCallbacksRunAtOnceAndThenInListOrder) {
  TScreen a{"a"}, b{"b"};
  AddLanguageChangedProc(a.Proc());
  AddLanguageChangedProc(TXAnyProcedure::FromProcedure(&GlobalRefresh));
  AddLanguageChangedProc(b.Proc());
  EXPECT_EQ(Take(), (std::vector<std::string>{"a", "global", "b"}));

  rtl::TMemoryStream s;
  Fill(s, Line("2", u"hello"));
  // Moves to the end on purpose: LoadWords has to go back to the start by itself or it would find
  // no text.
  s.SetPosition(s.Size());
  CurrentLg().LoadWords(s, true);
  EXPECT_EQ(CurrentLg().GetText(2), u"hello") << "rewound before loading";
  EXPECT_EQ(Take(), (std::vector<std::string>{"a", "global", "b"}));
}

TEST_F(LanguageCallbackTest, RemovalMatchesTheMethodAndItsObject) {
  TScreen a{"a"}, b{"b"};
  AddLanguageChangedProc(a.Proc());
  AddLanguageChangedProc(b.Proc());
  // The two callbacks share a method and differ only in the object, so matching by method alone
  // could take out the wrong one.
  RemoveLanguageChangedProc(a.Proc());
  RemoveLanguageChangedProc(TXAnyProcedure::FromProcedure(&GlobalRefresh));  // not there: nothing
  // Throws away the calls made when the callbacks were added.
  Take();
  NotifyLanguageChanged();
  EXPECT_EQ(Take(), std::vector<std::string>{"b"});
  EXPECT_EQ(LanguageChangedProcCount(), 1);
}

TEST_F(LanguageCallbackTest, ACallbackRemovedDuringARunIsNotCalledInIt) {
  TScreen last{"last"};
  // Declared after the screen it removes, because it needs that one's Proc.
  TScreen first{"first", last.Proc()};
  AddLanguageChangedProc(first.Proc());
  AddLanguageChangedProc(last.Proc());  // runs at once: "first" only removes it on the next run
  Take();
  // "first" removes "last" while the run is under way, so the run has to follow the live list and
  // not a copy taken at its start.
  NotifyLanguageChanged();
  EXPECT_EQ(Take(), std::vector<std::string>{"first"});
}

TEST_F(LanguageCallbackTest, HeldCallbacksWaitForAReleaseThatAsksForThem) {
  TScreen a{"a"}, b{"b"};
  AddLanguageChangedProc(a.Proc());
  Take();
  HoldLanguageChanged();
  AddLanguageChangedProc(b.Proc());
  NotifyLanguageChanged();
  rtl::TMemoryStream s;
  Fill(s, Line("2", u"x"));
  CurrentLg().LoadWords(s, false);
  EXPECT_TRUE(Take().empty());
  // Ends the hold without running anything, although an add, an announcement and a load came in
  // meanwhile.
  ReleaseLanguageChanged(false);
  EXPECT_TRUE(Take().empty());
  HoldLanguageChanged();
  // Asking for the callbacks is enough: they run once each, including "b", which missed its first
  // run when it was added under the hold.
  ReleaseLanguageChanged(true);
  EXPECT_EQ(Take(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(LanguageCallbackTest, OnlyTheCurrentLanguageWithItsFlagSetRunsTheCallbacks) {
  TScreen a{"a"};
  AddLanguageChangedProc(a.Proc());
  Take();
  rtl::TMemoryStream s;
  Fill(s, Line("1", u"1031") + "\n" + Line("2", u"Hallo"));

  rtl::Owned<TXLg> other(rtl::New<TXLg>());
  other->LoadWords(s, true);
  EXPECT_TRUE(Take().empty()) << "not the current language";

  CurrentLg().SetNotifyFlag(false);
  CurrentLg().LoadWords(s, true);
  EXPECT_TRUE(Take().empty()) << "flag off";
  CurrentLg().SetNotifyFlag(true);

  other->SetNotifyFlag(false);
  // The copy brings along the other language's flag, which is off, yet the callbacks still run for
  // this assignment.
  CurrentLg().Assign(other.get());
  EXPECT_EQ(Take(), std::vector<std::string>{"a"}) << "assigning into the current language";
  EXPECT_FALSE(CurrentLg().NotifyFlag());
  // The current language already had two pairs from the load above, so appending would give four.
  EXPECT_EQ(CurrentLg().Words().Count(), 2) << "the pairs are replaced, not appended";
  EXPECT_EQ(CurrentLg().GetText(2), u"Hallo");
  EXPECT_EQ(CurrentLgID(), 1031u);
}

// A stream whose reads fail.
class TBrokenStream : public rtl::TMemoryStream {
 public:
  // Only reading fails; writing still works, so Fill can give the stream content.
  int64_t Read(void*, int64_t) override { throw rtl::EReadError(u"Stream read error"); }
};

TEST_F(LanguageTest, PayloadStreamsAreAddedByNameAndAFailedLoadAddsNothing) {
  TXLg& lg = CurrentLg();
  rtl::TMemoryStream png;
  Fill(png, "\x89PNG");
  TXBI* item = lg.AddStream(u".png", png, u"flag");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->Name(), u"flag");
  EXPECT_EQ(item->Data()->DataClass(), u".png");
  EXPECT_EQ(item->Data()->DataStream()->Size(), 4);

  TBrokenStream broken;
  Fill(broken, "abc");
  // The read error does not reach the caller: the result is null, and the count below shows that
  // no half-loaded item stays behind.
  EXPECT_EQ(lg.AddStream(u".bin", broken, u"broken"), nullptr);
  EXPECT_EQ(lg.Items()->Count(), 1);

  rtl::Owned<TXLg> copy(rtl::New<TXLg>());
  copy->Assign(&lg);
  ASSERT_EQ(copy->Items()->Count(), 1);
  EXPECT_EQ(copy->Items()->GetItem(0)->Data()->DataStream()->Size(), 4);
  lg.Clear();
  EXPECT_EQ(lg.Items()->Count(), 0);
  EXPECT_EQ(lg.Words().Count(), 0);
}

// ---- Headers and projects --------------------------------------------------------------------------------

TXLgHeader* Header(const String& name, uint32_t lg, rtl::TStream* stream = nullptr) {
  auto* h = rtl::New<TXLgHeader>();
  h->SetName(name);
  h->SetLgID(lg);
  // A stream passed as a raw pointer stays the caller's; the tests hand in streams that live on
  // the stack.
  h->SetStream(stream);
  return h;
}

TEST_F(LanguageTest, HeadersPublishTheirFieldsInOrderAndClearForgetsEverything) {
  std::vector<String> names;
  // The stream is not among the published properties, though Assign below does copy it.
  for (const rtl::PropInfo* p : TXLgHeader::StaticClass().Properties()) names.push_back(p->Name);
  EXPECT_EQ(names, (std::vector<String>{u"Name", u"LgID", u"AppID", u"AppVer", u"Revision", u"Author",
                                        u"Contact", u"Comments", u"Data"}));

  rtl::TMemoryStream source;
  rtl::Owned<TXLgHeader> h(Header(u"English", 9, &source));
  h->SetAppID(5000);
  h->SetAppVer(300);
  h->SetAuthor(u"me");
  h->SetData(u"d");
  rtl::Owned<TXLgHeader> copy(rtl::New<TXLgHeader>());
  copy->Assign(h.get());
  EXPECT_EQ(copy->Name(), u"English");
  EXPECT_EQ(copy->AppID(), 5000u);
  EXPECT_EQ(copy->AppVer(), 300u);
  EXPECT_EQ(copy->Author(), u"me");
  EXPECT_EQ(copy->Data(), u"d");
  // Both headers point at the same stream; its content is not duplicated.
  EXPECT_EQ(copy->Stream(), &source);

  h->Clear();
  EXPECT_EQ(h->Name(), u"");
  EXPECT_EQ(h->LgID() + h->AppID() + h->AppVer(), 0u);
  EXPECT_EQ(h->Author(), u"");
  EXPECT_EQ(h->Stream(), nullptr);
}

TEST_F(LanguageTest, AHeaderAndItsCopiesKeepASharedStreamAliveAfterTheCallerLetsGo) {
  std::shared_ptr<rtl::TStream> stream(rtl::New<rtl::TMemoryStream>(), rtl::FreeDeleter{});
  Fill(static_cast<rtl::TMemoryStream&>(*stream), "bytes");
  rtl::Owned<TXLgHeader> h(Header(u"English", 9));
  h->SetStream(stream);
  rtl::Owned<TXLgHeader> copy(rtl::New<TXLgHeader>());
  copy->Assign(h.get());
  // Kept only to compare addresses. After the two resets below the copy is the last holder, and
  // the stream must still be there with its five bytes.
  rtl::TStream* raw = stream.get();
  stream.reset();
  h.reset();
  ASSERT_EQ(copy->Stream(), raw);
  EXPECT_EQ(copy->Stream()->Size(), 5);
  copy->Clear();
  EXPECT_EQ(copy->SharedStream(), nullptr);
}

TEST_F(LanguageTest, AProjectCopyCarriesTheWordsBytesAndThePayloads) {
  rtl::Owned<TXLgProject> p(rtl::New<TXLgProject>());
  p->SetName(u"Deutsch");
  p->SetLgID(1031);
  // A project keeps its words as unparsed bytes. They take effect only when a language loads them,
  // as at the end of this test, where text 1 sets the id to 1031.
  Fill(*p->WordsStream(), Line("1", u"1031"));
  rtl::TMemoryStream payload;
  Fill(payload, "xyz");
  p->Items()->Add()->Data()->LoadFromStream(u".bin", payload);

  rtl::Owned<TXLgProject> copy(rtl::New<TXLgProject>());
  copy->Assign(p.get());
  EXPECT_EQ(copy->Name(), u"Deutsch");
  EXPECT_EQ(copy->WordsStream()->Bytes(), p->WordsStream()->Bytes());
  ASSERT_EQ(copy->Items()->Count(), 1);
  EXPECT_EQ(copy->Items()->GetItem(0)->Data()->DataStream()->Size(), 3);

  CurrentLg().LoadWords(*copy->WordsStream(), true);
  EXPECT_EQ(CurrentLgID(), 1031u);
}

TEST_F(LanguageTest, HeaderListsFindByIdAndStreamAndSortTheDefaultLanguageFirst) {
  rtl::TMemoryStream builtIn;
  TXLgHeaderList list;
  list.Add(Header(u"polski", 1045));
  list.Add(Header(u"Deutsch", 1031, &builtIn));
  list.Add(Header(u"English", 9));
  list.Add(Header(u"czech", 1029));
  EXPECT_EQ(list.IndexOfLgID(9), 2);
  EXPECT_EQ(list.IndexOfLgID(1), -1);
  // Only "Deutsch" was given a stream, so its index is the answer.
  EXPECT_EQ(list.IndexOfStreamed(), 1);

  list.Sort();
  std::vector<String> order;
  for (int i = 0; i < list.Count(); ++i) order.push_back(list[i]->Name());
  // The default language leads and the others follow by name without regard to case; a
  // case-sensitive order would put "Deutsch" before "czech".
  EXPECT_EQ(order, (std::vector<String>{u"English", u"czech", u"Deutsch", u"polski"}));

  // The default is looked up when sorting, so the list has to be sorted again for the change to
  // show.
  SetDefaultLgID(1045);
  list.Sort();
  EXPECT_EQ(list[0]->Name(), u"polski");
}

}  // namespace
