// The plain data of the network client: the servers, the process-wide proxy settings, the writers that fill a
// form post with the program's standard fields, the transfers of one job and the description of one job.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "framework/core/classes.h"
#include "framework/core/collections.h"
#include "framework/persistence/filer.h"
#include "platform/net/http.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/objects.h"
#include "platform/rtl/streams.h"

namespace vl {

using rtl::RawByteString;

// ---- Servers
// -----------------------------------------------------------------------------------------------

class TXServerItem : public TXCollectionItem {
  RTL_CLASS(TXServerItem, TXCollectionItem)
 public:
  explicit TXServerItem(rtl::TCollection* collection) : TXCollectionItem(collection) {}

  // Without scheme and without the "www." prefix.
  const RawByteString& Domain() const { return domain_; }
  void SetDomain(const RawByteString& value) { domain_ = value; }
  String DomainText() const { return rtl::Utf8ToString(domain_); }
  void SetDomainText(const String& value) { domain_ = rtl::StringToUtf8(value); }
  // Servers are reached over HTTPS only, with the certificate and host name verified: the catalogue decides
  // what the program downloads and runs.
  RawByteString BaseURL() const { return "https://www." + domain_; }

 protected:
  bool DoAssign(rtl::TPersistent* source) override;

 private:
  RawByteString domain_;
};

class TXServerCollection : public TXCollection<TXServerItem> {
  RTL_CLASS(TXServerCollection, TXCollection<TXServerItem>)
 public:
  explicit TXServerCollection(rtl::TPersistent* owner = nullptr) : TXCollection<TXServerItem>(owner) {}

  TXServerItem* AddDomain(const RawByteString& domain);
  // The domain unpacked from radix-8 digit groups.
  TXServerItem* AddPackedDomain(StringView packed);
  // Every domain followed by CR LF, in list order.
  RawByteString Text() const;
  // Set when a server-list refresh replaced the contents; cleared when a job copies the list in.
  bool Changed() const { return changed_; }
  void SetChanged(bool value) { changed_ = value; }

 private:
  bool changed_ = false;
};

// The built-in servers, in the order in which they are tried; made on first use.
TXServerCollection& DefaultServerList();
void FinalizeDefaultServerList();

// ---- Proxy
// -------------------------------------------------------------------------------------------------

class TXProxySettings : public TXPersistent {
  RTL_CLASS(TXProxySettings, TXPersistent)
 public:
  TXProxySettings() = default;

  bool ProxyEnabled() const { return enabled_; }
  void SetProxyEnabled(bool value) { enabled_ = value; }
  int32_t ProxyPort() const { return port_; }
  void SetProxyPort(int32_t value) { port_ = value; }
  String ProxyServer() const { return server_; }
  void SetProxyServer(const String& value) { server_ = value; }
  // User name and password joined by "|", in the framework's packed text form.
  String ProxyData() const;
  void SetProxyData(const String& value);
  const String& UserName() const { return userName_; }
  void SetUserName(const String& value) { userName_ = value; }
  const String& Password() const { return password_; }
  void SetPassword(const String& value) { password_ = value; }

  void Clear() override;
  void ApplyTo(net::THTTPClient& client) const;

 protected:
  bool DoAssign(rtl::TPersistent* source) override;

 private:
  bool enabled_ = false;
  int32_t port_ = 0;
  String server_;
  String userName_;
  String password_;
};

// The process-wide settings, made on first use in the cleared state.
TXProxySettings& ProxySettings();
void FinalizeProxySettings();

// ---- Form field writers
// ------------------------------------------------------------------------------------

struct IXHTTPParamsWriter : public virtual rtl::IInterface {
  RTL_INTERFACE(IXHTTPParamsWriter, "{5B8D6C2E-3F0A-4E21-9C7B-1A2D3E4F5061}")
  virtual IXHTTPParamsWriter* Add(const String& name, const String& value) = 0;
  virtual IXHTTPParamsWriter* AddLocale() = 0;
  virtual IXHTTPParamsWriter* AddScreen() = 0;
  virtual IXHTTPParamsWriter* AddVersion() = 0;
  virtual IXHTTPParamsWriter* AddEnvironment() = 0;
  virtual IXHTTPParamsWriter* AddAppInfo(const String& app, const String& release, const String& cgi) = 0;
  virtual String GetLines() = 0;
};

// The values of the environment fields; tests and the program may replace the source.
struct TXClientEnvironment {
  uint32_t langID = 0;         // the user's language id
  uint32_t primaryLangID = 0;  // its primary language id
  String localeName;           // "ll-CC"
  int screenWidth = 0;         // primary screen, pixels
  int screenHeight = 0;
  String version;  // the running program's version text
};
using TXClientEnvironmentSource = std::function<TXClientEnvironment()>;
// The user's locale and the program's four-number version; no screen (the user-interface layer adds it).
TXClientEnvironment DefaultClientEnvironment();
// Null restores the default: the user's locale and the program's version, with no screen size.
void SetClientEnvironmentSource(TXClientEnvironmentSource source);
// The first decimal digit of width / height; "0" for a height of 0.
String ScreenRatioDigit(int width, int height);

class TXCustomHTTPParamsWriter : public TXManagedObject, public virtual IXHTTPParamsWriter {
  RTL_CLASS(TXCustomHTTPParamsWriter, TXManagedObject)
 public:
  TXCustomHTTPParamsWriter() = default;

