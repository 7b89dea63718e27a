/*
 * Holds the data a network job works with and turns parts of it into what the HTTP client needs.
 * The server list and the proxy settings are process-wide objects made on first use under one
 * mutex, which also guards the replaceable source of environment values. The field writers share
 * one base that appends name=value lines to whichever list a subclass supplies, and FormLines
 * converts such a list for posting. A job object owns its own servers, field lists and transfers,
 * so a worker can use them apart from the process-wide ones.
 */
#include "catalogue/net/netdata.h"

#include <memory>
#include <mutex>

#include "framework/core/app.h"
#include "framework/core/language.h"
#include "framework/core/locale.h"
#include "framework/core/strings_x.h"
#include "platform/os/process.h"

namespace vl {

namespace {

// The built-in servers (radix-8 digit groups), tried in this order.
// clang-format off
constexpr const char16_t* kPackedDomains[] = {
    u"017201450156016401510143015300560145017001410155016001540145",                  // zentick.example
    u"0172014501560164015101430153005501570156014500560145017001410155016001540145",  // zentick-one.example
    u"0172014501560164015101430153005501640167015700560145017001410155016001540145",  // zentick-two.example
    u"017201450156016401510143015300550164015001620145014500560145017001410155016001540145",  // -three
    u"01720145015601640151014301530055014601570165016200560145017001410155016001540145",  // zentick-four.example
};
// clang-format on

std::mutex globalsMutex;
// Guarded by globalsMutex while being made or released; the accessors hand out plain references
// that are used after the lock is gone. A reference must therefore not be kept past the matching
// Finalize call.
rtl::Owned<TXServerCollection> defaultServers;
rtl::Owned<TXProxySettings> proxySettings;
TXClientEnvironmentSource environmentSource;

// Fills the four digits from the right, taking the lowest four bits each time, so small values
// keep their leading zeros: 0x409 becomes "0409". Bits above the lowest sixteen are dropped.
String Hex4(uint32_t value) {
  static const char16_t kHex[] = u"0123456789abcdef";
  String s(4, u'0');
  for (int i = 3; i >= 0; --i, value >>= 4) s[static_cast<size_t>(i)] = kHex[value & 15];
  return s;
}

}  // namespace

// Leaves both screen sizes at 0, so with this source AddScreen writes "0x0" and a ratio digit of
// "0".
TXClientEnvironment DefaultClientEnvironment() {
  TXClientEnvironment env;
  TXVLLocale& locale = VLLocale();
  env.langID = locale.LangID();
  env.primaryLangID = locale.PrimaryLangID();
  env.localeName = locale.LocaleName();
  // Always four numbers, as the servers compare them.
  env.version = FormatVersion(ParseVersion(os::ProgramVersionText()));
  return env;
}

namespace {

// Copies the source under the lock but calls it after release. The mutex is not recursive, so a
// source that itself asked for ProxySettings or DefaultServerList would otherwise deadlock.
TXClientEnvironment CurrentEnvironment() {
  TXClientEnvironmentSource source;
  {
    std::lock_guard<std::mutex> lock(globalsMutex);
    source = environmentSource;
  }
  return source ? source() : DefaultClientEnvironment();
}

// The inverse of InterleaveEnds: the odd positions give the front, the even ones the back in reverse.
String UninterleaveEnds(StringView text) {
  // Characters at index 0, 2, 4 go to the front and those at 1, 3, 5 to the back, which is then
  // reversed. For "adbc" the front is "ab" and the back "dc", giving "abcd". An odd length leaves
  // the extra character in the front.
  String front, back;
  for (size_t i = 0; i < text.size(); ++i) (i % 2 == 0 ? front : back).push_back(text[i]);
  return front + String(back.rbegin(), back.rend());
}

}  // namespace

// ---- Servers

RTL_DEFINE_CLASS(TXServerItem) { b.Text(u"Domain", &TXServerItem::DomainText, &TXServerItem::SetDomainText); }

bool TXServerItem::DoAssign(rtl::TPersistent* source) {
  // A source of another type leaves the domain alone; the base class still gets its turn with it.
  if (auto* other = dynamic_cast<TXServerItem*>(source)) domain_ = other->domain_;
  return TXCollectionItem::DoAssign(source);
}

RTL_DEFINE_CLASS(TXServerCollection) {}

TXServerItem* TXServerCollection::AddDomain(const RawByteString& domain) {
  TXServerItem* item = Add();
  item->SetDomain(domain);
  return item;
}

TXServerItem* TXServerCollection::AddPackedDomain(StringView packed) {
  return AddDomain(DigitGroupsToBytes(packed, 8));
}

RawByteString TXServerCollection::Text() const {
  RawByteString text;
  for (int i = 0; i < Count(); ++i) text += GetItem(i)->Domain() + "\r\n";
  return text;
}

// The lock makes creation happen once even when two threads ask at the same time. After
// FinalizeDefaultServerList, the next call builds a fresh list from the packed names, so earlier
// changes to the list are gone.
TXServerCollection& DefaultServerList() {
  std::lock_guard<std::mutex> lock(globalsMutex);
  if (!defaultServers) {
    defaultServers = rtl::MakeOwned<TXServerCollection>(nullptr);
    for (const char16_t* packed : kPackedDomains) defaultServers->AddPackedDomain(packed);
  }
  return *defaultServers;
}

void FinalizeDefaultServerList() {
  std::lock_guard<std::mutex> lock(globalsMutex);
  defaultServers.reset();
}

// ---- Proxy

RTL_DEFINE_CLASS(TXProxySettings) {
  b.Boolean(u"ProxyEnabled", &TXProxySettings::ProxyEnabled, &TXProxySettings::SetProxyEnabled);
  b.Integer(u"ProxyPort", &TXProxySettings::ProxyPort, &TXProxySettings::SetProxyPort);
  b.Text(u"ProxyServer", &TXProxySettings::ProxyServer, &TXProxySettings::SetProxyServer);
  // User name and password are published only through this joined property; they have no entries
  // of their own.
  b.Text(u"ProxyData", &TXProxySettings::ProxyData, &TXProxySettings::SetProxyData);
}

// Packing takes three steps: UTF-8 bytes, radix-36 digit groups, then the interleaving of both
// ends. SetProxyData undoes them in the opposite order, so a change to one method needs the same
// change in the other.
String TXProxySettings::ProxyData() const {
  return InterleaveEnds(BytesToDigitGroups(rtl::StringToUtf8(userName_ + u"|" + password_), 36));
}

void TXProxySettings::SetProxyData(const String& value) {
  const String joined = rtl::Utf8ToString(DigitGroupsToBytes(UninterleaveEnds(value), 36));
  // The first bar separates the two parts, so a password may contain bars itself: "ann|x|y" gives
  // the user "ann" and the password "x|y". Without a bar the whole text becomes the user name and
  // the password is emptied.
  const size_t bar = joined.find(u'|');
  userName_ = joined.substr(0, bar);
  password_ = bar == String::npos ? String() : joined.substr(bar + 1);
}

void TXProxySettings::Clear() {
  enabled_ = false;
  port_ = 0;
  server_.clear();
  userName_.clear();
  password_.clear();
}

// Writes all four proxy fields in both cases. Clearing them when the proxy is off matters for a
// client that was set up before, as it would otherwise go on using the earlier proxy.
void TXProxySettings::ApplyTo(net::THTTPClient& client) const {
  if (!enabled_) {
    client.ProxyServer.clear();
    client.ProxyPort = 0;
    client.ProxyUsername.clear();
    client.ProxyPassword.clear();
    return;
  }
  client.ProxyServer = rtl::StringToUtf8(server_);
  client.ProxyPort = port_;
  client.ProxyUsername = rtl::StringToUtf8(userName_);
  client.ProxyPassword = rtl::StringToUtf8(password_);
}

bool TXProxySettings::DoAssign(rtl::TPersistent* source) {
  if (auto* other = dynamic_cast<TXProxySettings*>(source)) {
    enabled_ = other->enabled_;
    port_ = other->port_;
    server_ = other->server_;
    userName_ = other->userName_;
    password_ = other->password_;
  }
  return TXPersistent::DoAssign(source);
}

TXProxySettings& ProxySettings() {
  std::lock_guard<std::mutex> lock(globalsMutex);
  if (!proxySettings) proxySettings = rtl::MakeOwned<TXProxySettings>();
  return *proxySettings;
}

void FinalizeProxySettings() {
  std::lock_guard<std::mutex> lock(globalsMutex);
  proxySettings.reset();
}

// ---- Form field writers

void SetClientEnvironmentSource(TXClientEnvironmentSource source) {
  std::lock_guard<std::mutex> lock(globalsMutex);
  environmentSource = std::move(source);
}

// Scales by ten before dividing and keeps the last digit: 1920 by 1080 gives 19200 / 1080 = 17,
// hence "7", and 1280 by 1024 gives 12, hence "2". The 64-bit product cannot overflow for large
// widths.
String ScreenRatioDigit(int width, int height) {
  if (height <= 0 || width < 0) return u"0";
  // Integer arithmetic gives the digit of the float quotient without rounding traps.
  return rtl::IntToStr((10 * static_cast<int64_t>(width) / height) % 10);
}

RTL_DEFINE_CLASS(TXCustomHTTPParamsWriter) { b.Implements<IXHTTPParamsWriter>(); }
RTL_DEFINE_CLASS(TXPostParamsStringsWriter) {}
RTL_DEFINE_CLASS(TXPostParamsWriter) {}

// Appends without looking for an earlier line of the same name, so adding a name twice gives two
// lines. The returned pointer is the writer itself, for chaining; the caller's counted pointer has
// to keep it alive meanwhile.
IXHTTPParamsWriter* TXCustomHTTPParamsWriter::Add(const String& name, const String& value) {
  Lines().Add(name + u"=" + value);
  return this;
}

IXHTTPParamsWriter* TXCustomHTTPParamsWriter::AddLocale() {
  // Taken once, so the fields added below come from the same snapshot even if the source is
  // replaced meanwhile.
  const TXClientEnvironment env = CurrentEnvironment();
  Add(u"lg", LgIDText());
  Add(u"lgiso", CurrentLg().GetText(2));
  Add(u"loc", Hex4(env.langID));
  Add(u"locp", Hex4(env.primaryLangID));
  Add(u"lociso", env.localeName);
  return this;
}

IXHTTPParamsWriter* TXCustomHTTPParamsWriter::AddScreen() {
  const TXClientEnvironment env = CurrentEnvironment();
  Add(u"scr", rtl::IntToStr(env.screenWidth) + u"x" + rtl::IntToStr(env.screenHeight));
  Add(u"scrr", ScreenRatioDigit(env.screenWidth, env.screenHeight));
  return this;
}

IXHTTPParamsWriter* TXCustomHTTPParamsWriter::AddVersion() {
  return Add(u"version", CurrentEnvironment().version);
}

IXHTTPParamsWriter* TXCustomHTTPParamsWriter::AddEnvironment() {
  AddLocale();
  return AddScreen();
}

IXHTTPParamsWriter* TXCustomHTTPParamsWriter::AddAppInfo(const String& app, const String& release,
                                                         const String& cgi) {
  Add(u"app", app);
  Add(u"release", release);
  return Add(u"cgi", cgi);
}

String TXCustomHTTPParamsWriter::GetLines() { return Lines().Text(); }

TXPostParamsWriter::TXPostParamsWriter(const String& text) : list_(rtl::New<rtl::TStringList>()) {
  list_->SetText(text);
}

// Discards what the list held, whereas ParamsWriterFor appends to it. Both writers keep only a
// pointer, so the list must outlive them.
rtl::IPtr<IXHTTPParamsWriter> NewParamsWriter(rtl::TStrings& list) {
  list.Clear();
  return ParamsWriterFor(list);
}

rtl::IPtr<IXHTTPParamsWriter> ParamsWriterFor(rtl::TStrings& list) {
  return CreateCounted<TXPostParamsStringsWriter>(cmInterlocked, &list);
}

rtl::IPtr<IXHTTPParamsWriter> NewOwnedParamsWriter(const String& text) {
  return CreateCounted<TXPostParamsWriter>(cmInterlocked, text);
}

std::vector<std::string> FormLines(const rtl::TStrings& list) {
  std::vector<std::string> lines;
  lines.reserve(static_cast<size_t>(list.Count()));
  for (int i = 0; i < list.Count(); ++i) lines.push_back(rtl::StringToUtf8(list[i]));
  return lines;
}

// ---- Transfers

RTL_DEFINE_CLASS(TXNetFileItem) {}

TXNetFileItem::TXNetFileItem(rtl::TCollection* collection)
    : TXCollectionItem(collection),
      params_(rtl::New<rtl::TStringList>()),
      data_(rtl::New<rtl::TMemoryStream>()) {}

// Copies the contents of the field list and the data stream into this item's own objects, so the
// two items share neither. The stream ends up at position 0, ready to be read from its start.
bool TXNetFileItem::DoAssign(rtl::TPersistent* source) {
  if (auto* other = dynamic_cast<TXNetFileItem*>(source)) {
    URL = other->URL;
    FileName = other->FileName;
    Spare = other->Spare;
    params_->Assign(other->params_.get());
    Post = other->Post;
    data_->Clear();
    if (other->data_->Size() > 0) data_->Write(other->data_->Memory(), other->data_->Size());
    data_->SetPosition(0);
    Size = other->Size;
    Notify = other->Notify;
    Done = other->Done;
  }
  return TXCollectionItem::DoAssign(source);
}

RTL_DEFINE_CLASS(TXNetFileCollection) {}

// An index outside the list gives 0, but a valid one may still give -1 for a size that is not
// known yet.
int64_t TXNetFileCollection::CurrentSize() const {
  return CurrentIndex >= 0 && CurrentIndex < Count() ? GetItem(CurrentIndex)->Size : 0;
}

// Returns the first matching item rather than an index, and null when the address is not listed.
TXNetFileItem* TXNetFileCollection::IndexOfURL(const String& url) const {
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->URL == url) return GetItem(i);
  return nullptr;
}

