/*
 * Checks how objects are written to streams and made again from them, in a text form and an XML
 * form. Replaceable hooks choose the form for writing and for reading what is not text form. A
 * wrapper stores the object's class name beside its properties, so a reader can create the right
 * class or refuse it. Most tests save a sample or put together a document by hand, read it back,
 * and check both the result and the error code. Hooks and error code outlast a single test, so the
 * fixture resets them after each one.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/core/compress.h"
#include "framework/core/errors.h"
#include "framework/core/streamobjects.h"
#include "framework/persistence/objectfiler.h"
#include "tests/framework/persistence/fixtures.h"

namespace vl::test {
namespace {

using rtl::MakeOwned;
using rtl::Owned;
using rtl::TMemoryStream;

// Registered under no name: documents that name it must not make one.
class TObjFilerHidden : public TXPersistent {
  RTL_CLASS(TObjFilerHidden, TXPersistent)
 public:
  TObjFilerHidden() = default;
};
// Defined with an empty body and, unlike TTestStranger further down, not passed to RegisterClass,
// so a lookup by name has nothing to find.
RTL_DEFINE_CLASS(TObjFilerHidden) {}

std::string Bytes(TMemoryStream& s) {
  return std::string(reinterpret_cast<const char*>(s.Memory()), s.Size());
}

// Replaces the whole content and rewinds, so one stream can serve several documents in a row
// without remains of a longer one.
void Put(TMemoryStream& s, const std::string& bytes) {
  s.Clear();
  s.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  s.SetPosition(0);
}

Owned<TTestClockStyle> SampleStyle() {
  auto style = MakeOwned<TTestClockStyle>();
  style->SetClockMode(clkDigital);
  style->SetWidth(196);
  // Only X is set on the first point, while the second gets both. The stored form can then show
  // that an unset Y is left out.
  style->Points()->Add()->SetX(88);
  TTestPoint* p = style->Points()->Add();
  p->SetX(113);
  p->SetY(2);
  return style;
}

void ExpectSampleStyle(rtl::TObject* obj) {
  auto* style = dynamic_cast<TTestClockStyle*>(obj);
  // A null object also ends here, since a dynamic_cast of null gives null. The ASSERT leaves only
  // this helper, so the calling test runs on after a failure.
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(style->ClockMode(), clkDigital);
  EXPECT_EQ(style->Width(), 196);
  ASSERT_EQ(style->Points()->Count(), 2);
  EXPECT_EQ(style->Points()->GetItem(0)->X(), 88);
  EXPECT_EQ(style->Points()->GetItem(1)->X(), 113);
  EXPECT_EQ(style->Points()->GetItem(1)->Y(), 2);
}

// Each test starts with the hooks in the form it names and leaves them at their defaults.
class ObjectFiler : public ::testing::Test {
 protected:
  void TearDown() override {
    // Tests that install the XML hooks would otherwise pass them on to later tests that count on
    // the text form, such as the text round trip.
    ResetObjectFormHooks();
    ClearError();
  }
};

// ---- Form sniffing
// -----------------------------------------------------------------------------------------

TEST_F(ObjectFiler, StreamToObjectChoosesTheFormByTheFirstByte) {
  InstallXMLObjectFormHooks();
  // A planted code: if the call cleared or replaced it, the check below would not find 7.
  SetError(7);
  auto sub = MakeOwned<TTestSub>();
  TMemoryStream empty;
  EXPECT_EQ(StreamToObject(empty, sub.get()), sub.get());
  EXPECT_EQ(GetErrorCode(), 7);  // an empty stream reports nothing
  ClearError();

  // The text form is recognised even with the XML bridges installed.
  auto pack = MakeOwned<TTestClockPack>(nullptr);
  pack->SetName(u"Mine");
  TMemoryStream s;
  // The dotted name reaches through the pack into its ClockStyle object, so a single line sets a
  // nested property.
  Put(s, "object Other: TTestClockPack\r\n  ClockStyle.Width = 42\r\nend\r\n");
  EXPECT_EQ(StreamToObject(s, pack.get()), pack.get());
  EXPECT_EQ(pack->ClockStyle()->Width(), 42);
  EXPECT_EQ(pack->Name(), u"Mine");  // the root keeps its own name

  // Anything else goes to the XML hook.
  Put(s,
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<objects><o name=\"\"><o name=\"ClockStyle\">"
      "<p name=\"Width\">7</p></o></o></objects>\r\n");
  StreamToObject(s, pack.get());
  EXPECT_EQ(pack->ClockStyle()->Width(), 7);
  // The same reading from a string instead of a stream. The widths 42, 7 and 5 differ so that each
  // step shows its own read and not a value left by the one before.
  EXPECT_EQ(TextToObject("object X: TTestClockPack\r\n  ClockStyle.Width = 5\r\nend\r\n", pack.get()),
            pack.get());
  EXPECT_EQ(pack->ClockStyle()->Width(), 5);

  // With the text-form defaults, an XML document is not readable.
  ResetObjectFormHooks();
  Put(s, "<?xml version=\"1.0\"?><objects/>");
  // With the default hooks the failure comes out as an exception, not as an error code, so direct
  // callers have to be ready for it.
  EXPECT_THROW(StreamToObject(s, pack.get()), rtl::Exception);
}

TEST_F(ObjectFiler, StreamToTextTakesPlainFormsAsTheyStandAndInflatesTheRest) {
  const std::string xml = "<?xml version=\"1.0\"?><objects/>";
  struct Case {
    const char* what;
    std::string bytes;
  } plain[] = {
      {"text form", "object X: TFoo\r\nend\r\n"},
      {"xml", xml},
      {"xml after a byte-order mark", "\xEF\xBB\xBF" + xml},
  };
  for (const Case& c : plain) {
    TMemoryStream s;
    Put(s, c.bytes);
    // The position is moved off the start on purpose: the full text has to come back, so the call
    // may not depend on where the stream stands.
    s.SetPosition(3);
    std::string text;
    EXPECT_TRUE(StreamToText(s, text)) << c.what;
    EXPECT_EQ(text, c.bytes) << c.what;
  }

  TMemoryStream source, packed;
  Put(source, xml);
  ASSERT_TRUE(CopyStreamCompressed(source, packed, true));
  EXPECT_EQ(static_cast<uint8_t>(Bytes(packed)[0]), 0x78);  // a zlib header
  std::string text;
  EXPECT_TRUE(StreamToText(packed, text));
  EXPECT_EQ(text, xml);

  TMemoryStream copy;
  // The source is not rewound between the two copies, yet the second one has to hold the whole
  // document again.
  ASSERT_TRUE(CopyStreamCompressed(source, copy, false));
  EXPECT_EQ(Bytes(copy), xml);

  TMemoryStream junk;
  // Neither of the plain forms and not compressed data either, so the attempt to inflate it fails
  // and is reported as a read error.
  Put(junk, "not a document at all");
  EXPECT_FALSE(StreamToText(junk, text));
  EXPECT_EQ(GetErrorCode(), errRead);
}

TEST_F(ObjectFiler, TextFormValueTakesTheRestOfTheLineTrimmed) {
  const std::string text =
      "object TXObjectComponent\r\n  ObjClassName = 'TTestSub'  \r\n  Obj.Value = 3\r\nend\r\n";
  // The quotes belong to the value and stay, while the two blanks before the line end are dropped.
  // A caller that wants the bare class name has to remove the quotes itself.
  EXPECT_EQ(TextFormValue(text, "ObjClassName"), "'TTestSub'");
  EXPECT_EQ(TextFormValue(text, "Obj.Value"), "3");
  // A missing key gives an empty string, with no separate sign that it was not found.
  EXPECT_EQ(TextFormValue(text, "Missing"), "");
  EXPECT_EQ(TextFormValue("  Last = end", "Last"), "end");  // no line end after it
}

// ---- The wrapper
// -------------------------------------------------------------------------------------------

TEST_F(ObjectFiler, WrappedObjectRoundTripsThroughTheXMLHooks) {
  InstallXMLObjectFormHooks();
  auto style = SampleStyle();
  TMemoryStream s;
  // Saving has to replace what the stream held. The comparison below covers the whole stream, so a
  // leftover "old" would show.
  s.WriteBuffer("old", 3);
  ASSERT_TRUE(SaveWrappedObject(style.get(), s));
  EXPECT_EQ(Bytes(s),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<objects><o name=\"\">"
            "<p name=\"ObjClassName\">TTestClockStyle</p><o name=\"Obj\"><p name=\"ClockMode\">clkDigital</p>"
            "<p name=\"Width\">196</p><o name=\"Points\"><i name=\"\"><p name=\"X\">88</p></i>"
            "<i name=\"\"><p name=\"X\">113</p><p name=\"Y\">2</p></i></o></o></o></objects>\r\n");

  // A successful read has to set the planted 9 back to 0, whereas StreamToObject leaves the code
  // alone for an empty stream.
  SetError(9);
  Owned<rtl::TObject> copy(CreateObjectFromStream(s));
  ExpectSampleStyle(copy.get());
  EXPECT_EQ(GetErrorCode(), 0);

  // Into an existing object of the known class, as the stream filer reads its group objects.
  auto target = MakeOwned<TTestClockStyle>();
  auto wrapper = MakeOwned<TXObjectComponent>();
  wrapper->SetObj(target.get());
  // The target belongs to the test's own handle, so the wrapper must read into it without taking
  // it over; freeing it there would destroy it twice.
  wrapper->SetKeep(true);
  ASSERT_TRUE(wrapper->LoadFromStream(s, &TTestClockStyle::StaticClass()));
  EXPECT_EQ(wrapper->Obj(), target.get());
  ExpectSampleStyle(target.get());
}

TEST_F(ObjectFiler, WrappedObjectRoundTripsThroughTheTextForm) {
  auto style = SampleStyle();
  TMemoryStream s;
  ASSERT_TRUE(SaveWrappedObject(style.get(), s, /*asText=*/true));
  // A reverse search limited to position 0 can match only at the very start, so this is a test for
  // a prefix. The class name has to precede the object's own properties.
  EXPECT_EQ(Bytes(s).rfind("object TXObjectComponent\r\n  ObjClassName = 'TTestClockStyle'\r\n", 0), 0u);
  Owned<rtl::TObject> copy(CreateObjectFromStream(s));
  ExpectSampleStyle(copy.get());

  // The default stream hook is the text form too.
  TMemoryStream t;
  // No XML hooks are installed in this test, so saving without the text flag goes through the
  // default hook and has to give the same bytes.
  ASSERT_TRUE(SaveWrappedObject(style.get(), t));
  EXPECT_EQ(Bytes(t), Bytes(s));
}

