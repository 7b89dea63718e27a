/*
 * Implements a text filer and a binary filer that keep only item names, so that tests can follow
 * the framework's calls step by step. Both load through ReadLines, which sorts names into the
 * filer's groups by their header lines. The log and the knobs are single objects shared by the
 * whole process, so what one test leaves in them is seen by the next unless it is cleared.
 */
#include "tests/framework/persistence/filer_fixtures.h"

#include "framework/core/errors.h"

namespace vl::test {

std::vector<std::string>& FilerLog() {
  static std::vector<std::string> log;
  return log;
}

FilerKnobs& Knobs() {
  static FilerKnobs knobs;
  return knobs;
}

// Assigning a fresh value turns every knob off; the log keeps its entries.
void ResetFilerKnobs() { Knobs() = {}; }

namespace {
void Log(const std::string& entry) { FilerLog().push_back(entry); }
std::string U8(const String& s) { return rtl::StringToUtf8(s); }

// Only a line feed ends a line. Empty lines in between are kept and a last line without its line
// feed still counts: "a\n\nb" gives "a", "" and "b", while "a\n" gives just "a".
std::vector<String> SplitLines(const String& text) {
  std::vector<String> lines;
  String line;
  for (char16_t c : text) {
    if (c == u'\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// Reads "[group]" and name lines into the filer's groups; prefix goes before every name.
void ReadLines(TXFiler& filer, const String& text, const String& prefix) {
  // Stays null until a header names a group, so names before the first header are skipped, as are
  // those below a header for which no group is found.
  TXFilerGroup* group = nullptr;
  for (const String& line : SplitLines(text)) {
    if (line.size() >= 2 && line.front() == u'[' && line.back() == u']') {
      group = filer.Groups().FindGroup(line.substr(1, line.size() - 2));
      continue;
    }
    // The filter sees the name as it stands in the text; the prefix is added only afterwards.
    if (!group || !group->SubCollection() || !group->NameListed(line)) continue;
    auto* item = static_cast<TXPersistentItem*>(group->SubCollection()->Add());
    item->SetName(prefix + line);
    // The item is already in the collection by now, because the hook needs a named item to judge,
    // so a refusal has to take it out again.
    if (!group->AfterLoadItem(item)) group->DiscardItem(item);
  }
}
}  // namespace

// The helpers here cast items to TXPersistentItem without checking, so they may be used only on
// collections made of that class.
rtl::Owned<TXPersistentCollection> NewNameCollection() {
  return rtl::MakeOwned<TXPersistentCollection>(&TXPersistentItem::StaticClass());
}

void AddNames(rtl::TCollection& c, std::initializer_list<const char16_t*> names) {
  for (const char16_t* n : names) static_cast<TXPersistentItem*>(c.Add())->SetName(n);
}

std::vector<String> NamesOf(const rtl::TCollection& c) {
  std::vector<String> names;
  for (int i = 0; i < c.Count(); ++i) names.push_back(static_cast<TXPersistentItem*>(c.GetItem(i))->Name());
  return names;
}

// ---- Line form ----

RTL_DEFINE_CLASS(TLineGroup) {}

void TLineGroup::DoClearData() { Log("clear:" + U8(Name()) + ":" + std::to_string(ItemCount())); }

// The entry is logged before the knob is read, so a refused step still shows in the log. The load
// hooks below do the same.
bool TLineGroup::BeforeSaveGroup(bool) {
  Log("beforeSaveGroup:" + U8(Name()));
  return !Knobs().failBeforeGroup;
}

bool TLineGroup::SaveObjectToText(String& text, IXProgress*, bool) {
  Log("object:" + U8(Name()));
  text = u"[" + Name() + u"]\n";
  return true;
}

// Names must hold no line feed and not be wrapped in brackets, or ReadLines would split them or
// take them for headers.
bool TLineGroup::SaveItemToText(rtl::TObject* item, String& text, IXProgress*, bool) {
  String name = static_cast<TXPersistentItem*>(item)->Name();
  Log("item:" + U8(name));
  text = name + u"\n";
  return true;
}

bool TLineGroup::AfterLoadItem(rtl::TObject* item) {
  String name = static_cast<TXPersistentItem*>(item)->Name();
  Log("afterLoadItem:" + U8(name));
  // An item called "bad" is refused, as a hook that finds it unusable would.
  return name != u"bad";
}

RTL_DEFINE_CLASS(TLineFiler) {}

TLineFiler::~TLineFiler() { Log("freed"); }

void TLineFiler::Init(rtl::TObject* obj, uint32_t mode, const TXFilerParams& params) {
  TXTextFiler::Init(obj, mode, params);
  Log("init:" + std::to_string(mode) + ":" + std::to_string(params[0]));
  // Without an object there is no "Main" group, and loading then fills only groups that a test
  // adds itself.
  if (obj) AddNamedGroup<TLineGroup>(obj, obj, u"Main");
}

bool TLineFiler::LoadFromString(const String& text, IXProgress* progress, bool raise) {
  Log("load");
  ReadLines(*this, text, {});
  if (progress) progress->EndSection();
  ClearError();
  return true;
}

bool TLineFiler::BeforeLoad() {
  Log("beforeLoad");
  return !Knobs().failBeforeLoad;
}

bool TLineFiler::AfterLoad() {
  Log("afterLoad");
  return !Knobs().failAfterLoad;
}

// ---- Byte form ----

RTL_DEFINE_CLASS(TByteGroup) {}

void TByteGroup::DoClearData() { Log("clear:" + U8(Name()) + ":" + std::to_string(ItemCount())); }

RTL_DEFINE_CLASS(TByteFiler) {}

TByteFiler::~TByteFiler() { Log("freed"); }

void TByteFiler::Init(rtl::TObject* obj, uint32_t mode, const TXFilerParams& params) {
  TXFiler::Init(obj, mode, params);
  Log("init:" + std::to_string(mode) + ":" + std::to_string(params[0]));
  if (obj) AddNamedGroup<TByteGroup>(obj, obj, u"Main");
}

bool TByteFiler::Read(rtl::TStream& stream, IXProgress* progress, bool import) {
  Log(import ? "import" : "load");
  bool ok = false;
  if (Knobs().throwOnLoad) throw rtl::EReadError(u"broken");
  // Reads from the current position to the end. A position at or past the end gives an empty
  // buffer, which fails below just as a wrong first byte does.
  const int64_t size = stream.Size() - stream.Position();
  RawByteString bytes(static_cast<size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) stream.ReadBuffer(bytes.data(), size);
  if (!bytes.empty() && bytes[0] == '\x01') {
    ReadLines(*this, rtl::AnsiToString(bytes.substr(1)), import ? u"+" : u"");
    ok = true;
  }
  // Ends the caller's range whether or not the header was accepted.
  if (progress) progress->EndSection();
  SetErrorIfClearOnFailure(ok, errHeader);
  return ok;
}

bool TByteFiler::LoadFromStream(rtl::TStream& stream, IXProgress* progress, bool) {
  return Read(stream, progress, false);
}

bool TByteFiler::ImportFromStream(rtl::TStream& stream, IXProgress* progress, bool) {
  return Read(stream, progress, true);
}

bool TByteFiler::SaveToStream(rtl::TStream& stream, IXProgress* progress, bool) {
  // A group "Main" with items a and b becomes the header byte, "[Main]\n", "a\n" and "b\n", 12
  // bytes in all. With failSave on, the first 6 are still written, the header byte and "[Main", so
  // the stream really holds a cut-off result when the error is reported.
  RawByteString bytes = "\x01";
  for (int g = 0; g < Groups().Count(); ++g) {
    TXFilerGroup* group = Groups().GetGroup(g);
    bytes += "[" + rtl::StringToAnsi(group->Name()) + "]\n";
    for (int i = 0; i < group->ItemCount(); ++i)
      bytes += rtl::StringToAnsi(static_cast<TXPersistentItem*>(group->Item(i))->Name()) + "\n";
  }
  if (Knobs().failSave) bytes.resize(bytes.size() / 2);
  stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  if (progress) progress->EndSection();
  if (Knobs().failSave) SetErrorIfClear(errWrite);
  return !Knobs().failSave;
}

bool TByteFiler::BeforeLoad() {
  Log("beforeLoad");
  return !Knobs().failBeforeLoad;
}

bool TByteFiler::AfterLoad() {
  Log("afterLoad");
  return !Knobs().failAfterLoad;
}

RTL_DEFINE_CLASS(TRecordingProgress) {}

}  // namespace vl::test
