// Small registered classes for the object document tests: one with every property kind, the clock-pack
// shaped tree, and object-list elements.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/core/classes.h"
#include "framework/core/collections.h"
#include "framework/persistence/xmldoc.h"
#include "platform/rtl/streams.h"

namespace vl::test {

enum TTestMode : uint8_t { tmAlpha, tmBeta, tmGamma };
extern const rtl::EnumTypeInfo kTestModeType;
// Set of TTestMode, as a bit mask.
extern const rtl::SetTypeInfo kTestModesType;

class TTestSub : public TXPersistent {
  RTL_CLASS(TTestSub, TXPersistent)
 public:
  TTestSub() = default;
  int32_t Value() const { return value_; }
  void SetValue(int32_t v) { value_ = v; }
  String Caption() const { return caption_; }
  void SetCaption(const String& v) { caption_ = v; }

 private:
  int32_t value_ = 0;
  String caption_;
};

class TTestItem : public TXCollectionItem {
  RTL_CLASS(TTestItem, TXCollectionItem)
 public:
  explicit TTestItem(rtl::TCollection* c) : TXCollectionItem(c) {}
  int32_t X() const { return x_; }
  void SetX(int32_t v) { x_ = v; }
  int32_t Y() const { return y_; }
  void SetY(int32_t v) { y_ = v; }

 private:
  int32_t x_ = 0;
  int32_t y_ = 0;
};

class TTestElement : public TXPersistent {
  RTL_CLASS(TTestElement, TXPersistent)
 public:
  TTestElement() = default;
  int32_t Code() const { return code_; }
  void SetCode(int32_t v) { code_ = v; }

 private:
  int32_t code_ = 0;
};

class TTestElementPlus : public TTestElement {
  RTL_CLASS(TTestElementPlus, TTestElement)
 public:
  TTestElementPlus() = default;
  String Extra() const { return extra_; }
  void SetExtra(const String& v) { extra_ = v; }

 private:
  String extra_;
};

// Registered, but no element of a list of TTestElement.
class TTestStranger : public TXPersistent {
  RTL_CLASS(TTestStranger, TXPersistent)
 public:
  TTestStranger() = default;
  int32_t Code() const { return code_; }
  void SetCode(int32_t v) { code_ = v; }

 private:
  int32_t code_ = 0;
};

// Holds itself: a cyclic object graph. (Declared through its base: a class cannot publish a property of its
// own type, its type information being under construction then.)
class TTestLoop : public TXPersistent {
  RTL_CLASS(TTestLoop, TXPersistent)
 public:
  TTestLoop() = default;
  TXPersistent* Self() const { return const_cast<TTestLoop*>(this); }
};

// An object list that takes TTestElement and its descendants only.
class TTestElementList : public TXObjectList<TTestElement>, public ListItemClassProvider {
 public:
  TTestElementList() = default;
  TClass ListItemClass() const override { return &TTestElement::StaticClass(); }
};

// Every property kind the document knows, in this order, plus binary definitions "Data" and "Extra".
class TTestAll : public TXComponent {
  RTL_CLASS(TTestAll, TXComponent)
 public:
  explicit TTestAll(rtl::TComponent* owner);
  ~TTestAll() override;

  int32_t Count() const { return count_; }
  void SetCount(int32_t v) { count_ = v; }
  int32_t Colour() const { return colour_; }
  void SetColour(int32_t v) { colour_ = v; }
  TTestMode Mode() const { return mode_; }
  void SetMode(TTestMode v) { mode_ = v; }
  bool Flag() const { return flag_; }
  void SetFlag(bool v) { flag_ = v; }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v) { enabled_ = v; }
  uint32_t Modes() const { return modes_; }
  void SetModes(uint32_t v) { modes_ = v; }
  double Ratio() const { return ratio_; }
  void SetRatio(double v) { ratio_ = v; }
  double When() const { return when_; }
  void SetWhen(double v) { when_ = v; }
  int64_t Big() const { return big_; }
  void SetBig(int64_t v) { big_ = v; }
  String Title() const { return title_; }
  void SetTitle(const String& v) { title_ = v; }
  char16_t Letter() const { return letter_; }
  void SetLetter(char16_t v) { letter_ = v; }
  int32_t Hidden() const { return hidden_; }
  void SetHidden(int32_t v) { hidden_ = v; }
  rtl::TStringList* Lines() const { return lines_; }
  rtl::TMemoryStream* Blob() const { return blob_; }
  TTestSub* Sub() const { return sub_; }
  TTestSub* NilSub() const { return nullptr; }
  rtl::TObject* Peer() const { return peer_; }
  TXCollection<TTestItem>* Items() const { return items_; }
  TTestElementList* Elements() const { return elements_; }
  const std::function<void()>& OnChange() const { return onChange_; }
  void SetOnChange(std::function<void()> v) { onChange_ = std::move(v); }

