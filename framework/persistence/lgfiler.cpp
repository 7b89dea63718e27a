/*
 * Connects a language project, or just its header, to the record stream filer. Init takes the
 * expected file header from the object itself and puts one named group over it. The group then
 * ties the project's words stream to a data index entry for loading and saving.
 */
#include "framework/persistence/lgfiler.h"

namespace vl {

RTL_DEFINE_CLASS(TXLgFilerGroup) {}
RTL_DEFINE_CLASS(TXLgFiler) {}

namespace {
constexpr StringView kWordsEntry = u"Words";
}  // namespace

void TXLgFilerGroup::Create() {
  TXRStreamItemsFilerGroup::Create();
  SetName(u"Header");
  SetItemKind(hkItem);
}

void TXLgFilerGroup::BindDataForLoad() {
  auto* project = dynamic_cast<TXLgProject*>(Obj());
  if (!project) return;
  if (TXDataIndexItem* entry = DataIndex()->DataIndex()->FindName(kWordsEntry)) {
    // Emptied before binding, so words from an earlier load cannot remain behind the new ones.
    project->WordsStream()->Clear();
    entry->Bind(project->WordsStream());
  }
}

void TXLgFilerGroup::BindDataForSave() {
  auto* project = dynamic_cast<TXLgProject*>(Obj());
  if (!project) return;
  DataIndex()->DataIndex()->AddItem(String(kWordsEntry))->SetTarget(project->WordsStream());
}

void TXLgFiler::Init(rtl::TObject* obj, uint32_t mode, const TXFilerParams& params) {
  TXRStreamFiler::Init(obj, mode, params);
  auto* header = dynamic_cast<TXLgHeader*>(obj);
  // Any other object gets no expected header and no group here.
  if (!header) return;
  SetExpectedHeader(
      MakeXRStreamHeader(kLgFileKind, header->AppID(), header->AppVer(), 0, 0, String(kLgFileName)));
  auto* project = dynamic_cast<TXLgProject*>(obj);
  // A plain header has no items to offer, so even mode 0 passes null for it.
  const bool headerOnly = mode == kLgLoadHeader || !project;
  auto* group =
      AddNamedGroup<TXLgFilerGroup>(obj, headerOnly ? nullptr : project->Items(), String(kLgFileName));
  if (mode == kLgLoadHeader) {
    TXFilerSteps steps = group->ReadSteps();
    steps.Exclude(fstObjectData);
    steps.Exclude(fstItemsData);
    group->SetReadSteps(steps);
  }
}

void RegisterLgFilerClasses() {
  rtl::RegisterClasses({&TXLgFilerGroup::StaticClass(), &TXLgFiler::StaticClass()});
}

}  // namespace vl
