// The install log file (".xui"): a record container filled by the stream filer through one group, "Data".
// The group's object is the root (its document, its data index with the entry "TopImage", the top picture's
// bytes as entry id -1001); every item of the root's Items list is one item header (its document naming its
// class, its data index, and for a file item the file's bytes as entry id -2 under the index entry "Data").
//
// Reading is strict: a document naming an unregistered class or a property its class does not publish, a
// "CData" payload that does not inflate whole, a container without the "Data" group or without its object
// header all fail the load, so that no damaged or foreign file passes for an empty log.
#pragma once

#include "framework/persistence/streamfiler.h"
#include "uninstaller/model/installlog.h"

namespace xu {

class TXInstallFilerGroup : public vl::TXRStreamFilerGroup {
  RTL_CLASS(TXInstallFilerGroup, vl::TXRStreamFilerGroup)
 public:
  TXInstallFilerGroup() = default;

  void Create() override;
  // A container without this group is a failure, not an empty log.
  bool LoadGroup(vl::TXRStream* container, vl::IXProgress* progress) override;
  // Clearing before a load resets the root.
  void DoClearData() override;

  // The entry "TopImage" (language: the root's LgID) for the root; "Data" (language 0) for a file item.
  void BindDataForSave() override;
  void BindItemDataForSave(rtl::TObject* item) override;
  // Inherited, then the top picture as the next entry, id -1001.
  bool SaveObjectData(vl::TXRStream* container, vl::IXProgress* progress) override;
  // Inherited, then a file item's bytes as the next entry, id -2.
  bool SaveItemData(vl::TXRStream* container, rtl::TObject* item, vl::IXProgress* progress) override;
  // Inherited, then every data-index entry named exactly "TopImage" into the top picture.
  bool LoadObjectData(vl::TXRStream* container, int header, vl::IXProgress* progress) override;
  // Inherited, then a file item's bytes from the entry its index names "Data" (any case); none: empty.
  bool LoadItemData(vl::TXRStream* container, int header, rtl::TObject* item,
                    vl::IXProgress* progress) override;

 private:
  TXCustomUI* Root() const { return dynamic_cast<TXCustomUI*>(Obj()); }
};

class TXInstallFiler : public vl::TXRStreamFiler {
  RTL_CLASS(TXInstallFiler, vl::TXRStreamFiler)
 public:
  TXInstallFiler() = default;

  // Inherited, then the group "Data" over the root and its Items.
  void Init(rtl::TObject* obj, uint32_t mode = 0, const vl::TXFilerParams& params = {}) override;
  // Inside a strict text-form scope.
  bool LoadFromStream(rtl::TStream& stream, vl::IXProgress* progress = nullptr, bool raise = false) override;

  // After a load: the container's chain ended without its end record (what it held was loaded).
  bool EndMissing() const { return endMissing_; }
  void SetEndMissing(bool value) { endMissing_ = value; }

 private:
  bool endMissing_ = false;
};

// Loads the log into the root, the records cleared first. A failure stores the uninstaller's code (25 for a
// missing file, the container codes 10 to 17) in its error object and raises EXuError when asked.
bool LoadInstallLog(const String& fileName, TXCustomUI* root, bool raise = false);
// The same from a stream.
bool LoadInstallLogFromStream(rtl::TStream& stream, TXCustomUI* root, bool raise = false);
// Writes the root as a new log that replaces the file (through a temporary file); false with 15.
bool SaveInstallLog(const String& fileName, TXCustomUI* root, const vl::TXRStreamHeader& header = {},
                    bool raise = false);
bool SaveInstallLogToStream(rtl::TStream& stream, TXCustomUI* root, const vl::TXRStreamHeader& header = {},
                            bool raise = false);

// The uninstaller's code for a code of the shared persistence routines.
int32_t InstallLogErrorCode(int32_t persistenceCode);

// Lets the object readers take both forms of an entry: the component text form (which opens with "object ")
// and the XML object document, which other writers of logs produce. Writing keeps the text form. Called at
// start-up, before any other thread reads objects.
void UseInstallLogReaders();

void RegisterInstallFilerClasses();

}  // namespace xu
