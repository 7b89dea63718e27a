// The uninstaller's languages: the current language's word table with its 12-letter text ids, the language
// headers and projects, the language-changed callbacks and the language manager. Language files are the
// clock's (a record container of kind 100 named "Language", read with its language filer) for application
// 112, version 400.
//
// A words line is "id=value". Ids beginning with "y" are packed texts (the value is digit groups of radix 36
// over the text's UTF-8 bytes) whose second letter names their kind; other ids are plain entries used as
// stored ("LangID", the language id in decimal). Ids are compared without regard to case.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "framework/persistence/streamfiler.h"
#include "framework/visual/appwizard.h"
#include "uninstaller/base/base.h"

namespace xu {

// The application id and version an uninstaller language carries.
constexpr uint32_t kXuLgAppID = 112;
constexpr uint32_t kXuLgAppVer = 400;
constexpr int32_t kEnglishLgID = 9;

// The word table of one language.
class TXuW : public TXuPersistent {
  RTL_CLASS(TXuW, TXuPersistent)
 public:
  TXuW() = default;
  void Clear();
  // Adds every line of the stream from its position, without emptying the tables first; false when the
  // stream cannot be read.
  bool Load(rtl::TStream& stream);
  // Kind letters "c", "f", "h", "k", "m", "n", "o", "t", "u", "w", "x" (packed) and "y" (plain). The table of
  // the kind first, then every other; the first hit, decoded, with "#13#10" as CR LF. Empty for a missing id
  // or another kind letter.
  String Lookup(char16_t kind, StringView id) const;
  int Count() const;

 protected:
  bool DoAssign(rtl::TPersistent* source) override;

 private:
  // By kind letter ('y' the plain table), then by upper-cased id.
  std::map<char16_t, std::map<String, String>> tables_;
};

// One payload item of a language.
class TXB : public TXuStreamItem {
  RTL_CLASS(TXB, TXuStreamItem)
 public:
  explicit TXB(rtl::TCollection* collection) : TXuStreamItem(collection) {}
  bool x() const { return x_; }
  void Setx(bool value) { x_ = value; }

 protected:
  bool DoAssign(rtl::TPersistent* source) override;

 private:
  bool x_ = true;
};

class TXBCollection : public TXuCollection {
  RTL_CLASS(TXBCollection, TXuCollection)
 public:
  explicit TXBCollection(rtl::TPersistent* owner = nullptr) : TXuCollection(owner, &TXB::StaticClass()) {}
  TXB* GetItem(int index) const { return static_cast<TXB*>(TXuCollection::GetItem(index)); }
};

// The current language: words, payload items and whether loading words into it runs the callbacks.
class TXuLg : public TXuPersistent {
  RTL_CLASS(TXuLg, TXuPersistent)
 public:
  TXuLg();
  ~TXuLg() override;

  TXuW* Words() const { return words_.get(); }
  TXBCollection* Items() const { return items_.get(); }
  bool Notify() const { return notify_; }
  void SetNotify(bool value) { notify_ = value; }

  String GetCaption(StringView id) const { return words_->Lookup(u'c', id); }
  String GetText(StringView id) const { return words_->Lookup(u't', id); }
  String GetMessage(StringView id) const { return words_->Lookup(u'm', id); }
  String GetValue(StringView id) const { return words_->Lookup(u'y', id); }
  // "LangID" as a decimal number; -1 when missing or not a number.
  int32_t GetLangID() const;

  void Clear();
  // From the start when rewind; the callbacks run when the flag is set and this is the current language.
  bool LoadWords(rtl::TStream& stream, bool rewind);
  // An item of that display name loading the payload; -1 (and no item) on failure, else its index.
  int AddItem(const String& name, const String& dataClass, rtl::TStream& payload);
  bool IsCurrent() const;

 protected:
  bool DoAssign(rtl::TPersistent* source) override;

 private:
  rtl::Owned<TXuW> words_;
  rtl::Owned<TXBCollection> items_;
  bool notify_ = true;
};

// The process-wide current language.
TXuLg& CurrentXuLg();

class TXuLgHeader : public TXuObject {
  RTL_CLASS(TXuLgHeader, TXuObject)
 public:
  TXuLgHeader() = default;

  uint32_t AppID() const { return appID_; }
  void SetAppID(uint32_t value) { appID_ = value; }
  uint32_t AppVer() const { return appVer_; }
  void SetAppVer(uint32_t value) { appVer_ = value; }
  const String& Revision() const { return revision_; }
  void SetRevision(const String& value) { revision_ = value; }
  const String& Author() const { return author_; }
  void SetAuthor(const String& value) { author_ = value; }
  const String& Contact() const { return contact_; }
  void SetContact(const String& value) { contact_ = value; }
  const String& Comments() const { return comments_; }
  void SetComments(const String& value) { comments_ = value; }
  // The language file's name.
  const String& Data() const { return data_; }
  void SetData(const String& value) { data_ = value; }
  // The built-in language's bytes (shared, not copied).
  rtl::TStream* Stream() const { return stream_.get(); }
  void SetStream(std::shared_ptr<rtl::TStream> value) { stream_ = std::move(value); }

  // Reads the header of a language file for this header's application id and version; false when the
  // stream is not such a file.
  bool ReadHeader(rtl::TStream& stream);

 protected:
  bool DoAssign(rtl::TPersistent* source) override;