TEST_F(ObjectFiler, DocumentsNamingNoAcceptableClassMakeNothing) {
  InstallXMLObjectFormHooks();
  // Registered so that the name can be found. The refusal in the case of another family then comes
  // from the expected class and not from a failed lookup.
  rtl::RegisterClass(&TTestStranger::StaticClass());
  auto doc = [](const std::string& cls) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<objects><o name=\"\"><p name=\"ObjClassName\">" +
           cls + "</p><o name=\"Obj\"><p name=\"Code\">1</p></o></o></objects>\r\n";
  };
  // A null expected class sets no limit on the family. The broken document keeps 90 characters, 83
  // of which come before the class name, so it breaks off inside that name, at "TTestEl".
  struct Case {
    const char* what;
    std::string bytes;
    TClass expected;
  } cases[] = {
      {"unregistered class", doc("TObjFilerHidden"), nullptr},
      {"unknown class", doc("TNoSuchClass"), nullptr},
      {"empty class name", doc(""), nullptr},
      {"no class name", "<?xml version=\"1.0\"?><objects><o name=\"\"/></objects>", nullptr},
      {"class of another family", doc("TTestStranger"), &TTestElement::StaticClass()},
      {"not a persistent", doc("TMemoryStream"), nullptr},
      {"broken document", doc("TTestElement").substr(0, 90), nullptr},
      {"empty stream", "", nullptr},
  };
  for (const Case& c : cases) {
    TMemoryStream s;
    Put(s, c.bytes);
    // Without this, the error code left by the previous case would satisfy the check for the next
    // one.
    ClearError();
    EXPECT_EQ(CreateObjectFromStream(s, nullptr, false, c.expected), nullptr) << c.what;
    EXPECT_EQ(GetErrorCode(), errRead) << c.what;
  }
  // The same document with an acceptable class reads.
  TMemoryStream s;
  // The document names TTestElementPlus while TTestElement is expected: a class derived from the
  // expected one is accepted, not just an exact match.
  Put(s, doc("TTestElementPlus"));
  Owned<rtl::TObject> e(CreateObjectFromStream(s, nullptr, false, &TTestElement::StaticClass()));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(static_cast<TTestElement*>(e.get())->Code(), 1);
  // With the third argument true, the failure that gave null and an error code above is raised as
  // an exception.
  EXPECT_THROW(CreateObjectFromStream(*std::make_unique<TMemoryStream>(), nullptr, true), EXError);
}

