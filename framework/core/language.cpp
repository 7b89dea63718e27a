/*
 * Loads words lists into tables of packed texts and keeps one process-wide current language whose
 * changes are announced to registered callbacks. Loading decodes the stream's bytes, cuts the text
 * into lines and stores each text still packed, so unpacking happens at lookup. Loading or
 * assigning into the current language can end in NotifyLanguageChanged, which does nothing while
 * the hold flag is set. The current language and the callback list are made on first use and
 * released by FinalizeLanguage. Headers and projects only carry data: each copies its own fields,
 * then hands the source to its base class.
 */
#include "framework/core/language.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "framework/core/strings_x.h"

namespace vl {

namespace {

// The words list as text: a byte order mark chooses UTF-8 or UTF-16; without one the bytes are ANSI.
String DecodeWordsText(const RawByteString& bytes) {
  auto has = [&](std::string_view bom) {
    return bytes.size() >= bom.size() && bytes.compare(0, bom.size(), bom) == 0;
  };
  if (has("\xEF\xBB\xBF")) return rtl::Utf8ToString(std::string_view(bytes).substr(3));
  const bool le = has("\xFF\xFE"), be = has("\xFE\xFF");
  if (le || be) {
    String r;
    r.reserve((bytes.size() - 2) / 2);
    // An odd last byte is dropped, since a unit needs two. FF FE 41 00 and FE FF 00 41 both give
    // U+0041.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      auto a = static_cast<uint8_t>(bytes[i]), b = static_cast<uint8_t>(bytes[i + 1]);
      r.push_back(static_cast<char16_t>(le ? (a | (b << 8)) : ((a << 8) | b)));
    }
    return r;
  }
  return rtl::AnsiToString(bytes);
}

// One to eight hexadecimal digits (surrounding blanks allowed); false for anything else.
bool ParseTextID(StringView text, uint32_t& id) {
  String t = rtl::Trim(text);
  // Leading zeros do not count towards the eight digits.
  size_t first = t.find_first_not_of(u'0');
  // The limit keeps the shifts below from pushing out a significant digit. "00000000A" has one
  // counted digit and passes; all zeros pass too and give 0.
  if (t.empty() || (first != String::npos && t.size() - first > 8)) return false;
  uint32_t v = 0;
  for (char16_t c : t) {
    int d;
    if (c >= u'0' && c <= u'9')
      d = c - u'0';
    else if (c >= u'a' && c <= u'f')
      d = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
      d = c - u'A' + 10;
    else
      return false;
    v = (v << 4) | static_cast<uint32_t>(d);
  }
  // Written only on success, so a rejected text leaves the caller's value alone.
  id = v;
  return true;
}

// ---- Process-wide state
// --------------------------------------------------------------------------------------

TXLg* g_current = nullptr;
// Used here only to order header lists; setting it neither loads a language nor runs callbacks.
uint32_t g_defaultLgID = kDefaultLgID;
// Null until the first callback is added and again after FinalizeLanguage, so readers test it
// first.
std::unique_ptr<TXAnyProcedureList> g_procs;
bool g_held = false;

TXAnyProcedureList& Procs() {
  if (!g_procs) g_procs = std::make_unique<TXAnyProcedureList>();
  return *g_procs;
}

}  // namespace

// ---- TXW
// ---------------------------------------------------------------------------------------------------

void TXW::LoadFromStream(rtl::TStream& stream) {
  const String text = DecodeWordsText(ReadRawString(stream, -1));
  size_t pos = 0;
  const size_t n = text.size();
  while (pos < n) {
    size_t end = text.find_first_of(u"\r\n", pos);
    if (end == String::npos) end = n;
    StringView line(text.data() + pos, end - pos);
    pos = end;
    // CR LF counts as one break. A blank line yields an empty piece without "=", which is skipped
    // below.
    if (pos < n) pos += (text[pos] == u'\r' && pos + 1 < n && text[pos + 1] == u'\n') ? 2 : 1;
    // The first "=" splits the line; later ones belong to the packed text.
    const size_t eq = line.find(u'=');
    if (eq == StringView::npos) continue;
    uint32_t id = 0;
    if (!ParseTextID(line.substr(0, eq), id) || id == 0) continue;
    // Pairs are appended even when the id is already there. As lookup takes the first pair, a
    // second list loaded without Clear adds new ids but does not override old ones.
    Add(id, rtl::StringToUtf8(line.substr(eq + 1)));
  }
}

String TXW::GetText(uint32_t id) const {
  const int i = IndexOfKey(id);
  if (i < 0) return {};
  const rtl::UTF8String& packed = GetItem(i).Value;
  // Unpacking must come before the replacement, because the "#13#10" marker exists only in the
  // decoded text.
  String text = rtl::Utf8ToString(DigitGroupsToBytes(std::string_view(packed), kLgTextRadix));
  if (!(id & kLgRawTextBit)) text = ReplaceAll(u"#13#10", u"\r\n", text);
  return text;
}

// ---- TXBI, TXBCollection
// -----------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXBI) {}
RTL_DEFINE_CLASS(TXBCollection) {}