 private:
  uint32_t appID_ = 0;
  uint32_t appVer_ = 0;
  String revision_, author_, contact_, comments_, data_;
  std::shared_ptr<rtl::TStream> stream_;
};

// A whole language: its words text and its payload items.
class TXuLgProject : public TXuLgHeader {
  RTL_CLASS(TXuLgProject, TXuLgHeader)
 public:
  TXuLgProject();
  ~TXuLgProject() override;
  rtl::TMemoryStream* WordsStream() const { return words_.get(); }
  TXBCollection* Items() const { return items_.get(); }
  void Clear();
  // Reads a whole language file (from the stream, or the file) for this project's application id and
  // version; false, with the project emptied, when it cannot be read.
  bool ReadProject(rtl::TStream& stream);
  bool ReadProjectFile(const String& fileName);

 private:
  rtl::Owned<rtl::TMemoryStream> words_;
  rtl::Owned<TXBCollection> items_;
};

class TXLgHeaderList : public TXuObjectList {
  RTL_CLASS(TXLgHeaderList, TXuObjectList)
 public:
  explicit TXLgHeaderList(bool ownsObjects = true) : TXuObjectList(ownsObjects) {}
  TXuLgHeader* Header(int index) const { return static_cast<TXuLgHeader*>(GetItem(index)); }
  int IndexOfLgID(int32_t id) const;
  // The first header holding a stream; -1 when none.
  int IndexOfFirstBuiltIn() const;
  // With more than one header: English (9) first, the others by name without regard to case.
  void Sort();
};

// Language ids as decimal lines, with the default language id.
class TXLgIDStringList : public rtl::TStringList {
  RTL_CLASS(TXLgIDStringList, rtl::TStringList)
 public:
  TXLgIDStringList() = default;
  int32_t DefaultLgID() const { return defaultLgID_; }
  void SetDefaultLgID(int32_t value);
  std::function<void(rtl::TObject* sender)> OnDefaultChanged;
  // From another such list: DefaultLgID first, then the lines.
  void Assign(rtl::TPersistent* source) override;

 private:
  int32_t defaultLgID_ = kEnglishLgID;
};

// ---- Language-changed callbacks ------------------------------------------------------------------------

// A method taking a component: an object and a function of it, compared by both.
struct TXLanguageChangedMethod {
  using Code = void (*)(void* object, rtl::TComponent* component);
  void* Object = nullptr;
  Code Function = nullptr;
  template <auto Method, class C>
  static TXLanguageChangedMethod Of(C* object) {
    return {object, [](void* o, rtl::TComponent* c) { (static_cast<C*>(o)->*Method)(c); }};
  }
  friend bool operator==(const TXLanguageChangedMethod&, const TXLanguageChangedMethod&) = default;
};

// Appends the entry and, unless suspended, calls it at once.
void RegisterLanguageChanged(const TXLanguageChangedMethod& method, rtl::TComponent* component);
// Removes the first equal entry.
void UnregisterLanguageChanged(const TXLanguageChangedMethod& method, rtl::TComponent* component);
// Unless suspended, every entry in order over a copy of the list (one removed meanwhile is skipped); an
// exception of one is swallowed and the others still run.
void FireLanguageChanged();
void SuspendLanguageChanged();
void ResumeLanguageChanged(bool fire);
bool LanguageChangedSuspended();
// Empties the list (at shut-down).
void ClearLanguageChanged();

// ---- Language manager ----------------------------------------------------------------------------------

class TXLgWizard : public rtl::TPersistent {
  RTL_CLASS(TXLgWizard, rtl::TPersistent)
 public:
  TXLgWizard();
  ~TXLgWizard() override;

  uint32_t AppID() const { return appID_; }
  void SetAppID(uint32_t value) { appID_ = value; }
  uint32_t AppVer() const { return appVer_; }
  void SetAppVer(uint32_t value) { appVer_ = value; }
  TXLgIDStringList* AllowedIDs() const { return allowedIDs_.get(); }
  const TXLgHeaderList& Languages() const { return *languages_; }
  const TXLgHeaderList& Offered() const { return *offered_; }
  // Controls that show the offered languages; not owned: remove one before freeing it.
  void AddControl(vl::TXLanguageControl* control);
  void RemoveControl(vl::TXLanguageControl* control);
  std::function<void(rtl::TObject* sender, TXuLgProject* project)> OnLanguageChanged;

  // Registers a language file held in memory: its header is read with the manager's application id and
  // version; a language whose id is registered already is discarded. True when it was added.
  bool AddLanguageStream(std::shared_ptr<rtl::TStream> stream);
  void RefreshLanguages();
  void FillLanguageControl(vl::TXLanguageControl* control);
  void LanguageClick(int index);
  // Reads the offered language (falling back on the first built-in one) into the current language; false for
  // an index outside the offered list (nothing changes) or when nothing could be read.
  bool SelectLanguage(int index);
  bool SelectLanguageID(int32_t id);

 private:
  uint32_t appID_ = kXuLgAppID;
  uint32_t appVer_ = kXuLgAppVer;
  rtl::Owned<TXLgIDStringList> allowedIDs_;
  std::unique_ptr<TXLgHeaderList> languages_;
  std::unique_ptr<TXLgHeaderList> offered_;
  std::vector<vl::TXLanguageControl*> controls_;
};

// The filer group "Languages" that carries languages in a container beside an object's own groups (items of
// kind 4). The uninstaller writes it with an engine and never reads it back.
class TXLgsFilerGroup : public vl::TXRStreamItemsFilerGroup {
  RTL_CLASS(TXLgsFilerGroup, vl::TXRStreamItemsFilerGroup)
 public:
  TXLgsFilerGroup() = default;
  void Create() override;
};

// The process-wide manager, made on first use.
TXLgWizard& LgWizard();
// Registers the built-in English language with the manager.
bool AddBuiltInLanguages();

void RegisterLanguageClasses();

}  // namespace xu