TEST_F(ObjectFiler, LoadCollectionItemAddsOnlyWhatReads) {
  InstallXMLObjectFormHooks();
  auto style = SampleStyle();
  TXCollection<TTestPoint>* points = style->Points();
  auto point = MakeOwned<TTestClockStyle>();  // a holder for a lone item
  // The model belongs to the holder's collection, so the holder has to stay alive until the model
  // has been saved.
  TTestPoint* model = point->Points()->Add();
  model->SetX(5);
  model->SetDisplayName(u"five");
  TMemoryStream good;
  ASSERT_TRUE(SaveWrappedObject(model, good));

  ASSERT_TRUE(LoadCollectionItem(points, good));
  // Two points from the sample and the one just read.
  ASSERT_EQ(points->Count(), 3);
  EXPECT_EQ(points->GetItem(2)->X(), 5);

  TMemoryStream broken;
  Put(broken, Bytes(good).substr(0, Bytes(good).size() / 2));
  // A code other than errRead, so the check after the call shows that the failed load set its own.
  SetError(3);
  EXPECT_FALSE(LoadCollectionItem(points, broken));
  EXPECT_EQ(GetErrorCode(), errRead);
  // A failed load may not leave a half-filled item behind, so the count stays at 3 and the
  // existing points keep their values. The same holds below when the failure is raised as an
  // exception.
  ASSERT_EQ(points->Count(), 3);
  EXPECT_EQ(points->GetItem(0)->X(), 88);
  EXPECT_EQ(points->GetItem(2)->X(), 5);
  EXPECT_THROW(LoadCollectionItem(points, broken, true), EXError);
  EXPECT_EQ(points->Count(), 3);
}