// ---- TXLg
// --------------------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXLg) {}

TXLg::TXLg() : items_(rtl::MakeOwned<TXBCollection>(this)) {}

// Forgetting the pointer lets the next CurrentLg make a new language instead of returning a
// destroyed one.
TXLg::~TXLg() {
  if (g_current == this) g_current = nullptr;
}

bool TXLg::IsCurrent() const { return g_current == this; }

// A missing id text reads as empty, which is no number, so an unloaded language reports 0.
uint32_t TXLg::GetLgID() const {
  int32_t v = 0;
  return rtl::TryStrToInt(GetText(kLgIDTextID), v) ? static_cast<uint32_t>(v) : 0;
}

void TXLg::LoadWords(rtl::TStream& stream, bool rewind) {
  if (rewind) stream.SetPosition(0);
  words_.LoadFromStream(stream);
  // Runs after the table is filled, so callbacks already read the new texts.
  if (notify_ && IsCurrent()) NotifyLanguageChanged();
}

// The item joins the collection before its data is loaded, so a failed load has to free it again.
// An rtl::Exception from the loader counts as a failed load and is not passed on.
TXBI* TXLg::AddStream(const String& dataClass, rtl::TStream& stream, const String& name) {
  TXBI* item = items_->Add();
  item->SetName(name);
  bool loaded = false;
  try {
    loaded = item->Data() && item->Data()->LoadFromStream(dataClass, stream);
  } catch (const rtl::Exception&) {
    loaded = false;
  }
  if (!loaded) {
    rtl::Free(item);
    return nullptr;
  }
  return item;
}

// Runs no callbacks itself and leaves the notify flag as it was.
void TXLg::Clear() {
  TXPersistent::Clear();
  words_.Clear();
  items_->Clear();
}

bool TXLg::DoAssign(rtl::TPersistent* source) {
  // Self-assignment is excluded because clearing the table first would also empty the source.
  if (auto* src = dynamic_cast<TXLg*>(source); src && src != this) {
    words_.Clear();
    for (const auto& pair : src->words_) words_.Add(pair.Key, pair.Value);
    items_->Assign(src->items_.get());
    notify_ = src->notify_;
    // Unlike LoadWords, this does not ask the notify flag; only the hold can silence it.
    if (IsCurrent()) NotifyLanguageChanged();
  }
  return TXPersistent::DoAssign(source);
}

// ---- Headers
// -----------------------------------------------------------------------------------------------

namespace lg {
RTL_DEFINE_CLASS(TXFilerableObject) {}

void TXFilerableObject::Clear() {
  TXNamedPersistent::Clear();
  SetName({});
  fileName_.clear();
}

bool TXFilerableObject::DoAssign(rtl::TPersistent* source) {
  if (auto* src = dynamic_cast<TXFilerableObject*>(source); src && src != this) fileName_ = src->fileName_;
  return TXNamedPersistent::DoAssign(source);
}
}  // namespace lg

RTL_DEFINE_CLASS(TXLgHeader) {
  b.Text(u"Name", &TXLgHeader::Name, &TXLgHeader::SetName);
  b.Integer(u"LgID", &TXLgHeader::LgID, &TXLgHeader::SetLgID, 0);
  b.Integer(u"AppID", &TXLgHeader::AppID, &TXLgHeader::SetAppID, 0);
  b.Integer(u"AppVer", &TXLgHeader::AppVer, &TXLgHeader::SetAppVer, 0);
  b.Text(u"Revision", &TXLgHeader::Revision, &TXLgHeader::SetRevision);
  b.Text(u"Author", &TXLgHeader::Author, &TXLgHeader::SetAuthor);
  b.Text(u"Contact", &TXLgHeader::Contact, &TXLgHeader::SetContact);
  b.Text(u"Comments", &TXLgHeader::Comments, &TXLgHeader::SetComments);
  b.Text(u"Data", &TXLgHeader::Data, &TXLgHeader::SetData);
}

void TXLgHeader::Clear() {
  lg::TXFilerableObject::Clear();
  lgID_ = appID_ = appVer_ = 0;
  revision_.clear();
  author_.clear();
  contact_.clear();
  comments_.clear();
  data_.clear();
  // Drops this header's share only; another holder keeps the stream alive.
  stream_.reset();
}

bool TXLgHeader::DoAssign(rtl::TPersistent* source) {
  if (auto* src = dynamic_cast<TXLgHeader*>(source); src && src != this) {
    lgID_ = src->lgID_;
    appID_ = src->appID_;
    appVer_ = src->appVer_;
    revision_ = src->revision_;
    author_ = src->author_;
    contact_ = src->contact_;
    comments_ = src->comments_;
    data_ = src->data_;
    // Both headers now read the same stream object and so share its position. A stream set by
    // plain pointer stays unowned in the copy too.
    stream_ = src->stream_;
  }
  return lg::TXFilerableObject::DoAssign(source);
}

RTL_DEFINE_CLASS(TXLgProject) {}

