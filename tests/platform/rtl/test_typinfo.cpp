/*
 * Tests run-time type information: property tables, text forms of enums and sets, the class
 * registry, and interface lookup through class tables. Fixture classes fill their tables in
 * RTL_DEFINE_CLASS; the tests then look entries up by name, read or write through them, and
 * compare the results with the ordinary accessors. The registry is shared between tests, so the
 * registry tests register the probe classes they need themselves and remove TProbeDerived again
 * when they finish.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/objects.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/typinfo.h"

namespace rtl {
namespace {

// Ordinals follow the list order: shRed is 0, shGreen 1, shBlue 2. The expected set values below
// depend on this order too.
const EnumTypeInfo kShadeType{u"TShade", {u"shRed", u"shGreen", u"shBlue"}};
// Bit n stands for the member with ordinal n, so 5 (binary 101) means shRed and shBlue.
const SetTypeInfo kShadesType{u"TShades", &kShadeType};

// Base of the property-table fixtures: one property of each common kind, with and without defaults.
class TProbeBase : public TPersistent {
  RTL_CLASS(TProbeBase, TPersistent)
 public:
  TProbeBase() = default;

  int32_t Width() const { return width_; }
  void SetWidth(int32_t v) { width_ = v; }
  bool Visible() const { return visible_; }
  void SetVisible(bool v) { visible_ = v; }
  int Shade() const { return shade_; }
  void SetShade(int v) { shade_ = v; }
  uint32_t Shades() const { return shades_; }
  void SetShades(uint32_t v) { shades_ = v; }
  String Caption() const { return caption_; }
  void SetCaption(const String& v) { caption_ = v; }
  int32_t Secret() const { return secret_; }
  void SetSecret(int32_t v) { secret_ = v; }
  int32_t Extra() const { return extra_; }
  void SetExtra(int32_t v) { extra_ = v; }
  // Read by the StoredFn of Extra, so whether that property is stored can change per object at run
  // time.
  bool storeExtra = false;

 private:
  // These initial values must agree with the defaults declared in the table (10, true, 1 for
  // Shades), or a fresh object would no longer count as holding its defaults.
  int32_t width_ = 10;
  bool visible_ = true;
  int shade_ = 0;
  uint32_t shades_ = 1;
  String caption_;
  int32_t secret_ = 0;
  int32_t extra_ = 0;
};

RTL_DEFINE_CLASS(TProbeBase) {
  // The order of these calls becomes the order of the property table, which the first test
  // compares name by name.
  b.Integer(u"Width", &TProbeBase::Width, &TProbeBase::SetWidth, 10);
  b.Boolean(u"Visible", &TProbeBase::Visible, &TProbeBase::SetVisible, true);
  b.Enum(u"Shade", &TProbeBase::Shade, &TProbeBase::SetShade, kShadeType);  // no default: always stored
  b.Set(u"Shades", &TProbeBase::Shades, &TProbeBase::SetShades, kShadesType, 1);
  b.Text(u"Caption", &TProbeBase::Caption, &TProbeBase::SetCaption);
  // The call returns a reference to the new entry, so its flags can be set in place. Here storing
  // is switched off for every object.
  b.Integer(u"Secret", &TProbeBase::Secret, &TProbeBase::SetSecret).Stored = false;
  // The callback receives a plain TObject; the cast holds because this entry is only used with
  // TProbeBase and its descendants.
  b.Integer(u"Extra", &TProbeBase::Extra, &TProbeBase::SetExtra, 0).StoredFn = [](const TObject* o) {
    return static_cast<const TProbeBase*>(o)->storeExtra;
  };
}

// Adds a property and redeclares Width with another default.
class TProbeDerived : public TProbeBase {
  RTL_CLASS(TProbeDerived, TProbeBase)
 public:
  // The base initialises Width to 10. Setting 20 here matches the default redeclared in this
  // class's table; without it a fresh object would differ from its own default.
  TProbeDerived() { SetWidth(20); }
  int32_t Height() const { return height_; }
  void SetHeight(int32_t v) { height_ = v; }

 private:
  int32_t height_ = 5;
};

RTL_DEFINE_CLASS(TProbeDerived) {
  b.Integer(u"Height", &TProbeDerived::Height, &TProbeDerived::SetHeight, 5);
  // Declared after Height, yet it takes over the inherited slot: Width stays at index 0 and Height
  // lands at index 7, behind the seven base properties.
  b.Integer(u"Width", &TProbeDerived::Width, &TProbeDerived::SetWidth, 20);
}

std::vector<String> PropNames(const ClassInfo& c) {
  std::vector<String> r;
  for (const PropInfo* p : c.Properties()) r.push_back(p->Name);
  return r;
}

TEST(PropertyTable, KeepsDeclarationOrderAndRedeclaredPropertiesKeepTheirPosition) {
  const std::vector<String> base{u"Width", u"Visible", u"Shade", u"Shades", u"Caption", u"Secret", u"Extra"};
  EXPECT_EQ(PropNames(TProbeBase::StaticClass()), base);
  std::vector<String> derived = base;
  derived.push_back(u"Height");
  EXPECT_EQ(PropNames(TProbeDerived::StaticClass()), derived);

  // The two spellings differ in case on purpose, as property lookup ignores case. Each class must
  // return its own entry.
  const PropInfo* baseWidth = TProbeBase::StaticClass().FindProperty(u"WIDTH");
  const PropInfo* derivedWidth = TProbeDerived::StaticClass().FindProperty(u"width");
  ASSERT_TRUE(baseWidth && derivedWidth);
  EXPECT_NE(baseWidth, derivedWidth);
  EXPECT_EQ(derivedWidth->Index, 0);
  EXPECT_EQ(TProbeDerived::StaticClass().Properties()[0], derivedWidth);
  EXPECT_EQ(baseWidth->Default, 10);  // the ancestor's table is untouched
  EXPECT_EQ(derivedWidth->Default, 20);
  // Index has to equal the position in the list, also after one entry was replaced and another
  // appended.
  for (size_t i = 0; i < TProbeDerived::StaticClass().Properties().size(); ++i)
    EXPECT_EQ(TProbeDerived::StaticClass().Properties()[i]->Index, static_cast<int>(i));
  EXPECT_EQ(TProbeBase::StaticClass().FindProperty(u"Height"), nullptr);
  EXPECT_TRUE(TProbeDerived::StaticClass().InheritsFrom(&TPersistent::StaticClass()));
  EXPECT_FALSE(TProbeBase::StaticClass().InheritsFrom(&TProbeDerived::StaticClass()));
}

TEST(PropertyTable, DefaultsAndStoredFlags) {
  Owned<TProbeDerived> obj = MakeOwned<TProbeDerived>();
  // Looks the property up through the object's class, so Width here is the redeclared entry with
  // default 20, not the one with 10.
  auto prop = [&](const char16_t* name) -> const PropInfo& {
    const PropInfo* p = GetPropInfo(obj.get(), name);
    EXPECT_NE(p, nullptr) << StringToUtf8(name);
    return *p;
  };
  // Fresh object: every property with a default holds it; one without a default is always written.
  EXPECT_TRUE(IsDefaultValue(obj.get(), prop(u"Width")));
  EXPECT_TRUE(IsDefaultValue(obj.get(), prop(u"Height")));
  EXPECT_TRUE(IsDefaultValue(obj.get(), prop(u"Visible")));
  EXPECT_TRUE(IsDefaultValue(obj.get(), prop(u"Shades")));
  // Caption declares no default, but an untouched text still counts as default, unlike the enum
  // Shade on the next line.
  EXPECT_TRUE(IsDefaultValue(obj.get(), prop(u"Caption")));
  EXPECT_FALSE(IsDefaultValue(obj.get(), prop(u"Shade")));

  SetOrdProp(obj.get(), prop(u"Width"), 10);  // the ancestor's default is not this class's
  EXPECT_EQ(obj->Width(), 10);
  EXPECT_FALSE(IsDefaultValue(obj.get(), prop(u"Width")));
  // Booleans are written through the ordinal setter too, with 0 meaning false.
  SetOrdProp(obj.get(), prop(u"Visible"), 0);
  EXPECT_FALSE(obj->Visible());
  EXPECT_FALSE(IsDefaultValue(obj.get(), prop(u"Visible")));
  SetStrProp(obj.get(), prop(u"Caption"), u"Hi");
  EXPECT_EQ(GetStrProp(obj.get(), prop(u"Caption")), u"Hi");
  EXPECT_FALSE(IsDefaultValue(obj.get(), prop(u"Caption")));

  EXPECT_TRUE(prop(u"Width").IsStored(obj.get()));
  EXPECT_FALSE(prop(u"Secret").IsStored(obj.get()));
  EXPECT_FALSE(prop(u"Extra").IsStored(obj.get()));
  obj->storeExtra = true;
  // Extra still holds its default of 0 here, which shows that IsStored does not depend on the
  // comparison made by IsDefaultValue.
  EXPECT_TRUE(prop(u"Extra").IsStored(obj.get()));
}

TEST(PropertyTable, EnumerationByName) {
  Owned<TProbeBase> obj = MakeOwned<TProbeBase>();
  const PropInfo& p = *GetPropInfo(obj.get(), u"Shade");
  EXPECT_EQ(GetEnumProp(obj.get(), p), u"shRed");
  EXPECT_TRUE(SetEnumProp(obj.get(), p, u"SHBLUE"));
  EXPECT_EQ(obj->Shade(), 2);
  EXPECT_EQ(GetEnumProp(obj.get(), p), u"shBlue");
  // An unknown name is reported by the return value and leaves the property alone, so Shade
  // remains 2.
  EXPECT_FALSE(SetEnumProp(obj.get(), p, u"shPurple"));
  EXPECT_EQ(obj->Shade(), 2);
  // Valid ordinals run from 0 to 2; 3 and -1 lie just outside on either side.
  EXPECT_EQ(kShadeType.NameOf(3), u"");
  EXPECT_EQ(kShadeType.NameOf(-1), u"");
}

TEST(SetText, ToAndFromText) {
  struct Case {
    uint32_t value;
    String text;
  };
  const Case cases[] = {{0, u"[]"}, {1, u"[shRed]"}, {5, u"[shRed,shBlue]"}, {7, u"[shRed,shGreen,shBlue]"}};
  for (const Case& c : cases) {
    EXPECT_EQ(SetToString(kShadesType, c.value), c.text);
    // Starts as false so that the check proves StringToSet wrote true.
    bool known = false;
    EXPECT_EQ(StringToSet(kShadesType, c.text, &known), c.value) << StringToUtf8(c.text);
    EXPECT_TRUE(known);
  }
  // The last argument leaves out the brackets. 6 is binary 110, hence shGreen and shBlue.
  EXPECT_EQ(SetToString(kShadesType, 6, false), u"shGreen,shBlue");
  EXPECT_EQ(SetToString(kShadesType, 0x100 | 2), u"[shGreen]");  // bits without a member are not written

  bool known = true;
  // Spaces and case are ignored, and an unknown name is skipped without ending the parse: shGreen
  // gives 2, shBlue gives 4, together 6, while known turns false.
  EXPECT_EQ(StringToSet(kShadesType, u" [ SHGREEN , shPink,shBlue ] ", &known), 6u);
  EXPECT_FALSE(known);
  // Brackets are optional on input, and known is set back to true from the previous call.
  EXPECT_EQ(StringToSet(kShadesType, u"shRed", &known), 1u);
  EXPECT_TRUE(known);
}

// ---- Class registry
// ----------------------------------------------------------------------------------------

class TProbeAbstract : public TPersistent {
  RTL_CLASS(TProbeAbstract, TPersistent)
 public:
  // The pure virtual method makes the class impossible to instantiate, which the creation test
  // relies on.
  virtual void Must() = 0;
};
RTL_DEFINE_CLASS(TProbeAbstract) {}

TEST(ClassRegistry, RegisterFindAndCaseInsensitiveLookup) {
  RegisterClass(&TProbeBase::StaticClass());
  EXPECT_EQ(GetClass(u"TProbeBase"), &TProbeBase::StaticClass());
  EXPECT_EQ(GetClass(u"tprobebase"), &TProbeBase::StaticClass());
  EXPECT_EQ(FindClass(u"TPROBEBASE"), &TProbeBase::StaticClass());
  EXPECT_EQ(GetClass(u"TNoSuchClass"), nullptr);
  try {
    FindClass(u"TNoSuchClass");
    FAIL() << "FindClass returned";
  } catch (const EClassNotFound& e) {
    EXPECT_EQ(e.Message(), u"Class TNoSuchClass not found");
  }
  // EClassNotFound is a filer error, so readers catch it with the others.
  EXPECT_THROW(FindClass(u"TNoSuchClass"), EFilerError);

  RegisterClassAs(&TProbeDerived::StaticClass(), u"Probes.TProbeDerived");
  EXPECT_EQ(GetClass(u"probes.tprobederived"), &TProbeDerived::StaticClass());
  EXPECT_EQ(GetClass(u"TProbeDerived"), nullptr);  // only the alias was registered
  // Removal goes by class, not by name, so it also finds a class known only under an alias.
  UnRegisterClass(&TProbeDerived::StaticClass());
  EXPECT_EQ(GetClass(u"Probes.TProbeDerived"), nullptr);
}

TEST(ClassRegistry, CreatesByNameForEachFamily) {
  // TProbeBase may already be registered by another test; registering the same class again must be
  // accepted.
  RegisterClasses({&TProbeBase::StaticClass(), &TProbeAbstract::StaticClass()});

  // The caller owns the created object and releases it with Free. The dynamic_cast check comes
  // first so that the static_cast after it is valid.
  TObject* persistent = CreateInstance(FindClass(u"TProbeBase"));
  ASSERT_NE(dynamic_cast<TProbeBase*>(persistent), nullptr);
  EXPECT_EQ(static_cast<TProbeBase*>(persistent)->Width(), 10);
  Free(persistent);

  // This and the other library classes below are not registered by the test; their names must
  // already be in the registry.
  TObject* plain = CreateInstance(FindClass(u"TObjectList"));
  EXPECT_NE(dynamic_cast<TObjectList*>(plain), nullptr);
  Free(plain);

  TObject* item = CreateInstance(FindClass(u"TCollectionItem"));
  ASSERT_NE(dynamic_cast<TCollectionItem*>(item), nullptr);
  EXPECT_EQ(static_cast<TCollectionItem*>(item)->Collection(), nullptr);
  // An item created by name belongs to no collection, so it has no position and reports -1.
  EXPECT_EQ(static_cast<TCollectionItem*>(item)->Index(), -1);
  Free(item);

  TObject* component = CreateInstance(FindClass(u"TComponent"));
  ASSERT_NE(dynamic_cast<TComponent*>(component), nullptr);
  EXPECT_EQ(static_cast<TComponent*>(component)->Owner(), nullptr);
  Free(component);

  TObject* stream = CreateInstance(FindClass(u"TMemoryStream"));
  EXPECT_NE(dynamic_cast<TMemoryStream*>(stream), nullptr);
  Free(stream);

  EXPECT_TRUE(TProbeAbstract::StaticClass().IsAbstract());
  // An abstract class can be registered and found, but creating it yields null rather than an
  // exception.
  EXPECT_EQ(CreateInstance(FindClass(u"TProbeAbstract")), nullptr);
  // A base with nothing abstract is made like any other class.
  TObject* base = CreateInstance(&TPersistent::StaticClass());
  EXPECT_EQ(base->ClassType().Name(), u"TPersistent");
  Free(base);
  EXPECT_EQ(CreateInstance(nullptr), nullptr);
}

TEST(ClassRegistry, ReadersOnOtherThreadsWhileOneRegisters) {
  RegisterClass(&TProbeBase::StaticClass());
  std::atomic<bool> stop{false};
  std::atomic<int> misses{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t)
    readers.emplace_back([&] {
      while (!stop.load()) {
        // Registered before the threads start, so a lookup that fails at any moment counts as a
        // miss.
        if (GetClass(u"TProbeBase") != &TProbeBase::StaticClass()) ++misses;
        TClass alias = GetClass(u"ProbeAlias7");
        // Null is allowed, since the writer may not have reached number 7 yet; once present, the
        // alias must give the right class.
        if (alias && alias != &TProbeDerived::StaticClass()) ++misses;
        std::this_thread::yield();  // readers that never pause would starve the writer of the shared lock
      }
    });
  // Enough new names to make the table grow while the readers look.
  for (int i = 0; i < 500; ++i) RegisterClassAs(&TProbeDerived::StaticClass(), u"ProbeAlias" + IntToStr(i));
  // Must precede the joins, because the readers loop until they see it.
  stop = true;
  for (auto& t : readers) t.join();
  EXPECT_EQ(misses.load(), 0);
  EXPECT_EQ(GetClass(u"probealias499"), &TProbeDerived::StaticClass());
  // One call drops more than the latest alias: ProbeAlias7 is gone although 492 names were added
  // after it.
  UnRegisterClass(&TProbeDerived::StaticClass());
  EXPECT_EQ(GetClass(u"ProbeAlias7"), nullptr);
}

// ---- Interfaces through the class table
// ----------------------------------------------------------------------

struct IProbeA : public virtual IInterface {
  RTL_INTERFACE(IProbeA, "{5B1E0C2A-0D6F-4C1B-9E21-6A7F0B3C9D01}")
  virtual int A() = 0;
};
struct IProbeB : public virtual IInterface {
  RTL_INTERFACE(IProbeB, "{5B1E0C2A-0D6F-4C1B-9E21-6A7F0B3C9D02}")
  virtual int B() = 0;
};
// No class here implements this interface; it serves as the negative case for Supports.
struct IProbeC : public virtual IInterface {
  RTL_INTERFACE(IProbeC, "{5B1E0C2A-0D6F-4C1B-9E21-6A7F0B3C9D03}")
  virtual int C() = 0;
};

// Not counted and without an IInterface of its own: only the class table answers.
class TProbeImpl : public TPersistent, public virtual IProbeA, public virtual IProbeB {
  RTL_CLASS(TProbeImpl, TPersistent)
 public:
  TProbeImpl() = default;
  int A() override { return 1; }
  int B() override { return 2; }
  // Always refuses, so any interface that Supports returns must have come from the class table.
  int32_t QueryInterface(const TGUID&, void** obj) override {
    *obj = nullptr;
    return E_NOINTERFACE;
  }
  // Only counts: reaching zero deletes nothing, so the test can still read refs after the last
  // interface pointer is gone.
  int32_t _AddRef() override { return ++refs; }
  int32_t _Release() override { return --refs; }
  int refs = 0;
};
RTL_DEFINE_CLASS(TProbeImpl) {
  b.Implements<IProbeA>();
  b.Implements<IProbeB>();
}

class TProbeImplChild : public TProbeImpl {
  RTL_CLASS(TProbeImplChild, TProbeImpl)
 public:
  TProbeImplChild() = default;
};
// Left empty on purpose: interface lookup on this class has to reach the entries of its ancestor.
RTL_DEFINE_CLASS(TProbeImplChild) {}

TEST(Interfaces, FoundThroughTheClassTableOfTheClassAndItsDescendants) {
  Owned<TProbeImplChild> obj = MakeOwned<TProbeImplChild>();
  {
    // The inner block ends the life of both pointers, so their references are released before refs
    // is compared with 0.
    IPtr<IProbeA> a = Supports<IProbeA>(obj.get());
    IPtr<IProbeB> b = Supports<IProbeB>(obj.get());
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->A(), 1);
    EXPECT_EQ(b->B(), 2);
    EXPECT_EQ(obj->refs, 2);  // references are balanced even for uncounted objects
  }
  EXPECT_EQ(obj->refs, 0);
  EXPECT_FALSE(Supports<IProbeC>(obj.get()));
  EXPECT_FALSE(Supports<IProbeA>(nullptr));
  // A non-null start value shows that the output pointer is cleared even when there is no object
  // to ask.
  void* p = reinterpret_cast<void*>(1);
  EXPECT_FALSE(SupportsInterface(nullptr, IProbeA::IID, &p));
  EXPECT_EQ(p, nullptr);
  EXPECT_NE(TProbeImplChild::StaticClass().FindInterface(IProbeB::IID), nullptr);
  EXPECT_EQ(TProbeBase::StaticClass().FindInterface(IProbeB::IID), nullptr);
}

}  // namespace
}  // namespace rtl

namespace rtl {
namespace {

// A class whose published object property has the class's own type: its type information is complete
// although the property's class is still being built when the property is declared.
class TSelfLinked : public TPersistent {
  RTL_CLASS(TSelfLinked, TPersistent)
 public:
  TSelfLinked() = default;
  TSelfLinked* Peer() const { return peer_; }
  void SetPeer(TSelfLinked* p) { peer_ = p; }

 private:
  // A plain link without ownership; in the test both objects are released by their own Owned
  // holders.
  TSelfLinked* peer_ = nullptr;
};
RTL_DEFINE_CLASS(TSelfLinked) { b.Object(u"Peer", &TSelfLinked::Peer, &TSelfLinked::SetPeer); }

TEST(TypeInfoSelfReference, PropertyOfOwnClassResolvesLazily) {
  const PropInfo* p = TSelfLinked::StaticClass().FindProperty(u"Peer");
  ASSERT_NE(p, nullptr);
  // The conversion to TClass yields the class itself, by now fully built, though it was not when
  // Peer was declared.
  EXPECT_EQ(static_cast<TClass>(p->PropClass), &TSelfLinked::StaticClass());
  Owned<TSelfLinked> a(New<TSelfLinked>()), b(New<TSelfLinked>());
  SetObjectProp(a.get(), *p, b.get());
  EXPECT_EQ(a->Peer(), b.get());
}

}  // namespace
}  // namespace rtl
