// Two small forms over the filer framework for the filer tests:
//  - a line form (a text filer): a group's text is "[name]\n" for its object and "<item name>\n" per item of
//    its collection; loading reads those lines back into the groups' collections;
//  - a byte form (a binary filer): each group as its items' names in ANSI, one per line, after a header
//    byte; it also imports (each imported name gets a "+" in front).
// Every hook and operation the tests look at appends to a shared log.
#pragma once

#include <string>
#include <vector>

#include "framework/core/filerable.h"
#include "framework/persistence/filer.h"

namespace vl::test {

std::vector<std::string>& FilerLog();

// Knobs for failures, reset by ResetFilerKnobs.
struct FilerKnobs {
  bool failSave = false;         // the byte form writes part of its bytes, then fails
  bool throwOnLoad = false;      // the byte form raises while loading
  bool failBeforeGroup = false;  // BeforeSaveGroup of a line group refuses
  bool failAfterLoad = false;    // AfterLoad of the one-call filers refuses
  bool failBeforeLoad = false;   // BeforeLoad of the one-call filers refuses
};
FilerKnobs& Knobs();
void ResetFilerKnobs();

// A collection of named persistent items.
rtl::Owned<TXPersistentCollection> NewNameCollection();
void AddNames(rtl::TCollection& c, std::initializer_list<const char16_t*> names);
std::vector<String> NamesOf(const rtl::TCollection& c);

class TLineGroup : public TXTextFilerGroup {
  RTL_CLASS(TLineGroup, TXTextFilerGroup)
 public:
  TLineGroup() = default;
  void DoClearData() override;
  bool BeforeSaveGroup(bool flag) override;
  bool SaveObjectToText(String& text, IXProgress* progress, bool raise) override;
  bool SaveItemToText(rtl::TObject* item, String& text, IXProgress* progress, bool raise) override;
  bool AfterLoadItem(rtl::TObject* item) override;
};

// Init (obj: a collection) adds the group "Main" over it; tests add further groups after Init.
class TLineFiler : public TXTextFiler {
  RTL_CLASS(TLineFiler, TXTextFiler)
 public:
  TLineFiler() = default;
  ~TLineFiler() override;
  void Init(rtl::TObject* obj, uint32_t mode = 0, const TXFilerParams& params = {}) override;
  bool LoadFromString(const String& text, IXProgress* progress = nullptr, bool raise = false) override;
  bool BeforeLoad() override;
  bool AfterLoad() override;
};

class TByteGroup : public TXFilerGroup {
  RTL_CLASS(TByteGroup, TXFilerGroup)
 public:
  TByteGroup() = default;
  void DoClearData() override;
};

class TByteFiler : public TXFiler {
  RTL_CLASS(TByteFiler, TXFiler)
 public:
  TByteFiler() = default;
  ~TByteFiler() override;
  void Init(rtl::TObject* obj, uint32_t mode = 0, const TXFilerParams& params = {}) override;
  bool LoadFromStream(rtl::TStream& stream, IXProgress* progress = nullptr, bool raise = false) override;
  bool ImportFromStream(rtl::TStream& stream, IXProgress* progress = nullptr, bool raise = false) override;
  bool SaveToStream(rtl::TStream& stream, IXProgress* progress = nullptr, bool raise = false) override;
  bool BeforeLoad() override;
  bool AfterLoad() override;

 private:
  bool Read(rtl::TStream& stream, IXProgress* progress, bool import);
};

// A progress sink that checks nesting: every entry point must end the range it was given exactly once and
// every section it opened.
class TRecordingProgress : public TXEmptyProgress {
  RTL_CLASS(TRecordingProgress, TXEmptyProgress)
 public:
  TRecordingProgress() = default;
  void BeginSection(uint32_t) override { ++depth_, ++opened_; }
  void BeginStep() override { ++depth_, ++opened_; }
  void EndSection() override {
    --depth_;
    if (depth_ < minDepth_) minDepth_ = depth_;
  }
  void SetMax(uint32_t count) override { maxima_.push_back(count); }
  // Open ranges beyond the one given: 0 when everything was closed, -1 when the given range was ended too.
  int Depth() const { return depth_; }
  int MinDepth() const { return minDepth_; }
  int Opened() const { return opened_; }
  const std::vector<uint32_t>& Maxima() const { return maxima_; }
  void Restart() { depth_ = 0, minDepth_ = 0, opened_ = 0, maxima_.clear(); }

 private:
  int depth_ = 0;
  int minDepth_ = 0;
  int opened_ = 0;
  std::vector<uint32_t> maxima_;
};

}  // namespace vl::test
