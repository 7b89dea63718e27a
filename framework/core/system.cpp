/*
 * Gathers folder and machine names once and substitutes them for markers in text, opens files and
 * addresses through the platform layer, and reads or writes published properties named by a path.
 * The object holding the names is made on first use and stays hooked into the path-macro expansion
 * until it is freed. The property functions share one route: the path is walked to the object that
 * holds the last name, the property is looked up there, and its kind picks the conversion. Ordinal
 * values pass a range check before they are stored.
 */
#include "framework/core/system.h"

#include <climits>
#include <utility>
#include <vector>

#include "framework/core/io.h"
#include "framework/core/strings_x.h"
#include "platform/os/files.h"
#include "platform/os/filesystem.h"
#include "platform/os/shell.h"
#include "platform/rtl/format.h"

namespace vl {

using rtl::PropInfo;
using rtl::TObject;
using rtl::TypeKind;

// ---- System values -------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXVLSystem) {}

namespace {
String FolderOf(const std::string& native) {
  // Empty stays empty, because Initialize tests the result to decide whether home_ needs its
  // fallback.
  return native.empty() ? String() : os::IncludeTrailingPathDelimiter(rtl::Utf8ToString(native));
}
}  // namespace

void TXVLSystem::Initialize() {
  TXInitializableObject::Initialize();
  win_ = u"/usr/";
  sys_ = u"/usr/lib/";
  tmp_ = os::TempFolder();
  pf_ = os::SpecialFolderPath(os::CSIDL_PROGRAM_FILES);
  wpf_.clear();
  // Must be read before the home, application data and music folders, which fall back on it when
  // they come back empty.
  myDoc_ = os::SpecialFolderPath(os::CSIDL_PERSONAL);
  home_ = FolderOf(os::HomeFolder());
  if (home_.empty()) home_ = myDoc_;
  desk_ = os::SpecialFolderPath(os::CSIDL_DESKTOP);
  appData_ = os::SpecialFolderPath(os::CSIDL_APPDATA);
  if (appData_.empty()) appData_ = myDoc_;
  myMusic_ = os::SpecialFolderPath(os::CSIDL_MYMUSIC);
  if (myMusic_.empty()) myMusic_ = myDoc_ + u"My Music/";
  com_ = os::ComputerName();
  user_ = os::UserName();
  // Comes after the fields are filled, so an expansion cannot meet half-set values. The flag tells
  // the destructor that there is a registration to remove.
  RegisterPathMacroExpander(TXConstMonadicFunction::Of<&TXVLSystem::ExpandMacros>(this));
  expanderRegistered_ = true;
}

TXVLSystem::~TXVLSystem() {
  if (expanderRegistered_)
    UnregisterPathMacroExpander(TXConstMonadicFunction::Of<&TXVLSystem::ExpandMacros>(this));
}

String TXVLSystem::ExpandMacros(const String& text) const {
  if (text.find(u'<') == String::npos) return text;
  const std::pair<StringView, const String*> macros[] = {
      {u"<win>", &win_},     {u"<sys>", &sys_},         {u"<tmp>", &tmp_},   {u"<pf>", &pf_},
      {u"<wpf>", &wpf_},     {u"<home>", &home_},       {u"<desk>", &desk_}, {u"<appdata>", &appData_},
      {u"<mydoc>", &myDoc_}, {u"<mymusic>", &myMusic_}, {u"<com>", &com_},   {u"<user>", &user_}};
  String r = text;
  // The macros are replaced one after another over the whole text, so a value already put in is
  // searched again for later macros: "<user>" inside the home folder's name would be replaced,
  // "<tmp>" would stay. The empty "<wpf>" simply vanishes from the text.
  for (const auto& [macro, value] : macros) r = ReplaceAll(macro, *value, r);
  return r;
}

namespace {
TXVLSystem* g_system = nullptr;
}

TXVLSystem& VLSystem() {
  if (!g_system) g_system = TXVLSystem::NewInstance();
  return *g_system;
}

// The pointer is cleared before the object is freed, so a VLSystem call made during destruction
// does not get the dying instance. References handed out earlier are invalid afterwards.
void FinalizeSystem() { rtl::Free(std::exchange(g_system, nullptr)); }

String ExpandSystemMacros(StringView text) { return VLSystem().ExpandMacros(String(text)); }

// ---- Shell ---------------------------------------------------------------------------------------------

namespace {

bool IsOpenVerb(StringView verb) { return verb.empty() || rtl::SameText(verb, u"open"); }

String Unquoted(StringView file) {
  // The length test keeps a lone quote character from counting as both ends. One pair is removed,
  // so "" in quotes becomes empty, which ShellExecuteFile refuses.
  if (file.size() >= 2 && file.front() == u'"' && file.back() == u'"') file = file.substr(1, file.size() - 2);
  return String(file);
}

// Where the shell looks for a relative name: in the working folder when one is given, else in the current
// one.
String InFolder(const String& file, StringView folder) {
  // file must not be empty, since front() is read first; ShellExecuteFile checks that before
  // calling.
  if (file.front() == u'/' || folder.empty()) return file;
  return os::IncludeTrailingPathDelimiter(folder) + file;
}

}  // namespace

bool ShellExecuteFile(StringView verb, StringView file, StringView params, StringView folder) {
  if (!IsOpenVerb(verb)) return false;
  const String target = Unquoted(file);
  if (target.empty()) return false;
  if (os::IsOpenableAddress(target)) return os::OpenAddress(target);
  const String path = InFolder(target, folder);
  std::string native;
  os::FileAttributes attrs;
  if (os::NativePath(path, native) && os::CurrentFileSystem().Attributes(native, true, attrs) == 0) {
    // 0111 is octal for the execute bits of owner, group and others, and one of them is enough:
    // 0755 starts the program, 0644 falls through to OpenFile. The Regular test is needed because
    // folders commonly carry these bits too.
    if (attrs.kind == os::FileKind::Regular && (attrs.permissions & 0111) != 0)
      return os::StartProgram(path, os::CommandLineToArgs(params), folder);
    return os::OpenFile(path);
  }
  // A bare name that is not here is a program the system may find in its search path.
  if (target.find(u'/') == String::npos)
    return os::StartProgram(target, os::CommandLineToArgs(params), folder);
  return false;
}

bool ShellExecuteQuoted(StringView verb, StringView file, StringView params, StringView folder) {
  return ShellExecuteFile(verb, file, params, folder);
}

bool ShellOpen(StringView fileOrAddress) {
  const String target = Unquoted(fileOrAddress);
  return os::IsOpenableAddress(target) ? os::OpenAddress(target) : os::OpenFile(target);
}

bool OpenMailTo(StringView address) {
  String target(address);
  if (target.find(u"mailto:") == String::npos) target = u"mailto:" + target;
  return os::OpenAddress(target);
}

String GetSpecialFolderPath(int folder) { return os::SpecialFolderPath(folder); }

// ---- Properties by path --------------------------------------------------------------------------------

namespace {

// "Name" or "Name[index]"; false when the brackets are malformed or the index is not a small decimal.
bool SplitIndexedName(StringView part, StringView& name, int& index) {
  // -1 tells the caller that no index was written, which differs from an index of 0.
  index = -1;
  size_t open = part.find(u'[');
  if (open == StringView::npos) {
    name = part;
    return part.find(u']') == StringView::npos;
  }
  if (part.back() != u']') return false;
  // For "Items[12]", open is 5 and the size 9, so two characters are taken from position 6: "12".
  // In "A[1][2]" the piece is "1][2", which the digit loop rejects.
  StringView digits = part.substr(open + 1, part.size() - open - 2);
  // Nine digits give at most 999999999, so v cannot overflow a 32-bit int in the loop.
  if (digits.empty() || digits.size() > 9) return false;
  int v = 0;
  for (char16_t c : digits) {
    if (c < u'0' || c > u'9') return false;
    v = v * 10 + (c - u'0');
  }
  name = part.substr(0, open);
  index = v;
  return true;
}

const PropInfo* FindProp(const TObject* obj, StringView name) {
  return name.empty() ? nullptr : obj->ClassType().FindProperty(name);
}

// The resolved property, or null.
const PropInfo* Resolve(TObject* root, StringView path, TObject*& holder) {
  // Works on a copy, because ResolvePropertyPath cuts its argument down to the last name, which is
  // then looked up on the holder.
  String rest(path);
  holder = ResolvePropertyPath(root, rest);
  return holder ? FindProp(holder, rest) : nullptr;
}

bool InRange(int64_t v, int64_t lo, int64_t hi) { return v >= lo && v <= hi; }

// Whether the value fits an ordinal property's type.
bool FitsOrdinal(const PropInfo& p, int64_t v) {
  switch (p.Kind) {
    case TypeKind::Integer: return InRange(v, INT32_MIN, UINT32_MAX);  // signed or unsigned 32 bits
    case TypeKind::Int64: return true;
    case TypeKind::Enumeration:
      // With three names the values 0 to 2 fit; an empty name list makes the upper bound -1, so
      // nothing fits.
      return p.EnumType && InRange(v, 0, static_cast<int64_t>(p.EnumType->Names.size()) - 1);
    case TypeKind::Set: return InRange(v, 0, UINT32_MAX);
    case TypeKind::Char: return InRange(v, 0, 0xFFFF);
    default: return false;
  }
}

}  // namespace

TObject* ResolvePropertyPath(TObject* root, String& path) {
  if (!root) return nullptr;
  // rest is a view into path, and path is not assigned until the walk has succeeded, which is how
  // a failure leaves it unchanged. "Box:Items[2].Caption" goes to the component Box, then to item
  // 2 of its Items, and ends with path set to "Caption".
  StringView rest = path;
  TObject* obj = root;
  if (size_t colon = rest.find(u':'); colon != StringView::npos) {
    auto* owner = dynamic_cast<rtl::TComponent*>(root);
    StringView name = rest.substr(0, colon);
    rtl::TComponent* child = owner && !name.empty() ? owner->FindComponent(name) : nullptr;
    if (!child) return nullptr;
    obj = child;
    rest.remove_prefix(colon + 1);
  }
  for (size_t dot = rest.find(u'.'); dot != StringView::npos; dot = rest.find(u'.')) {
    StringView name;
    int index = -1;
    if (!SplitIndexedName(rest.substr(0, dot), name, index)) return nullptr;
    const PropInfo* p = FindProp(obj, name);
    if (!p || p->Kind != TypeKind::Class) return nullptr;
    TObject* sub = rtl::GetObjectProp(obj, *p);
    // Without an index the collection object itself is the next step. With one, a property that is
    // not a collection, or an index at or past Count, turns sub into null and ends the walk.
    if (sub && index >= 0) {
      auto* items = dynamic_cast<rtl::TCollection*>(sub);
      sub = items && index < items->Count() ? items->GetItem(index) : nullptr;
    }
    if (!sub) return nullptr;
    obj = sub;
    rest.remove_prefix(dot + 1);
  }
  // The last name is looked up as written, without splitting off brackets, so an index has its
  // effect only before a ".".
  if (!FindProp(obj, rest)) return nullptr;
  path = String(rest);
  return obj;
}

bool GetPropertyText(TObject* root, StringView path, String& text) {
  // Cleared before the path is read, so a failed call leaves text empty; path must therefore not
  // be a view of text.
  text.clear();
  TObject* obj = nullptr;
  const PropInfo* p = Resolve(root, path, obj);
  if (!p) return false;
  switch (p->Kind) {
    case TypeKind::Integer:
    case TypeKind::Int64: text = rtl::IntToStr(rtl::GetOrdProp(obj, *p)); return true;
    case TypeKind::Enumeration: text = rtl::GetEnumProp(obj, *p); return true;
    case TypeKind::Set:
      if (!p->SetType) return false;
      text = rtl::SetToString(*p->SetType, static_cast<uint32_t>(rtl::GetOrdProp(obj, *p)), false);
      return true;
    case TypeKind::Char: text = String(1, static_cast<char16_t>(rtl::GetOrdProp(obj, *p))); return true;
    case TypeKind::Float: text = rtl::FloatToStr(rtl::GetFloatProp(obj, *p)); return true;
    case TypeKind::String: text = rtl::GetStrProp(obj, *p); return true;
    default: return false;
  }
}

// Float and string values are stored inside the switch. The other accepted kinds only fill v there
// and meet again at the range check below it.
bool SetPropertyText(TObject* root, StringView path, const String& text) {
  TObject* obj = nullptr;
  const PropInfo* p = Resolve(root, path, obj);
  if (!p || !p->IsWritable()) return false;
  int64_t v = 0;
  switch (p->Kind) {
    case TypeKind::Integer:
    case TypeKind::Int64:
      if (!rtl::TryStrToInt64(text, v)) return false;
      break;
    case TypeKind::Enumeration:
      if (!p->EnumType || (v = p->EnumType->IndexOf(rtl::Trim(text))) < 0) return false;
      break;
    case TypeKind::Set: {
      if (!p->SetType) return false;
      bool allKnown = false;
      v = rtl::StringToSet(*p->SetType, text, &allKnown);
      // One unknown member refuses the whole text, so a set is never stored in part.
      if (!allKnown) return false;
      break;
    }
    case TypeKind::Char:
      // Counts UTF-16 units: a character that needs a surrogate pair has size 2 and is refused.
      if (text.size() != 1) return false;
      v = text[0];
      break;
    case TypeKind::Float: {
      double d = 0;
      if (!rtl::TryStrToFloat(text, d)) return false;
      rtl::SetFloatProp(obj, *p, d);
      return true;
    }
    case TypeKind::String: rtl::SetStrProp(obj, *p, text); return true;
    default: return false;
  }
  // Parsing alone is not enough: "5000000000" is a valid 64-bit number but is over 4294967295, so
  // an Integer property refuses it.
  if (!FitsOrdinal(*p, v)) return false;
  rtl::SetOrdProp(obj, *p, v);
  return true;
}

bool SetPropertyInt64(TObject* root, StringView path, int64_t value) {
  TObject* obj = nullptr;
  const PropInfo* p = Resolve(root, path, obj);
  // FitsOrdinal answers false for floats, strings and objects, which keeps SetOrdProp away from
  // properties of those kinds.
  if (!p || !p->IsWritable() || !FitsOrdinal(*p, value)) return false;
  rtl::SetOrdProp(obj, *p, value);
  return true;
}

void RegisterSystemClasses() { rtl::RegisterClasses({&TXVLSystem::StaticClass()}); }

}  // namespace vl
