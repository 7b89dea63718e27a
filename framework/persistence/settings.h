// The settings component: a program's settings are the published properties of one component, kept in a file
// (an XML object document, usually zlib-compressed) or in a registry key. Observers hear a changed aspect
// when a batch of changes ends; the application wizard saves the file then.
#pragma once

#include <cstdint>
#include <functional>

#include "framework/core/engine.h"
#include "platform/rtl/streams.h"

namespace vl {

// Told once when saving the settings to a file starts failing (again after a save that worked); the
// settings in memory stay and the next save tries again. By default a line on the log.
using TSettingsSaveFailedProc = std::function<void(const String& fileName)>;
void SetSettingsSaveFailedProc(TSettingsSaveFailedProc proc);

class TXCustomIni : public TXObservableComponent {
  RTL_CLASS(TXCustomIni, TXObservableComponent)
 public:
  // No real settings come near these: a larger document (inflated) or a larger value is damage.
  static constexpr int64_t kMaxDocumentBytes = 1 << 20;
  static constexpr int64_t kMaxValueBytes = 256 << 10;

  explicit TXCustomIni(rtl::TComponent* owner = nullptr) : TXObservableComponent(owner) {}

  // May hold path macros such as "<data>"; whoever loads or saves expands them.
  const String& FileName() const { return fileName_; }
  void SetFileName(const String& value) { fileName_ = value; }

  virtual void SetDefaults() {}
  // Runs after every load, also when there was nothing to load.
  virtual void AfterLoad() {}
  virtual void BeforeSave() {}
  // Reads the compressed document, the plain one (with or without a byte-order mark) or the component text
  // form. False when nothing could be read or the document is over the size limits; the properties are then
  // as they were. AfterLoad runs in every case.
  virtual bool LoadFromStream(rtl::TStream& stream);
  // The indented document of the component, packed when asked, at the stream's position.
  virtual bool SaveToStream(rtl::TStream& stream, bool compress);
  // The registry form under the current user; AfterLoad follows. False when the key does not open.
  virtual bool LoadFromRegistry(StringView key);
  virtual bool SaveToRegistry(StringView key);

  // A missing or unopenable file: AfterLoad runs and the answer is False. A file that is there but does not
  // load is copied aside (the name + ".bak") by the first save that would replace it.
  bool LoadFromFile(StringView fileName);
  // Replaces the file atomically: on any failure the previous file stays as it was, and the first failure
  // after a success is reported through the save-failed procedure.
  bool SaveToFile(StringView fileName, bool compress);

  void BeginUpdate() { ++updateCount_; }
  // The outermost end reports the change.
  void EndUpdate();
  // Tells the observers, at once, that the settings changed.
  void Changed();
  int32_t UpdateCount() const { return updateCount_; }

  IXObservable* GetObservable() const { return Observable(); }

 private:
  // Reads the (sniffed) text into this component, or leaves it untouched and raises.
  void ReadText(rtl::RawByteString text);

  int32_t updateCount_ = 0;
  String fileName_;
  String damagedFile_;  // loaded from, did not load, not copied aside yet
  bool saveFailureReported_ = false;
};

// The settings every program carries.
class TXIni : public TXCustomIni {
  RTL_CLASS(TXIni, TXCustomIni)
 public:
  explicit TXIni(rtl::TComponent* owner = nullptr) : TXCustomIni(owner) {}

  const String& DocType() const { return docType_; }
  void SetDocType(const String& value) { docType_ = value; }
  int32_t DocVer() const { return docVer_; }
  void SetDocVer(int32_t value) { docVer_ = value; }
  // The language id.
  uint32_t lgID() const { return lgID_; }
  void SetlgID(uint32_t value) { lgID_ = value; }

  void SetDefaults() override;

 private:
  String docType_;
  int32_t docVer_ = 0;
  uint32_t lgID_ = 0;
};

void RegisterSettingsClasses();

}  // namespace vl