  IXHTTPParamsWriter* Add(const String& name, const String& value) override;
  IXHTTPParamsWriter* AddLocale() override;
  IXHTTPParamsWriter* AddScreen() override;
  IXHTTPParamsWriter* AddVersion() override;
  IXHTTPParamsWriter* AddEnvironment() override;
  IXHTTPParamsWriter* AddAppInfo(const String& app, const String& release, const String& cgi) override;
  String GetLines() override;

 protected:
  virtual rtl::TStrings& Lines() = 0;
};

// Writes into a list it does not own.
class TXPostParamsStringsWriter : public TXCustomHTTPParamsWriter {
  RTL_CLASS(TXPostParamsStringsWriter, TXCustomHTTPParamsWriter)
 public:
  explicit TXPostParamsStringsWriter(rtl::TStrings* list) : list_(list) {}

 protected:
  rtl::TStrings& Lines() override { return *list_; }

 private:
  rtl::TStrings* list_;
};

// Owns a list filled from a text.
class TXPostParamsWriter : public TXCustomHTTPParamsWriter {
  RTL_CLASS(TXPostParamsWriter, TXCustomHTTPParamsWriter)
 public:
  explicit TXPostParamsWriter(const String& text);

 protected:
  rtl::TStrings& Lines() override { return *list_; }

 private:
  rtl::Owned<rtl::TStringList> list_;
};

rtl::IPtr<IXHTTPParamsWriter> NewParamsWriter(rtl::TStrings& list);
rtl::IPtr<IXHTTPParamsWriter> ParamsWriterFor(rtl::TStrings& list);
rtl::IPtr<IXHTTPParamsWriter> NewOwnedParamsWriter(const String& text);

// The lines of a list as UTF-8 "name=value" lines for a form post.
std::vector<std::string> FormLines(const rtl::TStrings& list);

// ---- Transfers
// ---------------------------------------------------------------------------------------------

class TXNetFileItem : public TXCollectionItem {
  RTL_CLASS(TXNetFileItem, TXCollectionItem)
 public:
  explicit TXNetFileItem(rtl::TCollection* collection);

  String URL;
  String FileName;  // empty for a transfer into memory
  String Spare;     // cleared when made, never read
  rtl::TStringList& Params() { return *params_; }
  bool Post = false;
  rtl::TMemoryStream& Data() { return *data_; }
  int64_t Size = -1;
  bool Notify = false;
  bool Done = false;

 protected:
  bool DoAssign(rtl::TPersistent* source) override;

 private:
  rtl::Owned<rtl::TStringList> params_;
  rtl::Owned<rtl::TMemoryStream> data_;
};

class TXNetFileCollection : public TXCollection<TXNetFileItem> {
  RTL_CLASS(TXNetFileCollection, TXCollection<TXNetFileItem>)
 public:
  explicit TXNetFileCollection(rtl::TPersistent* owner = nullptr) : TXCollection<TXNetFileItem>(owner) {}

  int32_t CurrentIndex = 0;
  int64_t CurrentSize() const;
  TXNetFileItem* IndexOfURL(const String& url) const;
  TXNetFileItem* AddFile(const String& url, const String& fileName, const String& fieldsText, bool notify);
  bool AllSizesKnown() const;
};

// ---- One network job
// ---------------------------------------------------------------------------------------

// Option bits of a job.
constexpr uint8_t kNetToMemory = 1;
constexpr uint8_t kNetRequestFirst = 2;
constexpr uint8_t kNetDateCheck = 4;
constexpr uint8_t kNetHandFilesToUI = 8;

class TXInternetDataFiler : public rtl::TComponent {
  RTL_CLASS(TXInternetDataFiler, rtl::TComponent)
 public:
  explicit TXInternetDataFiler(rtl::TComponent* owner);
  ~TXInternetDataFiler() override;

  TXServerCollection* CallerServers = nullptr;  // not owned
  TXServerCollection& Servers() { return *servers_; }
  rtl::TStringList& RefreshFields() { return *refreshFields_; }
  rtl::TStringList& DateCheckFields() { return *dateCheckFields_; }
  rtl::TStringList& RequestFields() { return *requestFields_; }
  RawByteString CgiPath;
  RawByteString BaseURL;
  rtl::TDateTime LastCheckDate = 0;
  TXNetFileCollection& Files() { return *files_; }
  TXFiler* ReplyFiler() const { return replyFiler_.get(); }
  void SetReplyFiler(rtl::Owned<TXFiler> filer) { replyFiler_ = std::move(filer); }
  rtl::TObject* Target() const { return target_.get(); }
  void SetTarget(rtl::Owned<rtl::TObject> target) { target_ = std::move(target); }
  uint8_t ProgressStyle = 0;
  uint8_t Options = 0;

 private:
  rtl::Owned<TXServerCollection> servers_;
  rtl::Owned<rtl::TStringList> refreshFields_;
  rtl::Owned<rtl::TStringList> dateCheckFields_;
  rtl::Owned<rtl::TStringList> requestFields_;
  rtl::Owned<TXNetFileCollection> files_;
  rtl::Owned<TXFiler> replyFiler_;
  rtl::Owned<rtl::TObject> target_;
};

void RegisterNetDataClasses();

}  // namespace vl