TEST_F(ObjectFiler, AssignObjectFromStreamCopiesIntoTheTarget) {
  InstallXMLObjectFormHooks();
  auto source = MakeOwned<TXStreamObject>();
  source->SetFileName(u"song.mid");
  source->SetDataClass(u".mid");
  TMemoryStream s;
  ASSERT_TRUE(SaveWrappedObject(source.get(), s));
  auto dest = MakeOwned<TXStreamObject>();
  EXPECT_TRUE(AssignObjectFromStream(dest.get(), s));
  EXPECT_EQ(dest->FileName(), u"song.mid");
  EXPECT_EQ(dest->DataClass(), u".mid");
  EXPECT_EQ(GetErrorCode(), 0);

  auto list = MakeOwned<rtl::TStringList>();
  // The document itself is readable, as the step above shows. It is the assignment that fails, and
  // it is reported with the same code as a failed read.
  EXPECT_FALSE(AssignObjectFromStream(list.get(), s));  // a string list takes no stream object
  EXPECT_EQ(GetErrorCode(), errRead);
}

TEST_F(ObjectFiler, ADocumentCannotPointTheWrappedObjectElsewhere) {
  // The text form may set Obj itself: to nil, or to the wrapper by the name in its header. The object read
  // into stays the one the wrapper made or was given, and the read fails: no object is lost, and the
  // wrapper is never handed out as the object.
  for (const char* line : {"  Obj = nil", "  Obj = W"}) {
    SCOPED_TRACE(line);
    // The class name and a value come before the redirecting line, so by then there is an object
    // that could be lost.
    const std::string text =
        "object W: TXObjectComponent\r\n  ObjClassName = 'TTestSub'\r\n  Obj.Value = 4\r\n" +
        std::string(line) + "\r\nend\r\n";
    TMemoryStream s;
    Put(s, text);
    ClearError();
    Owned<rtl::TObject> made(CreateObjectFromStream(s));
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(GetErrorCode(), errRead);

    auto target = MakeOwned<TTestSub>();
    auto wrapper = MakeOwned<TXObjectComponent>();
    wrapper->SetObj(target.get());
    wrapper->SetKeep(true);
    EXPECT_FALSE(wrapper->LoadFromStream(s, &TTestSub::StaticClass()));
    // Even after the refused read the wrapper still refers to the target it was given, not to null
    // or to itself.
    EXPECT_EQ(wrapper->Obj(), target.get());
    EXPECT_EQ(GetErrorCode(), errRead);
  }
}

// ---- Strictness
// --------------------------------------------------------------------------------------------

TEST_F(ObjectFiler, TextFormIsLenientUnlessAStrictScopeIsOpen) {
  // The unknown property stands before Value, so reading 4 shows that the lenient reader skipped
  // the line and went on instead of stopping there.
  const std::string text =
      "object TXObjectComponent\r\n  ObjClassName = 'TTestSub'\r\n  Obj.Unknown = 1\r\n  Obj.Value = "
      "4\r\nend\r\n";
  TMemoryStream s;
  Put(s, text);
  Owned<rtl::TObject> lenient(CreateObjectFromStream(s));
  ASSERT_NE(lenient, nullptr);
  EXPECT_EQ(static_cast<TTestSub*>(lenient.get())->Value(), 4);

  {
    // Strictness lasts as long as this object lives, so the inner braces matter: they end it
    // before the last check, which expects the lenient setting again.
    TXStrictTextFormScope strict;
    EXPECT_TRUE(CurrentTextFormOptions().Strict);
    // The very bytes that were read a moment ago are refused now, because of the one unknown
    // property.
    EXPECT_EQ(CreateObjectFromStream(s), nullptr);
    EXPECT_EQ(GetErrorCode(), errRead);
    // The same document without the unknown line, to show that strict reading refuses only what it
    // does not know and not the text form as such.
    Put(s, "object TXObjectComponent\r\n  ObjClassName = 'TTestSub'\r\n  Obj.Value = 4\r\nend\r\n");
    Owned<rtl::TObject> strictOk(CreateObjectFromStream(s));
    EXPECT_NE(strictOk, nullptr);
  }
  EXPECT_FALSE(CurrentTextFormOptions().Strict);
}

}  // namespace
}  // namespace vl::test
