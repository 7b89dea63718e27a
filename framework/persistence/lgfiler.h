// The language file (".xlg"): a record container of kind 100 named "Language", carrying the application id
// and version of the program it was made for. It holds one group "Language" whose object header has three
// entries: the language project's document (-3), its data index (-6: one entry "Words", Idx 2) and the words
// list (-2). Further payload streams of the project follow as item headers of kind 4.
//
// The filer reads a whole project (mode 0, a TXLgProject) or only the header (mode 1, a TXLgHeader, stopping
// after the object entry). The expected application id and version are those of the object given to Init.
#pragma once

#include <cstdint>

#include "framework/core/language.h"
#include "framework/persistence/streamfiler.h"

namespace vl {

// The container kind of a language file.
constexpr uint32_t kLgFileKind = 100;
// The container's name, and the name of its one group.
inline constexpr StringView kLgFileName = u"Language";
// Init modes of the language filer.
constexpr uint32_t kLgLoadProject = 0;
constexpr uint32_t kLgLoadHeader = 1;

// The group of a language file: the project (or header) as its object, the project's payload streams as its
// items, the words list as the object's data entry "Words".
class TXLgFilerGroup : public TXRStreamItemsFilerGroup {
  RTL_CLASS(TXLgFilerGroup, TXRStreamItemsFilerGroup)
 public:
  TXLgFilerGroup() = default;

  // Named "Header" (the filer renames it), items of kind 4.
  void Create() override;
  // The entry "Words" goes into the project's emptied words stream; nothing without such an entry or for an
  // object that is no project.
  void BindDataForLoad() override;
  // The project's words stream is written as the entry "Words".
  void BindDataForSave() override;
};

class TXLgFiler : public TXRStreamFiler {
  RTL_CLASS(TXLgFiler, TXRStreamFiler)
 public:
  TXLgFiler() = default;

  // Expects (and writes) the header of a language file with the application id and version of obj (a
  // TXLgHeader). Mode 0: the group "Language" over the object and, for a project, its payload streams.
  // Mode 1: the same group without items and without the data entries, so that only the header is read.
  void Init(rtl::TObject* obj, uint32_t mode = 0, const TXFilerParams& params = {}) override;
};

// Registers the classes of this unit.
void RegisterLgFilerClasses();

}  // namespace vl