TXNetFileItem* TXNetFileCollection::AddFile(const String& url, const String& fileName,
                                            const String& fieldsText, bool notify) {
  // The fields pass through a string list so that both sides of the comparison have the same line
  // ends; comparing the raw text could miss a duplicate that differs only there.
  auto fields = rtl::MakeOwned<rtl::TStringList>();
  fields->SetText(fieldsText);
  // The same address, file name and fields return the item already present, whose Notify flag
  // stays as it was. The same address with other fields is a separate transfer.
  for (int i = 0; i < Count(); ++i) {
    TXNetFileItem* item = GetItem(i);
    if (item->URL == url && item->FileName == fileName && item->Params().Text() == fields->Text())
      return item;
  }
  TXNetFileItem* item = Add();
  item->URL = url;
  item->FileName = fileName;
  item->Params().SetText(fieldsText);
  // The presence of fields alone decides between a post and a plain get.
  item->Post = !fieldsText.empty();
  item->Notify = notify;
  return item;
}

// Items whose URL is empty are passed over, since they will not be fetched. A size of 0 counts as
// known, and an empty list gives true.
bool TXNetFileCollection::AllSizesKnown() const {
  for (int i = 0; i < Count(); ++i)
    if (!GetItem(i)->URL.empty() && GetItem(i)->Size == -1) return false;
  return true;
}

