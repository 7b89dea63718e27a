/*
 * Reads and writes components in their text form and checks the result against hand-written text.
 * The classes at the top publish one or more properties of each kind; the reader finds them by
 * name, follows dotted paths through sub-objects, and builds child components from the classes the
 * fixture registers before the first test. Reading is tested first, then exact writing, a round
 * trip, the size limit on streams, and errors. Errors come in two sorts: a bad value or name is
 * skipped and reported unless the Strict option is set, while text that breaks the grammar raises
 * in both modes and leaves the component untouched.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/objects.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/textform.h"

namespace rtl {
namespace {

// ---- Classes under test ----------------------------------------------------------------------------------

enum class TTxAlign { alNone, alTop, alClient };
// The position of a name is its value, so the list must keep the order of the enum: alClient is
// third and stands for 2.
const EnumTypeInfo kAlignType{u"TTxAlign", {u"alNone", u"alTop", u"alClient"}};
const EnumTypeInfo kOptionType{u"TTxOption", {u"opA", u"opB", u"opC"}};
// A set value is a bit mask in which the position of a name in kOptionType is its bit: [opA, opC]
// gives 0b101.
const SetTypeInfo kOptionsType{u"TTxOptions", &kOptionType};

// A picture-like object whose bytes travel as a binary defined property.
class TTxImage : public TPersistent {
  RTL_CLASS(TTxImage, TPersistent)
 public:
  TTxImage() = default;
  int Width() const { return width_; }
  void SetWidth(int v) { width_ = v; }
  std::vector<uint8_t> data;
  void DefineProperties(TFiler& filer) override {
    filer.DefineBinaryProperty(
        u"Data",
        [this](TStream& s) {
          // The buffer takes the size of the incoming stream before the read, so old bytes are
          // replaced and not added to. The last argument below decides whether the property is
          // written at all: an empty image produces no Data line.
          data.resize(static_cast<size_t>(s.Size()));
          s.ReadBuffer(data.data(), static_cast<int64_t>(data.size()));
        },
        [this](TStream& s) { s.WriteBuffer(data.data(), static_cast<int64_t>(data.size())); }, !data.empty());
  }

 private:
  int width_ = 0;
};
// The 0 at the end is the default. A width equal to it is left out when writing, so it has to
// match the value a new object starts with.
RTL_DEFINE_CLASS(TTxImage) { b.Integer(u"Width", &TTxImage::Width, &TTxImage::SetWidth, 0); }

class TTxDesign : public TPersistent {
  RTL_CLASS(TTxDesign, TPersistent)
 public:
  TTxDesign() = default;
  int TopColor1() const { return c1_; }
  void SetTopColor1(int v) { c1_ = v; }
  int TopColor2() const { return c2_; }
  void SetTopColor2(int v) { c2_ = v; }
  TTxImage* Image() const { return image_.get(); }

 private:
  int c1_ = 0, c2_ = 0;
  // The image exists as soon as the design does, so a path such as Design.Image.Width has an
  // object to lead into without the reader creating one.
  Owned<TTxImage> image_ = MakeOwned<TTxImage>();
};
RTL_DEFINE_CLASS(TTxDesign) {
  b.Integer(u"TopColor1", &TTxDesign::TopColor1, &TTxDesign::SetTopColor1, 0);
  b.Integer(u"TopColor2", &TTxDesign::TopColor2, &TTxDesign::SetTopColor2, 0);
  // With no setter the object itself cannot be exchanged; the reader can only fill the one that
  // the getter returns.
  b.Object(u"Image", &TTxDesign::Image, nullptr);
}

// The element class of the collections below. Each "item ... end" block in the text becomes one of
// these, with its own string list, set, float and flag.
class TTxItem : public TCollectionItem {
  RTL_CLASS(TTxItem, TCollectionItem)
 public:
  explicit TTxItem(TCollection* c) : TCollectionItem(c) {}
  const String& Title() const { return title_; }
  void SetTitle(const String& v) { title_ = v; }
  const String& Folder() const { return folder_; }
  void SetFolder(const String& v) { folder_ = v; }
  TStringList* CleanFolders() const { return folders_.get(); }
  uint32_t Options() const { return options_; }
  void SetOptions(uint32_t v) { options_ = v; }
  double Ratio() const { return ratio_; }
  void SetRatio(double v) { ratio_ = v; }
  bool Flag() const { return flag_; }
  void SetFlag(bool v) { flag_ = v; }

 private:
  String title_, folder_;
  Owned<TStringList> folders_ = MakeOwned<TStringList>();
  uint32_t options_ = 0;
  double ratio_ = 0;
  bool flag_ = false;
};
// An item left at its starting values writes no property lines at all, only "item" and "end"; the
// exact writer test depends on that.
RTL_DEFINE_CLASS(TTxItem) {
  b.Text(u"Title", &TTxItem::Title, &TTxItem::SetTitle);
  b.Text(u"Folder", &TTxItem::Folder, &TTxItem::SetFolder);
  b.Object(u"CleanFolders", &TTxItem::CleanFolders, nullptr);
  b.Set(u"Options", &TTxItem::Options, &TTxItem::SetOptions, kOptionsType, 0);
  b.Float(u"Ratio", &TTxItem::Ratio, &TTxItem::SetRatio);
  b.Boolean(u"Flag", &TTxItem::Flag, &TTxItem::SetFlag, false);
}

// Shaped like an install-log root: it travels inside a wrapper component.
class TTxLog : public TPersistent {
  RTL_CLASS(TTxLog, TPersistent)
 public:
  TTxLog() = default;
  int LgID() const { return lgId_; }
  void SetLgID(int v) { lgId_ = v; }
  TTxDesign* Design() const { return design_.get(); }
  TCollection* AppItems() const { return items_.get(); }
  bool optSilent() const { return silent_; }
  void SetoptSilent(bool v) { silent_ = v; }

 private:
  int lgId_ = 0;
  Owned<TTxDesign> design_ = MakeOwned<TTxDesign>();
  // The class passed here decides what the collection creates for each item block, which is what
  // lets the tests cast its items to TTxItem.
  Owned<TCollection> items_ = MakeOwned<TCollection>(&TTxItem::StaticClass(), this);
  bool silent_ = false;
};
RTL_DEFINE_CLASS(TTxLog) {
  b.Integer(u"LgID", &TTxLog::LgID, &TTxLog::SetLgID, 0);
  b.Object(u"Design", &TTxLog::Design, nullptr);
  b.Object(u"AppItems", &TTxLog::AppItems, nullptr);
  b.Boolean(u"optSilent", &TTxLog::optSilent, &TTxLog::SetoptSilent, false);
}

// Its Obj property leads to an object that the wrapper neither creates nor frees. The text
// addresses that object through paths beginning with "Obj.".
class TTxWrapper : public TComponent {
  RTL_CLASS(TTxWrapper, TComponent)
 public:
  explicit TTxWrapper(TComponent* owner) : TComponent(owner) {}
  const String& ObjClassName() const { return objClassName_; }
  void SetObjClassName(const String& v) { objClassName_ = v; }
  TObject* Obj() const { return obj_; }
  void SetObj(TObject* v) { obj_ = v; }

 private:
  String objClassName_;
  // A plain pointer with no ownership: whoever calls SetObj must keep the object alive while the
  // wrapper is read or written.
  TObject* obj_ = nullptr;
};
RTL_DEFINE_CLASS(TTxWrapper) {
  b.Text(u"ObjClassName", &TTxWrapper::ObjClassName, &TTxWrapper::SetObjClassName);
  b.Object(u"Obj", &TTxWrapper::Obj, &TTxWrapper::SetObj);
}

// A component that can be nested in a root or in another child. It counts its Loaded calls, so the
// tests can tell whether the end of loading was announced exactly once.
class TTxChild : public TComponent {
  RTL_CLASS(TTxChild, TComponent)
 public:
  explicit TTxChild(TComponent* owner) : TComponent(owner) {}
  int Value() const { return value_; }
  void SetValue(int v) { value_ = v; }
  int loadedCalls = 0;
  void Loaded() override {
    // The inherited step runs first, so the override adds the count without dropping what the base
    // class does.
    TComponent::Loaded();
    ++loadedCalls;
  }

 private:
  int value_ = 0;
};
RTL_DEFINE_CLASS(TTxChild) { b.Integer(u"Value", &TTxChild::Value, &TTxChild::SetValue, 0); }

// Never registered: the reader must not create it.
class TTxHidden : public TComponent {
  RTL_CLASS(TTxHidden, TComponent)
 public:
  explicit TTxHidden(TComponent* owner) : TComponent(owner) {}
};
RTL_DEFINE_CLASS(TTxHidden) {}

// One property of nearly every published kind, so that a single component exercises the whole
// reader and writer. Sub-objects are owned and exist from construction; Buddy merely refers to a
// component that belongs to someone else.
class TTxRoot : public TComponent {
  RTL_CLASS(TTxRoot, TComponent)
 public:
  explicit TTxRoot(TComponent* owner) : TComponent(owner) {}
  const String& Caption() const { return caption_; }
  void SetCaption(const String& v) { caption_ = v; }
  int Count() const { return count_; }
  void SetCount(int v) { count_ = v; }
  int Color() const { return color_; }
  void SetColor(int v) { color_ = v; }
  int64_t Big() const { return big_; }
  void SetBig(int64_t v) { big_ = v; }
  double Ratio() const { return ratio_; }
  void SetRatio(double v) { ratio_ = v; }
  TTxAlign Align() const { return align_; }
  void SetAlign(TTxAlign v) { align_ = v; }
  uint32_t Options() const { return options_; }
  void SetOptions(uint32_t v) { options_ = v; }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v) { enabled_ = v; }
  char16_t Letter() const { return letter_; }
  void SetLetter(char16_t v) { letter_ = v; }
  TTxDesign* Design() const { return design_.get(); }
  TCollection* Items() const { return items_.get(); }
  TStringList* Lines() const { return lines_.get(); }
  TTxChild* Buddy() const { return buddy_; }
  void SetBuddy(TTxChild* v) { buddy_ = v; }
  const std::function<void()>& OnPing() const { return onPing_; }
  void SetOnPing(std::function<void()> v) { onPing_ = std::move(v); }
  int loadedCalls = 0;
  void Loaded() override {
    TComponent::Loaded();
    ++loadedCalls;
  }

 private:
  String caption_;
  int count_ = 0, color_ = 0;
  int64_t big_ = 0;
  double ratio_ = 0;
  TTxAlign align_ = TTxAlign::alNone;
  uint32_t options_ = 0;
  // Starts as true and is published below with the default true. The two must agree: the writer
  // leaves out a value equal to the default, and the reader would then leave a new object at its
  // starting value.
  bool enabled_ = true;
  char16_t letter_ = 0;
  Owned<TTxDesign> design_ = MakeOwned<TTxDesign>();
  Owned<TCollection> items_ = MakeOwned<TCollection>(&TTxItem::StaticClass(), this);
  Owned<TStringList> lines_ = MakeOwned<TStringList>();
  // Not owned. In the text it is just the name of another component, so it can be filled in only
  // once that component exists.
  TTxChild* buddy_ = nullptr;
  // An empty function means that no handler is bound; the tests check that state through its
  // conversion to bool.
  std::function<void()> onPing_;
};
// The writer follows the order of these calls, so moving one changes the exact text that the
// writer test expects.
RTL_DEFINE_CLASS(TTxRoot) {
  b.Text(u"Caption", &TTxRoot::Caption, &TTxRoot::SetCaption);
  b.Integer(u"Count", &TTxRoot::Count, &TTxRoot::SetCount, 0);
  b.Integer(u"Color", &TTxRoot::Color, &TTxRoot::SetColor, 0);
  b.Int64(u"Big", &TTxRoot::Big, &TTxRoot::SetBig);
  b.Float(u"Ratio", &TTxRoot::Ratio, &TTxRoot::SetRatio);
  b.Enum(u"Align", &TTxRoot::Align, &TTxRoot::SetAlign, kAlignType, 0);
  b.Set(u"Options", &TTxRoot::Options, &TTxRoot::SetOptions, kOptionsType, 0);
  b.Boolean(u"Enabled", &TTxRoot::Enabled, &TTxRoot::SetEnabled, true);
  b.Char(u"Letter", &TTxRoot::Letter, &TTxRoot::SetLetter, 0);
  b.Object(u"Design", &TTxRoot::Design, nullptr);
  b.Object(u"Items", &TTxRoot::Items, nullptr);
  b.Object(u"Lines", &TTxRoot::Lines, nullptr);
  b.Object(u"Buddy", &TTxRoot::Buddy, &TTxRoot::SetBuddy);
  b.Event(u"OnPing", &TTxRoot::OnPing, &TTxRoot::SetOnPing);
}

// Owns a root and publishes the method its events bind to.
class TTxOwner : public TComponent {
  RTL_CLASS(TTxOwner, TComponent)
 public:
  explicit TTxOwner(TComponent* owner) : TComponent(owner) {}
  int pings = 0;
  void HandlePing() { ++pings; }
};
// Published under this name, the method can be found from text; the test binds it as "handleping",
// so the lookup ignores case.
RTL_DEFINE_CLASS(TTxOwner) { b.Method(u"HandlePing", &TTxOwner::HandlePing); }

// A sub-object property that leads back to the object itself.
class TTxCycle : public TPersistent {
  RTL_CLASS(TTxCycle, TPersistent)
 public:
  TTxCycle() = default;
  // Returns the object itself, so Next.Next.Next never reaches an end. The getter is const but has
  // to give a mutable pointer, hence the cast.
  TPersistent* Next() const { return const_cast<TTxCycle*>(this); }
};
RTL_DEFINE_CLASS(TTxCycle) { b.Object(u"Next", &TTxCycle::Next, nullptr); }

// A component whose property leads into the cycle, since the test writes a component and TTxCycle
// is not one.
class TTxCycleHolder : public TComponent {
  RTL_CLASS(TTxCycleHolder, TComponent)
 public:
  explicit TTxCycleHolder(TComponent* owner) : TComponent(owner) {}
  TTxCycle* Loop() const { return loop_.get(); }

 private:
  Owned<TTxCycle> loop_ = MakeOwned<TTxCycle>();
};
RTL_DEFINE_CLASS(TTxCycleHolder) { b.Object(u"Loop", &TTxCycleHolder::Loop, nullptr); }

class TextForm : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // TTxHidden is left out because tests need the reader not to find it. TTxDesign is registered
    // although it is no component, so that naming it for a child fails for that reason and not as
    // an unknown class. The cycle classes are absent too; they are only written.
    RegisterClasses({&TTxImage::StaticClass(), &TTxDesign::StaticClass(), &TTxItem::StaticClass(),
                     &TTxLog::StaticClass(), &TTxWrapper::StaticClass(), &TTxChild::StaticClass(),
                     &TTxRoot::StaticClass(), &TTxOwner::StaticClass()});
  }

  // Ends each line with CR LF, the last one included, which is how the writer ends its lines. The
  // result can therefore be compared with written text byte for byte.
  static std::string Lines(std::initializer_list<const char*> lines) {
    std::string s;
    for (const char* l : lines) s += std::string(l) + "\r\n";
    return s;
  }

  // Turns skipped content problems into exceptions, so a test that reads valid text fails at the
  // first thing the reader does not understand.
  static TextFormOptions Strict() {
    TextFormOptions o;
    o.Strict = true;
    return o;
  }
};

// ---- Reading hand-written text ---------------------------------------------------------------------------

TEST_F(TextForm, ReadsAnInstallLogShapedText) {
  auto wrapper = MakeOwned<TTxWrapper>(nullptr);
  auto log = MakeOwned<TTxLog>();
  // Must come before the read: the text reaches the log only through "Obj." paths, and
  // ObjClassName is stored as plain text without creating anything.
  wrapper->SetObj(log.get());
  const std::string text = Lines({
      "object TTxWrapper",
      "  ObjClassName = 'TTxLog'",
      "  Obj.LgID = 1031",
      "  Obj.Design.TopColor1 = clWhite",
      "  Obj.Design.TopColor2 = clBtnFace",
      "  Obj.Design.Image.Width = $20",
      "  Obj.Design.Image.Data = {",
      "    0001FEff",
      "    4142}",
      "  Obj.AppItems = <",
      "    item",
      "      Title = 'Zentick''s clock'#13#10'second line'",
      "      Folder = ",
      "        'C:\\Program Files\\' +",
      "        'Zentick'",
      "      CleanFolders.Strings = (",
      "        'a'",
      "        'b c'",
      "        #228'x' + ''",
      "        '')",
      "      Options = [opA, opC]",
      "      Ratio = -1.5E-3",
      "      Flag = True",
      "    end",
      "    item",
      "      Title = 'two'",
      "    end>",
      "  Obj.optSilent = true",
      "end",
  });
  ReadComponentText(text, wrapper.get(), Strict());

  EXPECT_EQ(wrapper->ObjClassName(), u"TTxLog");
  EXPECT_EQ(log->LgID(), 1031);
  EXPECT_EQ(log->Design()->TopColor1(), 0xFFFFFF);
  // The colour has its top bit set and is negative as an int, so it is compared as unsigned.
  EXPECT_EQ(static_cast<uint32_t>(log->Design()->TopColor2()), 0xFF00000Fu);
  EXPECT_EQ(log->Design()->Image()->Width(), 32);
  // The binary block may be split over lines and may mix upper and lower case digits; "0001FEff"
  // and "4142" join into six bytes.
  EXPECT_EQ(log->Design()->Image()->data, (std::vector<uint8_t>{0x00, 0x01, 0xFE, 0xFF, 0x41, 0x42}));
  ASSERT_EQ(log->AppItems()->Count(), 2);
  auto* first = static_cast<TTxItem*>(log->AppItems()->GetItem(0));
  // A doubled quote stands for one quote, and #13#10 between quoted parts joins them without a
  // '+'.
  EXPECT_EQ(first->Title(), u"Zentick's clock\r\nsecond line");
  EXPECT_EQ(first->Folder(), u"C:\\Program Files\\Zentick");
  // Four entries, not five: the '+' after #228'x' joins the empty string to the same entry, while
  // the '' on the next line is an entry of its own.
  ASSERT_EQ(first->CleanFolders()->Count(), 4);
  EXPECT_EQ(first->CleanFolders()->Get(1), u"b c");
  EXPECT_EQ(first->CleanFolders()->Get(2), u"\u00E4x");
  EXPECT_EQ(first->CleanFolders()->Get(3), u"");
  EXPECT_EQ(first->Options(), 0b101u);
  EXPECT_DOUBLE_EQ(first->Ratio(), -0.0015);
  EXPECT_TRUE(first->Flag());
  EXPECT_EQ(static_cast<TTxItem*>(log->AppItems()->GetItem(1))->Title(), u"two");
  EXPECT_TRUE(log->optSilent());
}

// Reading a collection or a list empties it first. "<>" therefore leaves no items, and the old
// line does not stay in front of 'new'.
TEST_F(TextForm, CollectionAndListReplaceWhatWasThere) {
  auto root = MakeOwned<TTxRoot>(nullptr);
  root->Lines()->Add(u"old");
  static_cast<TTxItem*>(root->Items()->Add())->SetTitle(u"old");
  ReadComponentText(Lines({"object R: TTxRoot", "  Items = <>", "  Lines.Strings = ('new')", "end"}),
                    root.get(), Strict());
  EXPECT_EQ(root->Items()->Count(), 0);
  ASSERT_EQ(root->Lines()->Count(), 1);
  EXPECT_EQ(root->Lines()->Get(0), u"new");
}

// The name in the first line of the text does not rename the root. A child block whose name is
// already present fills that component; other blocks create new ones owned by the component they
// are nested in.
TEST_F(TextForm, RootKeepsItsOwnNameAndChildrenAreBuiltFromRegisteredClasses) {
  auto root = MakeOwned<TTxRoot>(nullptr);
  root->SetName(u"Mine");
  auto* existing = New<TTxChild>(root.get());
  existing->SetName(u"Kept");
  const std::string text = Lines({
      "object Other: TTxRoot",
      "  Buddy = Later",  // a reference to a component further down
      "  Count = 3",
      "  object Kept: TTxChild",
      "    Value = 7",
      "  end",
      "  inherited Later: TTxChild",
      "    Value = 8",
      "    object Inner: TTxChild",
      "      Value = 9",
      "    end",
      "  end",
      "  object TTxChild",
      "  end",
      "end",
  });
  ReadComponentText(text, root.get(), Strict());

  EXPECT_EQ(root->Name(), u"Mine");
  EXPECT_EQ(root->Count(), 3);
  // The three are Kept, Later and the unnamed child. Inner is not among them because it belongs to
  // Later.
  ASSERT_EQ(root->ComponentCount(), 3);  // Kept was read into, not duplicated
  EXPECT_EQ(root->Components(0), existing);
  EXPECT_EQ(existing->Value(), 7);
  auto* later = dynamic_cast<TTxChild*>(root->FindComponent(u"Later"));
  ASSERT_NE(later, nullptr);
  EXPECT_EQ(later->Value(), 8);
  // The Buddy line precedes the block of Later, so the name can be resolved only after the
  // children have been built.
  EXPECT_EQ(root->Buddy(), later);
  auto* inner = dynamic_cast<TTxChild*>(later->FindComponent(u"Inner"));
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->Value(), 9);
  EXPECT_EQ(root->Components(2)->Name(), u"");
  // Every component read is told once that loading is over.
  EXPECT_EQ(root->loadedCalls, 1);
  EXPECT_EQ(existing->loadedCalls, 1);
  EXPECT_EQ(inner->loadedCalls, 1);
  EXPECT_FALSE(inner->IsLoading());
}

TEST_F(TextForm, EventsBindToMethodsOfTheRootsOwnerOrOfTheCallersLookup) {
  auto owner = MakeOwned<TTxOwner>(nullptr);
  // Freed by its owner, so the raw pointer is valid as long as owner is.
  auto* root = New<TTxRoot>(owner.get());
  ReadComponentText(Lines({"object R: TTxRoot", "  OnPing = handleping", "end"}), root, Strict());
  ASSERT_TRUE(root->OnPing());
  // The first pair of parentheses fetches the stored function, the second calls it.
  root->OnPing()();
  EXPECT_EQ(owner->pings, 1);

  int custom = 0;
  TextFormOptions o = Strict();
  o.FindMethod = [&](StringView name) -> std::any {
    // An empty std::any tells the reader that the name is unknown.
    if (name != u"Custom") return {};
    // A std::any remembers the exact type put into it. The lambda is wrapped in
    // std::function<void()>, the type of the property, because by itself it would be stored under
    // its own type.
    return std::function<void()>([&] { ++custom; });
  };
  ReadComponentText(Lines({"object R: TTxRoot", "  OnPing = Custom", "end"}), root, o);
  root->OnPing()();
  EXPECT_EQ(custom, 1);
  // The handler from the previous read is still bound at this point, so "nil" has something to
  // clear.
  ReadComponentText(Lines({"object R: TTxRoot", "  OnPing = nil", "end"}), root, o);
  EXPECT_FALSE(root->OnPing());
}

// Registered names work for integer properties next to the built-in colour names and are found
// without regard to case. An unknown name makes IdentToInteger return false.
TEST_F(TextForm, RegisteredIdentifiersExtendIntegerValues) {
  RegisterIntegerIdents({{u"crTxHand", -21}, {u"clTxBrand", 0x123456}});
  auto root = MakeOwned<TTxRoot>(nullptr);
  ReadComponentText(Lines({"object R: TTxRoot", "  Count = CRTXHAND", "  Color = clTxBrand", "end"}),
                    root.get(), Strict());
  EXPECT_EQ(root->Count(), -21);
  EXPECT_EQ(root->Color(), 0x123456);
  int32_t v = 0;
  EXPECT_TRUE(IdentToInteger(u"clbtnface", v));
  EXPECT_EQ(static_cast<uint32_t>(v), 0xFF00000Fu);
  EXPECT_FALSE(IdentToInteger(u"clNoSuchColour", v));
}

// A text that is not valid UTF-8 is read as Windows-1252. In the second row E9 is followed by the
// closing quote, which cannot continue a sequence, so it becomes U+00E9; in the third, 80 becomes
// the euro sign.
TEST_F(TextForm, BytesAreUtf8WhenValidAndWindows1252Otherwise) {
  struct Case {
    std::string caption;  // bytes between the quotes
    String expected;
  };
  const Case cases[] = {
      {"caf\xC3\xA9", u"caf\u00E9"},
      {"caf\xE9", u"caf\u00E9"},
      {"\x80uro", u"\u20ACuro"},
  };
  for (const Case& c : cases) {
    auto root = MakeOwned<TTxRoot>(nullptr);
    ReadComponentText("object R: TTxRoot\r\n  Caption = '" + c.caption + "'\r\nend\r\n", root.get(),
                      Strict());
    EXPECT_EQ(root->Caption(), c.expected) << c.caption;
  }
}

TEST_F(TextForm, FloatTypeSuffixesAreReadAsThePlatformWritesThem) {
  // Singles, dates and currencies carry a suffix, also when their value has no fractional part; a currency
  // is written as its value times 10000.
  struct Case {
    const char* value;
    double expected;
  };
  // The currency suffix divides after the exponent has been applied: -2.5E2C is -250 divided by
  // 10000, which gives -0.025.
  const Case cases[] = {
      // clang-format off
      {"0.5", 0.5},    {"2s", 2},        {"45000d", 45000},    {"45000.25D", 45000.25},
      {"1.5E2S", 150}, {"15000c", 1.5},  {"-2.5E2C", -0.025},  {"-7d", -7},
      // clang-format on
  };
  for (const Case& c : cases) {
    auto root = MakeOwned<TTxRoot>(nullptr);
    // A row that raises is recorded and the loop goes on, so one run shows each failing number
    // form.
    EXPECT_NO_THROW(ReadComponentText(
        "object R: TTxRoot\r\n  Ratio = " + std::string(c.value) + "\r\nend\r\n", root.get(), Strict()))
        << c.value;
    EXPECT_DOUBLE_EQ(root->Ratio(), c.expected) << c.value;
  }
}

// ---- Writing ---------------------------------------------------------------------------------------------

TEST_F(TextForm, WriterProducesTheExactText) {
  // Gives most properties a value other than the default so that they appear in the text. Color
  // and TopColor1 keep theirs and must be absent from it.
  auto root = MakeOwned<TTxRoot>(nullptr);
  root->SetName(u"Main");
  // The quote is doubled, while the tab and the accented letter are written as character codes, #9
  // and #233. The expected text thus holds plain ASCII alone.
  root->SetCaption(u"It's\t\u00E9");
  root->SetCount(-5);
  root->SetBig(int64_t{1} << 40);
  root->SetRatio(0.25);
  root->SetAlign(TTxAlign::alClient);
  root->SetOptions(0b011);
  root->SetEnabled(false);
  root->SetLetter(u'\'');
  root->Design()->SetTopColor2(255);
  // A line of binary data holds 32 bytes, so 33 bytes force a second line. Its single byte is 32
  // times 7, or 224, written as E0.
  for (int i = 0; i < 33; ++i) root->Design()->Image()->data.push_back(static_cast<uint8_t>(i * 7));
  auto* item = static_cast<TTxItem*>(root->Items()->Add());
  // Seventy characters exceed the 64 that fit in one quoted part. The text continues with '+' and
  // the remaining six, and the value moves below the property name.
  item->SetTitle(String(70, u'x'));
  item->CleanFolders()->Add(u"one");
  item->CleanFolders()->Add(u"");
  // An item with nothing to write must still appear, or the collection would be read back with one
  // item fewer.
  root->Items()->Add();
  auto* child = New<TTxChild>(root.get());
  child->SetName(u"Kid");
  child->SetValue(4);
  // Without a name the header line is just "object TTxChild", with no colon.
  New<TTxChild>(child);  // unnamed grandchild
  root->SetBuddy(child);
  root->SetOnPing([] {});  // an event has no name to write

  const std::string expected = Lines({
      "object Main: TTxRoot",
      "  Caption = 'It''s'#9#233",
      "  Count = -5",
      "  Big = 1099511627776",
      "  Ratio = 0.25",
      "  Align = alClient",
      "  Options = [opA, opB]",
      "  Enabled = False",
      "  Letter = ''''",
      "  Design.TopColor2 = 255",
      "  Design.Image.Data = {",
      "    00070E151C232A31383F464D545B626970777E858C939AA1A8AFB6BDC4CBD2D9",
      "    E0}",
      "  Items = <",
      "    item",
      "      Title =",
      "        'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx' +",
      "        'xxxxxx'",
      "      CleanFolders.Strings = (",
      "        'one'",
      "        '')",
      "    end",
      "    item",
      "    end>",
      "  Buddy = Kid",
      "  object Kid: TTxChild",
      "    Value = 4",
      "    object TTxChild",
      "    end",
      "  end",
      "end",
  });
  EXPECT_EQ(ComponentToText(root.get()), expected);

  auto stream = MakeOwned<TMemoryStream>();
  // Two bytes written beforehand show that writing starts at the current position and keeps what
  // precedes it; the comparison skips them.
  stream->WriteBuffer("xy", 2);
  WriteComponentText(root.get(), *stream);
  EXPECT_EQ(std::string(stream->Bytes().begin() + 2, stream->Bytes().end()), expected);
}

// Writes a root holding awkward values and reads the text into a second root. Selected values are
// compared directly, and writing the copy once more covers the rest.
TEST_F(TextForm, RoundTripRestoresEveryKindOfValue) {
  auto source = MakeOwned<TTxRoot>(nullptr);
  source->SetName(u"Src");
  // Mixes quotes, line breaks, a tab, a surrogate pair and a run long enough to be split. It ends
  // in a literal '#13 that must come back as characters, not as a carriage return.
  const String tricky = u"a'b''\r\n\t\u00E4\u20AC\xD83D\xDE00" + String(150, u'z') + u"'#13";
  source->SetCaption(tricky);
  source->SetCount(std::numeric_limits<int32_t>::min());
  source->SetColor(static_cast<int32_t>(0xFF00000Fu));
  source->SetBig(std::numeric_limits<int64_t>::min());
  source->SetRatio(-2.5e-10);
  source->SetAlign(TTxAlign::alTop);
  source->SetOptions(0b111);
  source->SetLetter(u'\n');
  source->Design()->SetTopColor1(0x00FF8000);
  source->Design()->Image()->data.assign(100, 0xAB);
  source->Design()->Image()->data[99] = 0;
  for (int i = 0; i < 3; ++i) {
    auto* item = static_cast<TTxItem*>(source->Items()->Add());
    item->SetTitle(u"item " + IntToStr(i));
    item->SetRatio(i * 1e300);
    item->SetOptions(static_cast<uint32_t>(i));
    item->CleanFolders()->Add(tricky);
  }
  source->Lines()->Add(u"");
  source->Lines()->Add(u"#1 'x'");
  auto* kid = New<TTxChild>(source.get());
  kid->SetName(u"Kid");
  kid->SetValue(-1);
  auto* grand = New<TTxChild>(kid);
  grand->SetName(u"Grand");
  // The reference goes to a grandchild, so it has to be found by name below the direct children.
  source->SetBuddy(grand);

  const RawByteString text = ComponentToText(source.get());
  auto copy = MakeOwned<TTxRoot>(nullptr);
  // A name other than the source's, because the root keeps its own; the last comparison has to
  // allow for that.
  copy->SetName(u"Copy");
  auto stream = MakeOwned<TMemoryStream>();
  stream->WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
  // Writing left the position at the end, and the reader starts at the current position.
  stream->SetPosition(0);
  ReadComponentText(*stream, copy.get(), Strict());

  EXPECT_EQ(copy->Caption(), tricky);
  EXPECT_EQ(copy->Count(), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(copy->Big(), std::numeric_limits<int64_t>::min());
  // Exact equality is intended: the digits written must be enough to give back the same double.
  EXPECT_EQ(copy->Ratio(), -2.5e-10);
  EXPECT_EQ(copy->Letter(), u'\n');
  EXPECT_EQ(copy->Design()->Image()->data, source->Design()->Image()->data);
  EXPECT_EQ(static_cast<TTxItem*>(copy->Items()->GetItem(2))->Ratio(), 2e300);
  EXPECT_TRUE(copy->Lines()->Equals(*source->Lines()));
  ASSERT_NE(copy->Buddy(), nullptr);
  EXPECT_EQ(copy->Buddy()->Name(), u"Grand");
  EXPECT_EQ(copy->Buddy()->Owner()->Name(), u"Kid");
  // Everything else: the copy writes the same text, apart from its own name.
  RawByteString again = ComponentToText(copy.get());
  // The root's name stands in the first line, so replacing the opening "object Copy" with "object
  // Src" removes the one expected difference.
  again.replace(0, std::string("object Copy").size(), "object Src");
  // Covers the properties not compared above, such as Color, Align, Options and TopColor1.
  EXPECT_EQ(again, text);
}

// A stream that repeats one text without end and reports whatever size it is told to.
class TEndlessStream : public TStream {
 public:
  // The pattern must not be empty, since Read takes the position modulo its length.
  TEndlessStream(std::string pattern, int64_t reportedSize)
      : pattern_(std::move(pattern)), size_(reportedSize) {}
  // Hands out the full count on each call and never signals an end, so a reader without a limit of
  // its own would not stop.
  int64_t Read(void* buffer, int64_t count) override {
    auto* out = static_cast<char*>(buffer);
    for (int64_t k = 0; k < count; ++k) out[k] = pattern_[(pos_ + k) % pattern_.size()];
    pos_ += count;
    delivered += count;
    return count;
  }
  int64_t Write(const void*, int64_t) override { return 0; }
  // Moves nothing. An offset from the end answers with the size given to the constructor, so code
  // that measures a stream by seeking gets that figure whatever Read delivers.
  int64_t Seek(int64_t offset, TSeekOrigin origin) override {
    return origin == TSeekOrigin::soEnd ? size_ : origin == TSeekOrigin::soCurrent ? 0 : offset;
  }
  void SetSize(int64_t) override {}
  // Total bytes handed out, from which the test sees how far the reader went before it gave up.
  int64_t delivered = 0;

 private:
  std::string pattern_;
  int64_t pos_ = 0, size_;
};

TEST_F(TextForm, StreamReadingStopsAtTheLimit) {
  const std::string text = "object R: TTxRoot\r\n  Count = 7\r\nend\r\n";
  const int64_t size = static_cast<int64_t>(text.size());
  struct Case {
    const char* what;
    // A factory rather than a stream, so each row opens its own, positioned at the start.
    std::function<Owned<TStream>()> stream;
    int64_t limit;
    bool reads;
  };
  auto memory = [&] {
    auto s = MakeOwned<TMemoryStream>();
    s->WriteBuffer(text.data(), size);
    s->SetPosition(0);
    // Passes ownership from the memory stream's holder to one of the base type, which all rows
    // share.
    return Owned<TStream>(s.release());
  };
  const Case cases[] = {
      {"text of exactly the limit", memory, size, true},
      {"text one byte over", memory, size - 1, false},
      {"stream without end that reports no size", [] { return Owned<TStream>(New<TEndlessStream>("0", 0)); },
       1 << 20, false},
      {"stream that reports a huge size", [] { return Owned<TStream>(New<TEndlessStream>("0", INT64_MAX)); },
       kMaxComponentTextBytes, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto root = MakeOwned<TTxRoot>(nullptr);
    TextFormOptions o;
    o.MaxStreamBytes = c.limit;
    Owned<TStream> stream = c.stream();
    if (c.reads) {
      ReadComponentText(*stream, root.get(), o);
      EXPECT_EQ(root->Count(), 7);
    } else {
      EXPECT_THROW(ReadComponentText(*stream, root.get(), o), EReadError);
      // The text was refused before anything was stored in the component.
      EXPECT_EQ(root->Count(), 0);
      if (auto* endless = dynamic_cast<TEndlessStream*>(stream.get())) {
        // One byte past the limit is allowed, as that is what it takes to tell a text of exactly
        // the limit from a longer one. The check applies to the endless streams alone; for a
        // memory stream the cast gives null.
        EXPECT_LE(endless->delivered, c.limit + 1);
      }
    }
  }
  // The default is 256 times 2 to the 20th, or 268435456 bytes.
  EXPECT_EQ(TextFormOptions().MaxStreamBytes, int64_t{256} << 20);
}

// Following Loop.Next without a check would recurse for ever. The writer has to raise EWriteError
// instead.
TEST_F(TextForm, WriterRefusesASubObjectCycle) {
  auto holder = MakeOwned<TTxCycleHolder>(nullptr);
  EXPECT_THROW(ComponentToText(holder.get()), EWriteError);
}

// ---- Problems: lenient and strict ------------------------------------------------------------------------

TEST_F(TextForm, ContentProblemsAreSkippedWhenLenientAndRaiseWhenStrict) {
  // Each row puts one fault into a text that is otherwise valid, and the text is read once in each
  // mode.
  struct Case {
    const char* line;  // one line between "Count = 1" and "Caption = 'after'"
    const char* inMessage;
    int atLine = 3;
  };
  const Case cases[] = {
      {"  Unknown = 5", "Property Unknown does not exist"},
      {"  Design.Nothing = 5", "Property Nothing does not exist"},
      {"  Caption.Sub = 5", "Invalid property path"},
      {"  Align = alSideways", "Invalid property value"},
      {"  Align = 1", "Invalid property value"},
      {"  Options = [opA, opZ]", "Invalid property value"},
      {"  Color = 'red'", "Invalid property value"},
      {"  Color = clNoSuchColour", "Invalid property value"},
      {"  Color = 4294967296", "Invalid property value"},
      {"  Enabled = 1", "Invalid property value"},
      {"  Letter = 'ab'", "Invalid property value"},
      {"  Lines.Strings = ('a' 1)", "Invalid property value"},
      {"  Design.Image.Data = 'text'", "Invalid property value"},
      {"  Items = < item Bogus = 1 end >", "Property Bogus does not exist"},
      {"  Buddy = Nobody", "Unresolved reference to Nobody"},
      {"  Buddy = R", "Invalid property value"},  // the root is no TTxChild
      {"  OnPing = NoSuchMethod", "Method NoSuchMethod not found"},
      {"  object X: TTxHidden\r\n  end", "Class TTxHidden not found"},
      {"  object X: TTxDesign\r\n  end", "not a component class"},
      {"  object X: TTxChild\r\n  end\r\n  object X: TTxChild\r\n  end", "already exists", 5},
  };
  for (const Case& c : cases) {
    const std::string text =
        "object R: TTxRoot\r\n  Count = 1\r\n" + std::string(c.line) + "\r\n  Caption = 'after'\r\nend\r\n";
    SCOPED_TRACE(c.line);

    auto lenient = MakeOwned<TTxRoot>(nullptr);
    std::vector<String> skipped;
    TextFormOptions o;
    // In lenient mode this callback is the only sign that something was skipped.
    o.OnError = [&](const String& m) { skipped.push_back(m); };
    EXPECT_NO_THROW(ReadComponentText(text, lenient.get(), o));
    // Count stands before the fault and Caption after it. Both must arrive, which shows that the
    // reader resumes right after the bad part.
    EXPECT_EQ(lenient->Count(), 1);
    EXPECT_EQ(lenient->Caption(), u"after");
    // One fault gives one message, even where a whole block or list is dropped. The assertion also
    // guards the use of skipped[0] below.
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_NE(StringToUtf8(skipped[0]).find(c.inMessage), std::string::npos) << StringToUtf8(skipped[0]);
    const std::string at = "at line " + std::to_string(c.atLine) + ":";
    EXPECT_NE(StringToUtf8(skipped[0]).find(at), std::string::npos) << StringToUtf8(skipped[0]);

    auto strict = MakeOwned<TTxRoot>(nullptr);
    try {
      ReadComponentText(text, strict.get(), Strict());
      ADD_FAILURE() << "no EReadError";
    } catch (const EReadError& e) {
      EXPECT_NE(std::string(e.what()).find(c.inMessage), std::string::npos) << e.what();
    }
    // The exception interrupts the read half way, yet the component must not be left marked as
    // loading.
    EXPECT_FALSE(strict->IsLoading());
  }
}

// Leaving out a child of an unknown class leaves out its nested blocks too. Inner has a registered
// class but must not end up on the root, and Good, which follows, is still built.
TEST_F(TextForm, SkippedChildBlockLeavesNothingBehind) {
  auto root = MakeOwned<TTxRoot>(nullptr);
  ReadComponentText(Lines({"object R: TTxRoot", "  object Bad: TTxHidden", "    object Inner: TTxChild",
                           "    end", "  end", "  object Good: TTxChild", "  end", "end"}),
                    root.get());
  ASSERT_EQ(root->ComponentCount(), 1);
  EXPECT_EQ(root->Components(0)->Name(), u"Good");
}

TEST_F(TextForm, MalformedTextRaisesInBothModesAndChangesNothing) {
  // Both texts open 80 levels and close none. The expected message is about depth, so the reader
  // must stop on the way down and not at the missing end.
  std::string deepObjects, deepLists = "object R: TTxRoot\r\n  Lines.Strings = ";
  for (int i = 0; i < 80; ++i) deepObjects += "object X" + std::to_string(i) + ": TTxChild\r\n";
  for (int i = 0; i < 80; ++i) deepLists += "(";
  struct Case {
    std::string text;
    const char* inMessage;
  };
  // Structural faults, each with part of the message it must give. The row with the embedded NUL
  // states its length of 38, since the literal would otherwise end at the NUL and lose the rest of
  // the text.
  const Case cases[] = {
      {"", "'object' expected"},
      {"   \r\n", "'object' expected"},
      {"objects R: TTxRoot\r\nend\r\n", "'object' expected"},
      {"object =\r\nend\r\n", "Identifier expected"},
      {"object R: =\r\nend\r\n", "Class name expected"},
      {"object R: TTxRoot\r\n  Count = 1\r\n", "'end' expected but end of text found"},
      {"object R: TTxRoot\r\n  Count 1\r\nend\r\n", "'=' expected"},
      {"object R: TTxRoot\r\n  Count = =\r\nend\r\n", "Property value expected"},
      {"object R: TTxRoot\r\n  Count =\r\nend\r\n",
       "'end' expected but end of text found"},  // "end" is the value
      {"object R: TTxRoot\r\n  Caption = 'open\r\n  'x'\r\nend\r\n", "Unterminated string at line 2"},
      {"object R: TTxRoot\r\n  Caption = 'a' +\r\nend\r\n", "String expected"},
      {"object R: TTxRoot\r\n  Caption = #\r\nend\r\n", "Invalid character code"},
      {"object R: TTxRoot\r\n  Caption = #65536\r\nend\r\n", "Invalid character code"},
      {"object R: TTxRoot\r\n  Count = @\r\nend\r\n", "Invalid character"},
      {"object R: TTxRoot\r\n  Count = 12ab\r\nend\r\n", "Invalid number"},
      {"object R: TTxRoot\r\n  Count = 1.5.2\r\nend\r\n", "Invalid number"},
      {"object R: TTxRoot\r\n  Count = 1e\r\nend\r\n", "Invalid number"},
      {"object R: TTxRoot\r\n  Count = 99999999999999999999\r\nend\r\n", "Integer out of range"},
      {"object R: TTxRoot\r\n  Count = $1234567890ABCDEF0\r\nend\r\n", "Integer out of range"},
      {"object R: TTxRoot\r\n  Options = [opA opB]\r\nend\r\n", "',' or ']' expected"},
      {"object R: TTxRoot\r\n  Options = [opA,]\r\nend\r\n", "Identifier expected"},
      {"object R: TTxRoot\r\n  Lines.Strings = ('a'\r\nend\r\n", "')' expected"},
      {"object R: TTxRoot\r\n  Items = < Title = 'x' end >\r\nend\r\n", "'item' expected"},
      {"object R: TTxRoot\r\n  Items = < item Title = 'x' >\r\nend\r\n", "'end' expected"},
      {"object R: TTxRoot\r\n  Design.Image.Data = {0A0\r\n}\r\nend\r\n", "Odd number"},
      {"object R: TTxRoot\r\n  Design.Image.Data = {0G}\r\nend\r\n", "Invalid binary value"},
      {"object R: TTxRoot\r\n  Design.Image.Data = {0A0B\r\n  0C", "'}' expected"},
      {"object R: TTxRoot\r\n  Design.Image.Data = {0A0B\r\nend\r\n", "Invalid binary value at line 3"},
      {"object R: TTxRoot\r\n  Count = -abc\r\nend\r\n", "Number expected"},
      {"object R: TTxRoot\r\n  Count = 1\r\n  object Kid: TTxChild\r\nend\r\n", "'end' expected"},
      {std::string("object R: TTxRoot\r\n  Count = 1\0\r\nend\r\n", 38), "Invalid character #0"},
      {deepObjects, "nested too deeply"},
      {deepLists, "nested too deeply"},
  };
  for (const Case& c : cases) {
    // Cut to 80 characters because the deeply nested texts are long.
    SCOPED_TRACE(c.text.substr(0, 80));
    for (bool strict : {false, true}) {
      auto root = MakeOwned<TTxRoot>(nullptr);
      root->SetName(u"Mine");
      // Several rows hold a valid "Count = 1" ahead of the fault. That 42 survives shows that the
      // structure is checked to the end before any value is stored.
      root->SetCount(42);
      TextFormOptions o;
      o.Strict = strict;
      try {
        ReadComponentText(c.text, root.get(), o);
        // Records the failure without leaving the test, so the checks below and the remaining rows
        // still run.
        ADD_FAILURE() << "no EReadError";
      } catch (const EReadError& e) {
        EXPECT_NE(std::string(e.what()).find(c.inMessage), std::string::npos) << e.what();
      }
      EXPECT_EQ(root->Count(), 42);
      // A child block before the fault, such as Kid, must not have been created either.
      EXPECT_EQ(root->ComponentCount(), 0);
      EXPECT_EQ(root->Name(), u"Mine");
    }
  }
}

}  // namespace
}  // namespace rtl