  std::vector<uint8_t> Data;   // binary "Data": written when not empty
  std::vector<uint8_t> Extra;  // binary "Extra"
  bool ForceExtra = false;     // defines "Extra" as having data even when it is empty
  void DefineProperties(rtl::TFiler& filer) override;

 private:
  int32_t count_ = 0;
  int32_t colour_ = 0;
  TTestMode mode_ = tmAlpha;
  bool flag_ = false;
  bool enabled_ = true;
  uint32_t modes_ = 0;
  double ratio_ = 0;
  double when_ = 0;
  int64_t big_ = 0;
  String title_;
  char16_t letter_ = 0;
  int32_t hidden_ = 0;
  rtl::TStringList* lines_;
  rtl::TMemoryStream* blob_;
  TTestSub* sub_;
  TTestSub* peer_;
  TXCollection<TTestItem>* items_;
  TTestElementList* elements_;
  std::function<void()> onChange_;
};

// The clock-pack shaped tree: a component holding a style with a mode, a width and a collection of points.
enum TTestClockMode : uint8_t { clkText, clkDigital, clkAnalog };
extern const rtl::EnumTypeInfo kTestClockModeType;

class TTestPoint : public TXCollectionItem {
  RTL_CLASS(TTestPoint, TXCollectionItem)
 public:
  explicit TTestPoint(rtl::TCollection* c) : TXCollectionItem(c) {}
  int32_t X() const { return x_; }
  void SetX(int32_t v) { x_ = v; }
  int32_t Y() const { return y_; }
  void SetY(int32_t v) { y_ = v; }

 private:
  int32_t x_ = 0;
  int32_t y_ = 0;
};

class TTestClockStyle : public TXPersistent {
  RTL_CLASS(TTestClockStyle, TXPersistent)
 public:
  TTestClockStyle();
  ~TTestClockStyle() override;
  TTestClockMode ClockMode() const { return mode_; }
  void SetClockMode(TTestClockMode v) { mode_ = v; }
  int32_t Width() const { return width_; }
  void SetWidth(int32_t v) { width_ = v; }
  TXCollection<TTestPoint>* Points() const { return points_; }

 private:
  TTestClockMode mode_ = clkText;
  int32_t width_ = 0;
  TXCollection<TTestPoint>* points_;
};

class TTestClockPack : public TXComponent {
  RTL_CLASS(TTestClockPack, TXComponent)
 public:
  explicit TTestClockPack(rtl::TComponent* owner);
  ~TTestClockPack() override;
  TTestClockStyle* ClockStyle() const { return style_; }

 private:
  TTestClockStyle* style_;
};

void RegisterPersistenceTestClasses();

// Checks that every way of saving obj as a document fails and writes nothing: both generations raise
// EWriteError, the compact object filer passes it on, the XML filer returns false with errWrite.
void ExpectEverySaveFails(rtl::TObject* obj);

// Checks that every way of loading the bytes into a fresh object from make fails: both generations and the
// compact object filer raise, the XML filer returns false with errRead (and raises when asked to).
void ExpectEveryLoadFails(const std::function<rtl::Owned<rtl::TObject>()>& make, const std::string& bytes);
template <class T>
void ExpectEveryLoadFails(const std::string& bytes) {
  ExpectEveryLoadFails([] { return rtl::Owned<rtl::TObject>(rtl::MakeOwned<T>()); }, bytes);
}

}  // namespace vl::test
