/*
 * Parses, stores and looks up the uninstaller's translated texts, and switches the whole process
 * from one language to another. Word lines go into tables by kind and are decoded only when looked
 * up. The manager keeps one header for each registered language; choosing one reads its file into
 * a temporary project, whose words and items are then copied into the single current language.
 * Listeners are suspended during that switch and called once at its end. The current language, the
 * manager, the listener list and the suspend flag are process-wide state that these parts share.
 */
#include "uninstaller/base/language.h"

#include <algorithm>

#include "framework/core/language.h"
#include "framework/core/strings_x.h"
#include "framework/persistence/lgfiler.h"
#include "platform/rtl/filestreams.h"
#include "platform/rtl/scope.h"
#include "resources/languages.h"
#include "uninstaller/base/consts.h"
#include "uninstaller/base/texts.h"

namespace xu {

RTL_DEFINE_CLASS(TXuW) {}
RTL_DEFINE_CLASS(TXB) { b.Boolean(u"x", &TXB::x, &TXB::Setx); }
RTL_DEFINE_CLASS(TXBCollection) {}
RTL_DEFINE_CLASS(TXuLg) {}
// Each string is the name a property is bound under, with its getter and setter. The language id
// and the shared stream have no binding here.
RTL_DEFINE_CLASS(TXuLgHeader) {
  b.Text(u"Name", &TXuLgHeader::Name, &TXuLgHeader::SetName);
  b.Integer(u"AppID", &TXuLgHeader::AppID, &TXuLgHeader::SetAppID);
  b.Integer(u"AppVer", &TXuLgHeader::AppVer, &TXuLgHeader::SetAppVer);
  b.Text(u"Revision", &TXuLgHeader::Revision, &TXuLgHeader::SetRevision);
  b.Text(u"Author", &TXuLgHeader::Author, &TXuLgHeader::SetAuthor);
  b.Text(u"Contact", &TXuLgHeader::Contact, &TXuLgHeader::SetContact);
  b.Text(u"Comments", &TXuLgHeader::Comments, &TXuLgHeader::SetComments);
  b.Text(u"Data", &TXuLgHeader::Data, &TXuLgHeader::SetData);
}
RTL_DEFINE_CLASS(TXuLgProject) {}
RTL_DEFINE_CLASS(TXLgHeaderList) {}
RTL_DEFINE_CLASS(TXLgIDStringList) {
  b.Integer(u"DefaultLgID", &TXLgIDStringList::DefaultLgID, &TXLgIDStringList::SetDefaultLgID);
}
RTL_DEFINE_CLASS(TXLgWizard) {}
RTL_DEFINE_CLASS(TXLgsFilerGroup) {}

namespace {
// The kinds Lookup accepts besides 'y', compared as they stand, so callers must pass lower case.
// Load does not consult this list: an id beginning "yz" is stored under 'z' and can be reached
// only when Lookup searches the other tables.
constexpr StringView kKindLetters = u"cfhkmnotuwx";
constexpr int kPackedRadix = 36;
}  // namespace

// ---- Word table ----------------------------------------------------------------------------------------

void TXuW::Clear() { tables_.clear(); }

int TXuW::Count() const {
  int n = 0;
  for (const auto& [kind, table] : tables_) n += static_cast<int>(table.size());
  return n;
}

// Cuts each line at its first "=", so a value may itself contain that sign; a line without one, or
// with nothing before it, is skipped. Ids are kept whole: "ycAbc=..." goes to table 'c' under
// "YCABC", and "LangID=9" to the plain table under "LANGID".
bool TXuW::Load(rtl::TStream& stream) {
  RawByteString bytes;
  try {
    // The stream is read in full before a line is stored, so a failed read leaves the tables as
    // they were.
    bytes = vl::ReadRawString(stream, -1);
  } catch (const std::exception&) {
    return false;
  }
  auto lines = rtl::MakeOwned<rtl::TStringList>();
  lines->SetText(rtl::Utf8ToString(bytes));
  for (int i = 0; i < lines->Count(); ++i) {
    const String line = lines->Get(i);
    const size_t eq = line.find(u'=');
    if (eq == String::npos || eq == 0) continue;
    const String id = line.substr(0, eq);
    // A lone "y" has no second letter to name a kind and therefore counts as a plain id.
    const bool packed = (id[0] == u'y' || id[0] == u'Y') && id.size() > 1;
    const char16_t kind = packed ? static_cast<char16_t>(rtl::LowerCase(id.substr(1, 1))[0]) : u'y';
    // The first line of an id wins, as a lookup in a table sorted with duplicates ignored.
    tables_[kind].emplace(rtl::UpperCase(id), line.substr(eq + 1));
  }
  return true;
}

String TXuW::Lookup(char16_t kind, StringView id) const {
  if (kind != u'y' && kKindLetters.find(kind) == StringView::npos) return {};
  const String key = rtl::UpperCase(id);
  const String* hit = nullptr;
  char16_t hitKind = 0;
  auto find = [&](char16_t k) {
    auto t = tables_.find(k);
    if (t == tables_.end()) return false;
    auto e = t->second.find(key);
    if (e == t->second.end()) return false;
    hit = &e->second;
    hitKind = k;
    return true;
  };
  if (!find(kind))
    for (const auto& [k, table] : tables_)
      if (k != kind && find(k)) break;
  if (!hit) return {};
  // Decoding follows the table that held the text, not the kind asked for: a caption lookup that
  // ends in the plain table returns the stored value without unpacking it.
  String text =
      hitKind == u'y' ? *hit : rtl::Utf8ToString(DigitGroupsToBytes(StringView(*hit), kPackedRadix));
  return ReplaceText(u"#13#10", u"\r\n", text, true);
}

bool TXuW::DoAssign(rtl::TPersistent* source) {
  if (auto* w = dynamic_cast<TXuW*>(source)) tables_ = w->tables_;
  return TXuPersistent::DoAssign(source);
}

bool TXB::DoAssign(rtl::TPersistent* source) {
  if (auto* b = dynamic_cast<TXB*>(source)) x_ = b->x_;
  return TXuStreamItem::DoAssign(source);
}

// ---- Current language ----------------------------------------------------------------------------------

TXuLg::TXuLg() : words_(rtl::MakeOwned<TXuW>()), items_(rtl::MakeOwned<TXBCollection>()) {}
TXuLg::~TXuLg() = default;

// Accepts digits only, so a sign or a space gives -1. At most 10 digits are taken, which cannot
// overflow the 64-bit sum; the range check then turns "2147483648" into -1, while "2147483647"
// still passes.
int32_t TXuLg::GetLangID() const {
  const String v = GetValue(u"LangID");
  if (v.empty() || v.size() > 10) return -1;
  int64_t n = 0;
  for (char16_t c : v) {
    if (c < u'0' || c > u'9') return -1;
    n = n * 10 + (c - u'0');
  }
  return n > INT32_MAX ? -1 : static_cast<int32_t>(n);
}

void TXuLg::Clear() {
  words_->Clear();
  items_->Clear();
}

// Compares addresses: a copy made by Assign holds the same words but is not the current language.
bool TXuLg::IsCurrent() const { return this == &CurrentXuLg(); }

// Adds to the words already present, and an id already known keeps its old text, so call Clear
// first to replace a language. The callbacks run even when the read failed, unless they are
// suspended.
bool TXuLg::LoadWords(rtl::TStream& stream, bool rewind) {
  bool ok = false;
  try {
    if (rewind) stream.SetPosition(0);
    ok = words_->Load(stream);
  } catch (const std::exception&) {
    ok = false;
  }
  if (notify_ && IsCurrent()) FireLanguageChanged();
  return ok;
}

int TXuLg::AddItem(const String& name, const String& dataClass, rtl::TStream& payload) {
  auto* item = static_cast<TXB*>(items_->Add());
  item->SetDisplayName(name);
  // The item has to exist before its payload can be loaded into it, so a failed load takes it out
  // again.
  if (!item->Data()->LoadFromStream(dataClass, payload)) {
    items_->Delete(item->Index());
    return -1;
  }
  return item->Index();
}

bool TXuLg::DoAssign(rtl::TPersistent* source) {
  if (auto* lg = dynamic_cast<TXuLg*>(source)) {
    words_->Assign(lg->words_.get());
    items_->Assign(lg->items_.get());
    notify_ = lg->notify_;
    // Unlike LoadWords, this notifies whatever the notify flag says, since the texts on show have
    // been replaced.
    if (IsCurrent()) FireLanguageChanged();
  }
  return TXuPersistent::DoAssign(source);
}

TXuLg& CurrentXuLg() {
  static TXuLg* current = rtl::New<TXuLg>();  // lives until the process ends
  return *current;
}

// ---- Headers and projects ------------------------------------------------------------------------------

namespace {

// Copies the descriptive fields out of the framework's header object. The stream is not among
// them; AddLanguageStream attaches it later.
void CopyHeader(const vl::TXLgHeader& from, TXuLgHeader& to) {
  to.SetName(from.Name());
  to.SetLgID(static_cast<int32_t>(from.LgID()));
  to.SetAppID(from.AppID());
  to.SetAppVer(from.AppVer());
  to.SetRevision(from.Revision());
  to.SetAuthor(from.Author());
  to.SetContact(from.Contact());
  to.SetComments(from.Comments());
  to.SetData(from.Data());
}

// Makes the framework object the filer reads into, preset with the application id and version of
// the given header. Both start as 0 in a new header, so callers set them before reading.
template <class T>
rtl::Owned<T> Expecting(const TXuLgHeader& header) {
  auto h = rtl::MakeOwned<T>();
  h->SetAppID(header.AppID());
  h->SetAppVer(header.AppVer());
  return h;
}

}  // namespace

// Reads into a temporary header, so a failure leaves this one unchanged. The rewind lets the same
// stream be read again later, as SelectLanguage does with a built-in language.
bool TXuLgHeader::ReadHeader(rtl::TStream& stream) {
  try {
    auto header = Expecting<vl::TXLgHeader>(*this);
    auto filer = rtl::MakeOwned<vl::TXLgFiler>();
    filer->Init(header.get(), vl::kLgLoadHeader);
    stream.SetPosition(0);
    if (!filer->LoadFromStream(stream)) return false;
    CopyHeader(*header, *this);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TXuLgHeader::DoAssign(rtl::TPersistent* source) {
  if (auto* h = dynamic_cast<TXuLgHeader*>(source)) {
    appID_ = h->appID_;
    appVer_ = h->appVer_;
    revision_ = h->revision_;
    author_ = h->author_;
    contact_ = h->contact_;
    comments_ = h->comments_;
    data_ = h->data_;
    // Both headers now share one stream and its position, which is why each reader rewinds first.
    stream_ = h->stream_;
  }
  return TXuObject::DoAssign(source);
}

TXuLgProject::TXuLgProject()
    : words_(rtl::MakeOwned<rtl::TMemoryStream>()), items_(rtl::MakeOwned<TXBCollection>()) {}
TXuLgProject::~TXuLgProject() = default;

void TXuLgProject::Clear() {
  words_->Clear();
  items_->Clear();
}

namespace {
// Common part of both read methods; the callback only decides where the filer loads from. One item
// that fails to load is dropped and the rest of the language still counts as read, whereas an
// exception empties the project and fails it.
bool ReadInto(TXuLgProject& project, const std::function<bool(vl::TXLgFiler&)>& load) {
  // Clear drops words and items but keeps the application id and version, which Expecting needs
  // next.
  project.Clear();
  try {
    auto read = Expecting<vl::TXLgProject>(project);
    auto filer = rtl::MakeOwned<vl::TXLgFiler>();
    filer->Init(read.get(), vl::kLgLoadProject);
    if (!load(*filer)) return false;
    CopyHeader(*read, project);
    read->WordsStream()->SetPosition(0);
    project.WordsStream()->CopyFrom(*read->WordsStream(), read->WordsStream()->Size());
    vl::TXBCollection* items = read->Items();
    for (int i = 0; i < items->Count(); ++i) {
      vl::TXBI* item = items->GetItem(i);
      if (!item->Data()) continue;
      auto* b = static_cast<TXB*>(project.Items()->Add());
      b->SetDisplayName(item->Name());
      item->Data()->DataStream()->SetPosition(0);
      if (!b->Data()->LoadFromStream(item->Data()->DataClass(), *item->Data()->DataStream()))
        project.Items()->Delete(b->Index());
    }
    return true;
  } catch (const std::exception&) {
    project.Clear();
    return false;
  }
}
}  // namespace

bool TXuLgProject::ReadProject(rtl::TStream& stream) {
  return ReadInto(*this, [&](vl::TXLgFiler& filer) {
    stream.SetPosition(0);
    return filer.LoadFromStream(stream);
  });
}

bool TXuLgProject::ReadProjectFile(const String& fileName) {
  return !fileName.empty() &&
         ReadInto(*this, [&](vl::TXLgFiler& filer) { return filer.LoadFromFile(fileName); });
}

int TXLgHeaderList::IndexOfLgID(int32_t id) const {
  for (int i = 0; i < Count(); ++i)
    if (Header(i)->LgID() == id) return i;
  return -1;
}

int TXLgHeaderList::IndexOfFirstBuiltIn() const {
  for (int i = 0; i < Count(); ++i)
    if (Header(i)->Stream()) return i;
  return -1;
}

// Sorts a separate array of pointers, then moves each header to its place from the front. For
// German, French, English the order wanted is English, French, German: the first step moves index
// 2 to 0, the second moves French from 2 to 1, and German is then in place. Headers with equal
// names keep their relative order.
void TXLgHeaderList::Sort() {
  if (Count() < 2) return;
  std::vector<TXuLgHeader*> sorted;
  for (int i = 0; i < Count(); ++i) sorted.push_back(Header(i));
  std::stable_sort(sorted.begin(), sorted.end(), [](TXuLgHeader* a, TXuLgHeader* b) {
    const bool ea = a->LgID() == kEnglishLgID, eb = b->LgID() == kEnglishLgID;
    if (ea != eb) return ea;
    return rtl::CompareText(a->Name(), b->Name()) < 0;
  });
  for (int i = 0; i < static_cast<int>(sorted.size()); ++i) Move(IndexOf(sorted[size_t(i)]), i);
}

void TXLgIDStringList::SetDefaultLgID(int32_t value) {
  defaultLgID_ = value;
  if (OnDefaultChanged) OnDefaultChanged(this);
}

void TXLgIDStringList::Assign(rtl::TPersistent* source) {
  // Setting the id first means OnDefaultChanged runs while the list still holds its old lines.
  if (auto* l = dynamic_cast<TXLgIDStringList*>(source)) SetDefaultLgID(l->defaultLgID_);
  rtl::TStringList::Assign(source);
}

// ---- Language-changed callbacks ------------------------------------------------------------------------

namespace {
// Held by shared pointer, so an entry taken off the list during a run stays valid in the copy
// being walked, and Alive tells that run to skip it.
struct Entry {
  TXLanguageChangedMethod Method;
  rtl::TComponent* Component;
  bool Alive = true;
};
std::vector<std::shared_ptr<Entry>>& Entries() {
  static auto* list = new std::vector<std::shared_ptr<Entry>>();
  return *list;
}
// A plain flag, not a counter: the first resume ends the suspension however many times it was
// requested.
bool g_suspended = false;

// One listener's failure must not keep the change from the others.
void Call(const Entry& e) {
  if (e.Method.Function) rtl::IgnoreErrors([&e] { e.Method.Function(e.Method.Object, e.Component); });
}
}  // namespace

// The immediate call gives a new listener the language already in force. The local pointer keeps
// the entry valid even if the listener unregisters itself in that call. Equal entries are not
// merged, so each registration needs its own removal.
void RegisterLanguageChanged(const TXLanguageChangedMethod& method, rtl::TComponent* component) {
  auto e = std::make_shared<Entry>(Entry{method, component});
  Entries().push_back(e);
  if (!g_suspended) Call(*e);
}

void UnregisterLanguageChanged(const TXLanguageChangedMethod& method, rtl::TComponent* component) {
  auto& list = Entries();
  auto it = std::find_if(list.begin(), list.end(),
                         [&](const auto& e) { return e->Method == method && e->Component == component; });
  if (it == list.end()) return;
  (*it)->Alive = false;
  list.erase(it);
}

void FireLanguageChanged() {
  if (g_suspended) return;
  // An entry registered during the run is not in this copy; RegisterLanguageChanged has already
  // called it.
  const auto copy = Entries();
  for (const auto& e : copy)
    if (e->Alive) Call(*e);
}

void SuspendLanguageChanged() { g_suspended = true; }

void ResumeLanguageChanged(bool fire) {
  // The flag must drop first, because FireLanguageChanged returns at once while it is set.
  g_suspended = false;
  if (fire) FireLanguageChanged();
}

bool LanguageChangedSuspended() { return g_suspended; }

void ClearLanguageChanged() {
  // Marking the entries dead also stops a run that is still walking its own copy.
  for (const auto& e : Entries()) e->Alive = false;
  Entries().clear();
}

// ---- Language manager ----------------------------------------------------------------------------------

TXLgWizard::TXLgWizard()
    : allowedIDs_(rtl::MakeOwned<TXLgIDStringList>()),
      languages_(std::make_unique<TXLgHeaderList>(true)),
      offered_(std::make_unique<TXLgHeaderList>(false)) {}

TXLgWizard::~TXLgWizard() = default;

void TXLgWizard::AddControl(vl::TXLanguageControl* control) {
  if (control && std::find(controls_.begin(), controls_.end(), control) == controls_.end()) {
    controls_.push_back(control);
    FillLanguageControl(control);
  }
}

void TXLgWizard::RemoveControl(vl::TXLanguageControl* control) { std::erase(controls_, control); }

bool TXLgWizard::AddLanguageStream(std::shared_ptr<rtl::TStream> stream) {
  if (!stream) return false;
  auto header = rtl::MakeOwned<TXuLgHeader>();
  header->SetAppID(appID_);
  header->SetAppVer(appVer_);
  // The id is known only after the header has been read, so the duplicate check comes second.
  if (!header->ReadHeader(*stream) || languages_->IndexOfLgID(header->LgID()) >= 0) return false;
  header->SetStream(std::move(stream));
  TXuLgHeader* added = header.release();
  // The full list owns the header from here on; the offered list merely points to it.
  languages_->Add(added);
  offered_->Add(added);
  RefreshLanguages();
  return true;
}

// Rebuilds the offered list from the allowed ids. Ids not registered, repeated or not numeric are
// passed over: with 9 and 12 registered, the lines "9", "7", "9" offer just 9. If nothing matches,
// every registered language is offered.
void TXLgWizard::RefreshLanguages() {
  offered_->Clear();
  for (int i = 0; i < allowedIDs_->Count(); ++i) {
    const int at = languages_->IndexOfLgID(static_cast<int32_t>(rtl::StrToIntDef(allowedIDs_->Get(i), -1)));
    if (at >= 0 && offered_->IndexOf(languages_->Header(at)) < 0) offered_->Add(languages_->Header(at));
  }
  if (offered_->Count() == 0)
    for (int i = 0; i < languages_->Count(); ++i) offered_->Add(languages_->Header(i));
  offered_->Sort();
  for (vl::TXLanguageControl* c : controls_) FillLanguageControl(c);
}

// Names are passed in offered order, so an index reported by the control is an index into that
// list and goes straight to SelectLanguage. The list must not change without a refill. A combo box
// shows the first entry when the current language is not offered; other kinds get -1.
void TXLgWizard::FillLanguageControl(vl::TXLanguageControl* control) {
  if (!control || g_suspended) return;
  std::vector<String> names;
  for (int i = 0; i < offered_->Count(); ++i) names.push_back(offered_->Header(i)->Name());
  int current = offered_->IndexOfLgID(CurrentXuLg().GetLangID());
  if (control->Kind() == vl::TXLanguageControl::TKind::ComboBox && current < 0 && !names.empty()) current = 0;
  control->Fill(names, current, [this](int index) { LanguageClick(index); });
}

void TXLgWizard::LanguageClick(int index) {
  if (index >= 0) SelectLanguage(index);
}

bool TXLgWizard::SelectLanguage(int index) {
  if (index < 0 || index >= offered_->Count()) return false;
  // Comes after the index check, so the early return cannot leave listeners suspended. Until the
  // resume below, nobody is called while the current language is half filled.
  SuspendLanguageChanged();
  bool loaded = false;
  // A language that fails to load leaves the texts as they were; the controls and listeners carry on.
  rtl::IgnoreErrors([&] {
    auto newProject = [this] {
      auto p = rtl::MakeOwned<TXuLgProject>();
      p->SetAppID(appID_);
      p->SetAppVer(appVer_);
      return p;
    };
    auto read = [](TXuLgProject& p, TXuLgHeader* from) {
      return from->Stream() ? p.ReadProject(*from->Stream()) : p.ReadProjectFile(from->Data());
    };
    auto project = newProject();
    loaded = read(*project, offered_->Header(index));
    if (!loaded) {
      // A failed read may already have copied header fields into the project, including the id and
      // version the filer expects, so the fallback starts from a new one.
      project = newProject();
      if (const int builtIn = offered_->IndexOfFirstBuiltIn(); builtIn >= 0)
        loaded = read(*project, offered_->Header(builtIn));
    }
    TXuLg& current = CurrentXuLg();
    current.Clear();
    for (int i = 0; i < project->Items()->Count(); ++i) {
      TXB* item = project->Items()->GetItem(i);
      item->Data()->DataStream()->SetPosition(0);
      current.AddItem(item->Name(), item->Data()->DataClass(), *item->Data()->DataStream());
    }
    // The items have been handed over, so the handler below receives a project with its header and
    // words but no items.
    project->Items()->Clear();
    current.LoadWords(*project->WordsStream(), true);
    if (OnLanguageChanged) OnLanguageChanged(this, project.get());
  });
  for (vl::TXLanguageControl* c : controls_) c->Select(index);
  ResumeLanguageChanged(true);
  return loaded;
}

// An id that is not offered selects the first entry, which is English whenever English is offered.
// With an empty list, index 0 is rejected and the result is false.
bool TXLgWizard::SelectLanguageID(int32_t id) {
  const int at = offered_->IndexOfLgID(id);
  return SelectLanguage(at >= 0 ? at : 0);
}

void TXLgsFilerGroup::Create() {
  vl::TXRStreamItemsFilerGroup::Create();
  SetName(String(kGroupLanguages));
  SetItemKind(vl::hkItem);
}

TXLgWizard& LgWizard() {
  static TXLgWizard* wizard = rtl::New<TXLgWizard>();  // lives until the process ends
  return *wizard;
}

// The header keeps this stream, so selecting the language later reads from memory. Writing leaves
// the position at the end, which ReadHeader resets. A second call returns false because the id is
// already registered.
bool AddBuiltInLanguages() {
  const std::string_view bytes = res::UninstallerEnglishLanguage();
  auto stream = std::make_shared<rtl::TMemoryStream>();
  stream->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  return LgWizard().AddLanguageStream(std::move(stream));
}

void RegisterLanguageClasses() {
  // TXB and TXBCollection share their names with the clock program's language classes, which documents name;
  // the uninstaller makes its own by their class, never by name.
  rtl::RegisterClasses({&TXuW::StaticClass(), &TXuLg::StaticClass(), &TXuLgHeader::StaticClass(),
                        &TXuLgProject::StaticClass(), &TXLgHeaderList::StaticClass(),
                        &TXLgIDStringList::StaticClass(), &TXLgWizard::StaticClass(),
                        &TXLgsFilerGroup::StaticClass()});
}

}  // namespace xu
