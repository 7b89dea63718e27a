// Language tables: every text the framework's screens show is looked up by a 32-bit text id in the current
// language's table. The table (TXW) is loaded from a words list, one line per text: the id in hexadecimal,
// "=", and the text's UTF-8 bytes in the digit-group packing with radix 36. Text id 1 holds the language id
// in decimal. The language object (TXLg) holds the current table and named payload streams; a language file
// stores a header (TXLgHeader) or a whole project (TXLgProject).
//
// Process-wide state, main thread only: the current language, the default language id (9) and the
// language-changed callbacks, which run in list order whenever the current language's words change, unless
// held back during a language switch.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "framework/core/classes.h"
#include "framework/core/collections.h"
#include "framework/core/filerable.h"
#include "framework/core/streamobjects.h"
#include "framework/core/types.h"
#include "platform/rtl/streams.h"

namespace vl {

// The text id whose text is the language id in decimal.
constexpr uint32_t kLgIDTextID = 1;
// A text id with this bit keeps "#13#10" as written instead of turning it into a line break.
constexpr uint32_t kLgRawTextBit = 0x80000000u;
// The radix of the packed texts.
constexpr int kLgTextRadix = 36;

// A language text table: (text id, packed text) pairs in the order loaded; lookups take the first pair.
class TXW : public TXUInt32UTF8StringPairs {
 public:
  TXW() = default;

  // Appends a pair for every line "<hex id>=<packed text>" from the stream's position to its end (line breaks
  // CR, LF or CR LF; a byte order mark is honoured). Lines without "=" or whose id is 0 or not hexadecimal
  // are skipped. The table is not emptied first.
  void LoadFromStream(rtl::TStream& stream);
  // The first text stored under id, unpacked and decoded; "#13#10" becomes a line break unless the id has
  // bit 31 set. Empty when the id is missing.
  String GetText(uint32_t id) const;
};

// A named payload stream of a language.
class TXBI : public TXStreamItem {
  RTL_CLASS(TXBI, TXStreamItem)
 public:
  explicit TXBI(rtl::TCollection* collection) : TXStreamItem(collection) {}
};

class TXBCollection : public TXCollection<TXBI> {
  RTL_CLASS(TXBCollection, TXCollection<TXBI>)
 public:
  explicit TXBCollection(rtl::TPersistent* owner) : TXCollection<TXBI>(owner) {}
};

// One language: its text table, its payload streams and whether loading words into it, while it is the
// current language, runs the language-changed callbacks.
class TXLg : public TXPersistent {
  RTL_CLASS(TXLg, TXPersistent)
 public:
  TXLg();
  ~TXLg() override;

  TXW& Words() { return words_; }
  const TXW& Words() const { return words_; }
  TXBCollection* Items() const { return items_.get(); }
  bool NotifyFlag() const { return notify_; }
  void SetNotifyFlag(bool value) { notify_ = value; }
  bool IsCurrent() const;

  String GetText(uint32_t id) const { return words_.GetText(id); }
  // Text id 1 as a decimal number; 0 when it is not one.
  uint32_t GetLgID() const;
  // From the stream's start when rewind is set; the callbacks run when the flag is set and this is the
  // current language.
  void LoadWords(rtl::TStream& stream, bool rewind);
  // A payload item named name whose stream object takes the whole stream with the data class; null (and no
  // item) when that fails.
  TXBI* AddStream(const String& dataClass, rtl::TStream& stream, const String& name);
  // Empties the table and the payloads.
  void Clear() override;

 protected:
  // From another language: the pairs, the payloads and the flag; the callbacks run when this is the current
  // language.
  bool DoAssign(rtl::TPersistent* source) override;

 private:
  TXW words_;
  rtl::Owned<TXBCollection> items_;
  bool notify_ = true;
};

namespace lg {
// The named persistent that language headers are filed as: a name and the file it may be loaded from.
class TXFilerableObject : public TXNamedPersistent {
  RTL_CLASS(TXFilerableObject, TXNamedPersistent)
 public:
  TXFilerableObject() = default;

  const String& FileName() const { return fileName_; }
  void SetFileName(const String& value) { fileName_ = value; }
  // Empties the name and the file name.
  void Clear() override;