// ---- One network job

RTL_DEFINE_CLASS(TXInternetDataFiler) {}

TXInternetDataFiler::TXInternetDataFiler(rtl::TComponent* owner)
    : rtl::TComponent(owner),
      servers_(rtl::New<TXServerCollection>(nullptr)),
      refreshFields_(rtl::New<rtl::TStringList>()),
      dateCheckFields_(rtl::New<rtl::TStringList>()),
      requestFields_(rtl::New<rtl::TStringList>()),
      files_(rtl::New<TXNetFileCollection>(nullptr)) {}

TXInternetDataFiler::~TXInternetDataFiler() = default;

void RegisterNetDataClasses() {
  // Includes each class defined above with RTL_DEFINE_CLASS, the abstract writer among them; a new
  // class of that kind belongs in this list too.
  rtl::RegisterClasses({&TXServerItem::StaticClass(), &TXServerCollection::StaticClass(),
                        &TXProxySettings::StaticClass(), &TXCustomHTTPParamsWriter::StaticClass(),
                        &TXPostParamsStringsWriter::StaticClass(), &TXPostParamsWriter::StaticClass(),
                        &TXNetFileItem::StaticClass(), &TXNetFileCollection::StaticClass(),
                        &TXInternetDataFiler::StaticClass()});
}

}  // namespace vl