TXLgProject::TXLgProject()
    : words_(rtl::MakeOwned<rtl::TMemoryStream>()), items_(rtl::MakeOwned<TXBCollection>(this)) {}

TXLgProject::~TXLgProject() = default;

// The stream object is emptied, not replaced, so pointers obtained from WordsStream stay valid.
void TXLgProject::Clear() {
  TXLgHeader::Clear();
  words_->Clear();
  items_->Clear();
}

bool TXLgProject::DoAssign(rtl::TPersistent* source) {
  if (auto* src = dynamic_cast<TXLgProject*>(source); src && src != this) {
    items_->Assign(src->items_.get());
    words_->Clear();
    if (src->words_->Size() > 0) words_->WriteBuffer(src->words_->Memory(), src->words_->Size());
    // Writing leaves the position at the end; rewinding lets a reader start at the first byte.
    words_->SetPosition(0);
  }
  return TXLgHeader::DoAssign(source);
}

int TXLgHeaderList::IndexOfLgID(uint32_t id) const {
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->LgID() == id) return i;
  return -1;
}

int TXLgHeaderList::IndexOfStreamed() const {
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->Stream()) return i;
  return -1;
}

void TXLgHeaderList::Sort() {
  if (Count() < 2) return;
  const uint32_t def = DefaultLgID();
  std::vector<TXLgHeader*> order;
  order.reserve(static_cast<size_t>(Count()));
  for (int i = 0; i < Count(); ++i) order.push_back(GetItem(i));
  // Several headers with the default id all come first, by name among themselves. Equal names keep
  // their present order.
  std::stable_sort(order.begin(), order.end(), [def](TXLgHeader* a, TXLgHeader* b) {
    const bool da = a->LgID() == def, db = b->LgID() == def;
    if (da != db) return da;
    return rtl::CompareText(a->Name(), b->Name()) < 0;
  });
  // Places before i are already final, so each header is moved forward or stays. For B, C, A with
  // A the default, step 0 moves A from 2 to 0 and the rest already fits.
  for (int i = 0; i < static_cast<int>(order.size()); ++i) {
    const int at = IndexOf(order[static_cast<size_t>(i)]);
    if (at != i) Move(at, i);
  }
}

// ---- Process-wide language state
// ---------------------------------------------------------------------------

void InitializeLanguage() { CurrentLg(); }

// Both globals are emptied before their objects are destroyed, so code running during the teardown
// finds no list and no current language. A later CurrentLg call would create a new one.
void FinalizeLanguage() {
  if (std::unique_ptr<TXAnyProcedureList> procs = std::move(g_procs)) procs->Clear();
  g_held = false;
  if (TXLg* lg = std::exchange(g_current, nullptr)) rtl::Free(lg);
}

TXLg& CurrentLg() {
  if (!g_current) g_current = TXLg::NewInstance();
  return *g_current;
}

uint32_t DefaultLgID() { return g_defaultLgID; }
void SetDefaultLgID(uint32_t id) { g_defaultLgID = id; }

// Only the new callback is called, not the whole list. Added during a hold, it first runs at a
// later notification.
void AddLanguageChangedProc(const TXAnyProcedure& proc) {
  Procs().Add(proc);
  if (!g_held) proc.Invoke();
}

void RemoveLanguageChangedProc(const TXAnyProcedure& proc) {
  // Tests the pointer rather than calling Procs, so a removal never creates the list.
  if (g_procs) g_procs->Remove(proc);
}

int LanguageChangedProcCount() { return g_procs ? g_procs->Count() : 0; }

void NotifyLanguageChanged() {
  // A notification during a hold is dropped, not queued; the caller of ReleaseLanguageChanged
  // decides whether to make up for it.
  if (g_held || !g_procs) return;
  // Over a copy: a callback may add or remove callbacks (a screen it closes removes its own).
  const std::vector<TXAnyProcedure> snapshot(g_procs->begin(), g_procs->end());
  for (const TXAnyProcedure& proc : snapshot) {
    // Checked before each call because an earlier callback may have removed this one or finalized
    // the language state.
    if (!g_procs || !g_procs->Contains(proc)) continue;
    proc.Invoke();
  }
}

// A flag, not a counter: after two holds, one release ends both.
void HoldLanguageChanged() { g_held = true; }

void ReleaseLanguageChanged(bool notify) {
  // Must be cleared first, or NotifyLanguageChanged would return at once.
  g_held = false;
  if (notify) NotifyLanguageChanged();
}

bool LanguageChangedHeld() { return g_held; }

// Parsed from the table at each call, and creates the current language if there is none.
uint32_t CurrentLgID() { return CurrentLg().GetLgID(); }

String LgIDText() { return LgIDText(CurrentLgID()); }

// Four is the minimum width: 1031 gives "0407".
String LgIDText(uint32_t id) { return rtl::LowerCase(rtl::IntToHex(id, 4)); }

void RegisterLanguageClasses() {
  rtl::RegisterClasses(
      {&TXBI::StaticClass(), &TXLg::StaticClass(), &TXLgHeader::StaticClass(), &TXLgProject::StaticClass()});
}

}  // namespace vl