 protected:
  bool DoAssign(rtl::TPersistent* source) override;

 private:
  String fileName_;
};
}  // namespace lg

// What a language file says about its language. Published: Name, LgID, AppID, AppVer, Revision, Author,
// Contact, Comments, Data. Not stored: the stream the header was read from, shared with whoever handed it
// over, so that it lives as long as a header that may read it.
class TXLgHeader : public lg::TXFilerableObject {
  RTL_CLASS(TXLgHeader, lg::TXFilerableObject)
 public:
  TXLgHeader() = default;

  uint32_t LgID() const { return lgID_; }
  void SetLgID(uint32_t value) { lgID_ = value; }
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
  const String& Data() const { return data_; }
  void SetData(const String& value) { data_ = value; }
  rtl::TStream* Stream() const { return stream_.get(); }
  const std::shared_ptr<rtl::TStream>& SharedStream() const { return stream_; }
  void SetStream(std::shared_ptr<rtl::TStream> value) { stream_ = std::move(value); }
  // A stream the caller keeps alive for as long as the header may read it.
  void SetStream(rtl::TStream* value) {
    stream_ = std::shared_ptr<rtl::TStream>(std::shared_ptr<void>(), value);
  }

  // The three numbers 0, the texts empty (the name included), the stream forgotten.
  void Clear() override;

 protected:
  bool DoAssign(rtl::TPersistent* source) override;

 private:
  uint32_t lgID_ = 0;
  uint32_t appID_ = 0;
  uint32_t appVer_ = 0;
  String revision_;
  String author_;
  String contact_;
  String comments_;
  String data_;
  std::shared_ptr<rtl::TStream> stream_;
};

// A whole language: the header, the words list in a memory stream and further payload streams.
class TXLgProject : public TXLgHeader {
  RTL_CLASS(TXLgProject, TXLgHeader)
 public:
  TXLgProject();
  ~TXLgProject() override;

  rtl::TMemoryStream* WordsStream() const { return words_.get(); }
  TXBCollection* Items() const { return items_.get(); }
  void Clear() override;

 protected:
  // Also the payloads and the words stream's bytes.
  bool DoAssign(rtl::TPersistent* source) override;

 private:
  rtl::Owned<rtl::TMemoryStream> words_;
  rtl::Owned<TXBCollection> items_;
};

// A list of language headers, owning them or not as created.
class TXLgHeaderList : public TXObjectList<TXLgHeader> {
 public:
  using TXObjectList<TXLgHeader>::TXObjectList;

  // The first header with the language id; -1 when none.
  int IndexOfLgID(uint32_t id) const;
  // The first header that came from a stream; -1 when none.
  int IndexOfStreamed() const;
  // With two or more headers: the default language's first, the others by name without regard to case.
  void Sort();
};

// ---- Process-wide language state (main thread)
// ---------------------------------------------------------------

// Creates the current language unless it is there.
void InitializeLanguage();
// Empties the callback list and frees the current language.
void FinalizeLanguage();
// The current language, created on first use.
TXLg& CurrentLg();

uint32_t DefaultLgID();
void SetDefaultLgID(uint32_t id);

// Appends the callback and, unless callbacks are held, calls it at once.
void AddLanguageChangedProc(const TXAnyProcedure& proc);
// Removes the first entry with the same procedure and object.
void RemoveLanguageChangedProc(const TXAnyProcedure& proc);
int LanguageChangedProcCount();
// Unless held: every callback, in list order. A callback removed by an earlier one in the same run is not
// called; one added during the run waits for the next run.
void NotifyLanguageChanged();
void HoldLanguageChanged();
// Clears the hold and, when asked, runs the callbacks once.
void ReleaseLanguageChanged(bool notify);
bool LanguageChangedHeld();

// The current language's id (its text id 1).
uint32_t CurrentLgID();
// The current language's id as four lower-case hexadecimal digits; 9 gives "0009".
String LgIDText();
String LgIDText(uint32_t id);

// Registers the classes of this unit with the class registry.
void RegisterLanguageClasses();

}  // namespace vl
