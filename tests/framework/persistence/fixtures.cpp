/*
 * Publishes the properties of the persistence test classes to the runtime type system and provides
 * two checks that a save or a load fails by several routes. The RTL_DEFINE_CLASS blocks tie
 * property names to getters and setters, which is how a document reaches the values. Constructors
 * create the sub-objects that the object properties return, and the matching destructors free
 * them. The two checks share the global error code with the filers, so they clear it before the
 * call they read it from and again at the end.
 */
#include "tests/framework/persistence/fixtures.h"

#include <gtest/gtest.h>

#include "framework/core/errors.h"
#include "framework/persistence/xmlfiler.h"

namespace vl::test {

// A name's position is its ordinal, so the list has to follow the order of TTestMode: tmAlpha 0,
// tmBeta 1, tmGamma 2.
const rtl::EnumTypeInfo kTestModeType{u"TTestMode", {u"tmAlpha", u"tmBeta", u"tmGamma"}};
const rtl::SetTypeInfo kTestModesType{u"TTestModes", &kTestModeType};
const rtl::EnumTypeInfo kTestClockModeType{u"TTestClockMode", {u"clkText", u"clkDigital", u"clkAnalog"}};

RTL_DEFINE_CLASS(TTestSub) {
  // The last argument is the default, a value that is left out of the document. It must equal the
  // field's initial value, otherwise a fresh object loaded without the property would differ from
  // the one saved.
  b.Integer(u"Value", &TTestSub::Value, &TTestSub::SetValue, 0);
  b.Text(u"Caption", &TTestSub::Caption, &TTestSub::SetCaption);
}

RTL_DEFINE_CLASS(TTestItem) {
  b.Integer(u"X", &TTestItem::X, &TTestItem::SetX, 0);
  b.Integer(u"Y", &TTestItem::Y, &TTestItem::SetY, 0);
}

RTL_DEFINE_CLASS(TTestElement) { b.Integer(u"Code", &TTestElement::Code, &TTestElement::SetCode, 0); }
// Adds its own property only; Code comes from the base class TTestElement.
RTL_DEFINE_CLASS(TTestElementPlus) {
  b.Text(u"Extra", &TTestElementPlus::Extra, &TTestElementPlus::SetExtra);
}
RTL_DEFINE_CLASS(TTestStranger) { b.Integer(u"Code", &TTestStranger::Code, &TTestStranger::SetCode, 0); }

RTL_DEFINE_CLASS(TTestLoop) { b.Object(u"Self", &TTestLoop::Self, nullptr); }

RTL_DEFINE_CLASS(TTestAll) {
  b.Integer(u"Count", &TTestAll::Count, &TTestAll::SetCount, 0);
  b.Integer(u"Colour", &TTestAll::Colour, &TTestAll::SetColour, 0);
  b.Enum(u"Mode", &TTestAll::Mode, &TTestAll::SetMode, kTestModeType, tmAlpha);
  b.Boolean(u"Flag", &TTestAll::Flag, &TTestAll::SetFlag);  // no default: always written
  b.Boolean(u"Enabled", &TTestAll::Enabled, &TTestAll::SetEnabled, true);
  b.Set(u"Modes", &TTestAll::Modes, &TTestAll::SetModes, kTestModesType, 0);
  b.Float(u"Ratio", &TTestAll::Ratio, &TTestAll::SetRatio);
  b.Float(u"When", &TTestAll::When, &TTestAll::SetWhen, rtl::FloatType::DateTime);
  b.Int64(u"Big", &TTestAll::Big, &TTestAll::SetBig);
  b.Text(u"Title", &TTestAll::Title, &TTestAll::SetTitle);
  b.Char(u"Letter", &TTestAll::Letter, &TTestAll::SetLetter, 0);
  b.Integer(u"Hidden", &TTestAll::Hidden, &TTestAll::SetHidden, 0).Stored = false;
  // A null setter means the object can be filled in place but not replaced, which keeps ownership
  // with TTestAll.
  b.Object(u"Lines", &TTestAll::Lines, nullptr);
  b.Object(u"Blob", &TTestAll::Blob, nullptr);
  b.Object(u"Sub", &TTestAll::Sub, nullptr);
  // The getter returns null, which covers an object property with nothing behind it.
  b.Object(u"NilSub", &TTestAll::NilSub, nullptr);
  b.Interface(u"Peer", &TTestAll::Peer);
  b.Object(u"Items", &TTestAll::Items, nullptr);
  b.Object(u"Elements", &TTestAll::Elements, nullptr);
  b.Event(u"OnChange", &TTestAll::OnChange, &TTestAll::SetOnChange);
}

TTestAll::TTestAll(rtl::TComponent* owner)
    : TXComponent(owner),
      lines_(rtl::New<rtl::TStringList>()),
      blob_(rtl::New<rtl::TMemoryStream>()),
      sub_(rtl::New<TTestSub>()),
      peer_(rtl::New<TTestSub>()),
      items_(rtl::New<TXCollection<TTestItem>>(this)),
      elements_(rtl::New<TTestElementList>()) {}

TTestAll::~TTestAll() {
  rtl::Free(lines_);
  rtl::Free(blob_);
  rtl::Free(sub_);
  rtl::Free(peer_);
  rtl::Free(items_);
  rtl::Free(elements_);
}

void TTestAll::DefineProperties(rtl::TFiler& filer) {
  // The returned lambda captures the member vector itself, not the parameter it was passed
  // through, so it stays valid after this helper returns, as long as the object lives.
  auto reader = [](std::vector<uint8_t>& into) {
    return [&into](rtl::TStream& s) {
      // Takes what is left after the current position: size 10 at position 4 gives 6 bytes.
      into.resize(static_cast<size_t>(s.Size() - s.Position()));
      s.ReadBuffer(into.data(), static_cast<int64_t>(into.size()));
    };
  };
  auto writer = [](const std::vector<uint8_t>& from) {
    return [&from](rtl::TStream& s) { s.WriteBuffer(from.data(), static_cast<int64_t>(from.size())); };
  };
  filer.DefineBinaryProperty(u"Data", reader(Data), writer(Data), !Data.empty());
  filer.DefineBinaryProperty(u"Extra", reader(Extra), writer(Extra), ForceExtra || !Extra.empty());
}

RTL_DEFINE_CLASS(TTestPoint) {
  b.Integer(u"X", &TTestPoint::X, &TTestPoint::SetX, 0);
  b.Integer(u"Y", &TTestPoint::Y, &TTestPoint::SetY, 0);
}

RTL_DEFINE_CLASS(TTestClockStyle) {
  b.Enum(u"ClockMode", &TTestClockStyle::ClockMode, &TTestClockStyle::SetClockMode, kTestClockModeType,
         clkText);
  b.Integer(u"Width", &TTestClockStyle::Width, &TTestClockStyle::SetWidth, 0);
  b.Object(u"Points", &TTestClockStyle::Points, nullptr);
}

TTestClockStyle::TTestClockStyle() : points_(rtl::New<TXCollection<TTestPoint>>(this)) {}
TTestClockStyle::~TTestClockStyle() { rtl::Free(points_); }

RTL_DEFINE_CLASS(TTestClockPack) { b.Object(u"ClockStyle", &TTestClockPack::ClockStyle, nullptr); }

TTestClockPack::TTestClockPack(rtl::TComponent* owner)
    : TXComponent(owner), style_(rtl::New<TTestClockStyle>()) {}
TTestClockPack::~TTestClockPack() { rtl::Free(style_); }

void RegisterPersistenceTestClasses() {
  rtl::RegisterClasses({&TTestSub::StaticClass(), &TTestItem::StaticClass(), &TTestElement::StaticClass(),
                        &TTestElementPlus::StaticClass(), &TTestStranger::StaticClass(),
                        &TTestAll::StaticClass(), &TTestPoint::StaticClass(), &TTestClockStyle::StaticClass(),
                        &TTestClockPack::StaticClass()});
}

void ExpectEverySaveFails(rtl::TObject* obj) {
  // One stream serves the four attempts, so the size check at the end shows that none of them left
  // a byte behind.
  rtl::TMemoryStream s;
  EXPECT_THROW(SaveObjectToXMLStream(obj, s), rtl::EWriteError);
  EXPECT_THROW(SavePublishedToXMLStream(obj, s), rtl::EWriteError);
  EXPECT_THROW(xCompactXMLObjectFiler().SaveToStream(obj, s), rtl::EWriteError);
  auto filer = rtl::MakeOwned<TXMLFiler>();
  filer->Init(obj);
  ClearError();
  EXPECT_FALSE(filer->SaveToStream(s));
  EXPECT_EQ(GetErrorCode(), errWrite);
  EXPECT_EQ(s.Size(), 0);
  ClearError();
}

void ExpectEveryLoadFails(const std::function<rtl::Owned<rtl::TObject>()>& make, const std::string& bytes) {
  rtl::TMemoryStream s;
  s.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  // make() supplies a fresh object per attempt, so a partly loaded one cannot influence the next;
  // the temporary lives until the call has ended.
  EXPECT_THROW(LoadObjectFromXMLStream(make().get(), s), rtl::Exception);
  EXPECT_THROW(LoadPublishedFromXMLText(make().get(), bytes), rtl::Exception);
  EXPECT_THROW(xCompactXMLObjectFiler().LoadFromStream(make().get(), s), rtl::Exception);
  // Declared before the filer and hence destroyed after it, because Init receives only a plain
  // pointer.
  auto obj = make();
  auto filer = rtl::MakeOwned<TXMLFiler>();
  filer->Init(obj.get());
  ClearError();
  EXPECT_FALSE(filer->LoadFromStream(s));
  EXPECT_EQ(GetErrorCode(), errRead);
  ClearError();
  EXPECT_ANY_THROW(filer->LoadFromStream(s, nullptr, true));
  ClearError();
}

}  // namespace vl::test
