/*
 * Gives the install log's item classes their published properties, default values, copying and
 * macro expansion, and registers them so that a log can name them. Each property table lists the
 * names a saved document may use for that class. Copying runs up the class chain: a DoAssign
 * copies the fields of its own level if the source has that level, then hands the same source to
 * its base, so related but different items still exchange what they share. ExpandMacros replaces
 * texts in place through a caller's function. Registration has to come before a log is read,
 * because reading rejects unregistered classes.
 */
#include "uninstaller/model/installitems.h"

#include "platform/rtl/typinfo.h"
#include "uninstaller/base/errors.h"

namespace xu {

// Describes a set of TXUICondition values for the Condition property. The function-local static is
// built on the first call, so it does not depend on the order in which source files initialise
// their globals, and the returned reference stays valid until the program ends.
const rtl::SetTypeInfo& ConditionsType() {
  static const rtl::SetTypeInfo info{u"TXUIConditions", &rtl::EnumTypeOf<TXUICondition>()};
  return info;
}

// The base item has no action: it reports success with a clear error record and no undo item. An
// override that does real work has to set up these results itself.
bool TXUICustomItem::Perform(rtl::Owned<TXUICustomItem>* undo) {
  // The caller may pass null when it wants no undo item. Otherwise an item left from an earlier
  // call is released first, so it cannot be mistaken for the undo of this one.
  if (undo) undo->reset();
  XError().Clear();
  return true;
}

// Sets the attributes that place an item in the log in one call. The other fields of this level,
// such as LogIdx_, ErrorOptions_, SaveUndo_ and the two upgrade versions, keep their values. It
// also replaces the section that some constructors preset, such as isText or isSearch.
void TXUICustomItem::SetAttributes(TXUISection section, int32_t lgID, uint8_t component, bool isUndo,
                                   TXUIConditions condition) {
  Section_ = section;
  SetLgID(lgID);
  Component_ = component;
  IsUndo_ = isUndo;
  Condition_ = condition;
}

TXUIFileItem::~TXUIFileItem() = default;

// The item and its data object carry separate stored flags, and this override keeps them equal.
// Setting the flag on one of them alone would let them disagree.
void TXUIFileItem::SetStored(bool value) {
  TXUICustomFileItem::SetStored(value);
  data_->SetStored(value);
}

// These names are part of the log format. Strict reading fails on a property the class does not
// publish, so renaming or removing one makes logs that contain it unreadable.
RTL_DEFINE_CLASS(TXUICustomItem) {
  b.Integer(u"LogIdx", &TXUICustomItem::LogIdx, &TXUICustomItem::SetLogIdx);
  b.Enum(u"ErrorOptions", &TXUICustomItem::ErrorOptions, &TXUICustomItem::SetErrorOptions,
         rtl::EnumTypeOf<TXUIErrorOptions>());
  b.Enum(u"Section", &TXUICustomItem::Section, &TXUICustomItem::SetSection, rtl::EnumTypeOf<TXUISection>());
  b.Integer(u"Component", &TXUICustomItem::Component, &TXUICustomItem::SetComponent);
  b.Boolean(u"IsUndo", &TXUICustomItem::IsUndo, &TXUICustomItem::SetIsUndo);
  b.Boolean(u"SaveUndo", &TXUICustomItem::SaveUndo, &TXUICustomItem::SetSaveUndo);
  // Condition can hold several values at once, so it passes a set type; ErrorOptions and Section
  // hold one value each and pass their enum type directly.
  b.Set(u"Condition", &TXUICustomItem::Condition, &TXUICustomItem::SetCondition, ConditionsType());
  b.Text(u"UpgFromVer", &TXUICustomItem::UpgFromVer, &TXUICustomItem::SetUpgFromVer);
  b.Text(u"UpgToVer", &TXUICustomItem::UpgToVer, &TXUICustomItem::SetUpgToVer);
}
TXUICustomItem::TXUICustomItem() {}
// Last of the item levels in the copy chain. A field added to this class has to be added here too,
// or copies will silently keep the target's old value.
bool TXUICustomItem::DoAssign(rtl::TPersistent* source) {
  // The cast yields null for a source that is not an install item, or for a null source, and the
  // block is then skipped. The comparison with this avoids copying an item onto itself.
  if (auto* src = dynamic_cast<TXUICustomItem*>(source); src && src != this) {
    LogIdx_ = src->LogIdx_;
    ErrorOptions_ = src->ErrorOptions_;
    Section_ = src->Section_;
    Component_ = src->Component_;
    IsUndo_ = src->IsUndo_;
    SaveUndo_ = src->SaveUndo_;
    Condition_ = src->Condition_;
    UpgFromVer_ = src->UpgFromVer_;
    UpgToVer_ = src->UpgToVer_;
  }
  // Called whether or not the block above ran: the base copies its own part and its result becomes
  // the result of the whole chain.
  return TXuObject::DoAssign(source);
}

RTL_DEFINE_CLASS(TXUITextItem) {
  b.Text(u"Text", &TXUITextItem::Text, &TXUITextItem::SetText);
  b.Text(u"TextName", &TXUITextItem::TextName, &TXUITextItem::SetTextName);
}
// Only a starting value: Section is also a published property, so a loaded document or
// SetAttributes can replace it.
TXUITextItem::TXUITextItem() { Section_ = isText; }
bool TXUITextItem::DoAssign(rtl::TPersistent* source) {
  if (auto* src = dynamic_cast<TXUITextItem*>(source); src && src != this) {
    TextName_ = src->TextName_;
  }
  return TXUICustomItem::DoAssign(source);
}

RTL_DEFINE_CLASS(TXUIComponentItem) {
  b.Text(u"Title", &TXUIComponentItem::Title, &TXUIComponentItem::SetTitle);
  b.Text(u"Description", &TXUIComponentItem::Description, &TXUIComponentItem::SetDescription);
  b.Boolean(u"Required", &TXUIComponentItem::Required, &TXUIComponentItem::SetRequired);
  b.Integer(u"AppIdx", &TXUIComponentItem::AppIdx, &TXUIComponentItem::SetAppIdx);
  // Idx and AppIdx are separate from the LogIdx and Component that the item inherits; nothing here
  // keeps these numbers in step.
  b.Integer(u"Idx", &TXUIComponentItem::Idx, &TXUIComponentItem::SetIdx);
}
TXUIComponentItem::TXUIComponentItem() { Section_ = isComponent; }
bool TXUIComponentItem::DoAssign(rtl::TPersistent* source) {
  if (auto* src = dynamic_cast<TXUIComponentItem*>(source); src && src != this) {
    Title_ = src->Title_;
    Description_ = src->Description_;
    Required_ = src->Required_;
    AppIdx_ = src->AppIdx_;
    Idx_ = src->Idx_;
    // ComponentValue_ is not in the property table above, so a copy takes it along although it is
    // not published under a name of its own.
    ComponentValue_ = src->ComponentValue_;
  }
  return TXUICustomItem::DoAssign(source);
}

RTL_DEFINE_CLASS(TXUIFolderItem) {
  b.Text(u"FolderName", &TXUIFolderItem::FolderName, &TXUIFolderItem::SetFolderName);
}
TXUIFolderItem::TXUIFolderItem() {}
// The pattern of the whole file in its shortest form: the own field first, then the base level. A
// source that is another kind of install item skips the block but still delivers the common
// attributes through TXUICustomItem.
bool TXUIFolderItem::DoAssign(rtl::TPersistent* source) {
  if (auto* src = dynamic_cast<TXUIFolderItem*>(source); src && src != this) {
    FolderName_ = src->FolderName_;
  }
  return TXUICustomItem::DoAssign(source);
}
// The expanded text overwrites the original, so the macro form is lost and a second call works on
// text that is already expanded. Copy the item first if the unexpanded form is still needed.
void TXUIFolderItem::ExpandMacros(const TXUIMacroExpander& expand) { FolderName_ = expand(FolderName_); }

RTL_DEFINE_CLASS(TXUIDelFolderItem) {}
TXUIDelFolderItem::TXUIDelFolderItem() {}
// Being a TXUIFolderItem itself, a delete item can be assigned from a plain folder item and
// receives FolderName_ together with the common attributes.
bool TXUIDelFolderItem::DoAssign(rtl::TPersistent* source) { return TXUIFolderItem::DoAssign(source); }

RTL_DEFINE_CLASS(TXUICustomFileItem) {
  b.Text(u"FileName", &TXUICustomFileItem::FileName, &TXUICustomFileItem::SetFileName);
}
TXUICustomFileItem::TXUICustomFileItem() {}
// The level shared by the single-file items. Assigning a copy-file item to a delete-file item, for
// example, carries FileName_ and the common attributes across, while SourceName_ and Options_ have
// no place in the target and are dropped.
bool TXUICustomFileItem::DoAssign(rtl::TPersistent* source) {
  if (auto* src = dynamic_cast<TXUICustomFileItem*>(source); src && src != this) {
    FileName_ = src->FileName_;
  }
  return TXUICustomItem::DoAssign(source);
}
void TXUICustomFileItem::ExpandMacros(const TXUIMacroExpander& expand) { FileName_ = expand(FileName_); }

RTL_DEFINE_CLASS(TXUIFileItem) {
  b.Enum(u"Options", &TXUIFileItem::Options, &TXUIFileItem::SetOptions, rtl::EnumTypeOf<TXUIFileOptions>());
  // The object is published here, but the install filer group writes its bytes to the container as
  // an entry of their own and fills its stream again on loading.
  b.Object(u"Data", &TXUIFileItem::Data, &TXUIFileItem::SetData);
}
// The data object is created with the item and owned by it. SetStored, DoAssign and the install
// filer use it without a null test, so data_ must never be left empty.
TXUIFileItem::TXUIFileItem() : data_(rtl::MakeOwned<TXuStreamObject>()) {}
bool TXUIFileItem::DoAssign(rtl::TPersistent* source) {
  if (auto* src = dynamic_cast<TXUIFileItem*>(source); src && src != this) {
    Options_ = src->Options_;
    // Copies into the item's own data object instead of taking over the pointer, so each item goes
    // on owning exactly one and the source can be destroyed independently.
    data_->Assign(src->data_.get());
  }
  return TXUICustomFileItem::DoAssign(source);
}

RTL_DEFINE_CLASS(TXUITextFileItem) {
  b.Text(u"TextName", &TXUITextFileItem::TextName, &TXUITextFileItem::SetTextName);
  b.Enum(u"Options", &TXUITextFileItem::Options, &TXUITextFileItem::SetOptions,
         rtl::EnumTypeOf<TXUIFileOptions>());
}
TXUITextFileItem::TXUITextFileItem() {}
bool TXUITextFileItem::DoAssign(rtl::TPersistent* source) {
  // Options_ crosses only between two text file items. TXUIFileItem has a field of the same name
  // and enum type, but it is a sibling class, so the cast fails and a copy from it brings just the
  // FileName_ and common levels.
  if (auto* src = dynamic_cast<TXUITextFileItem*>(source); src && src != this) {
    TextName_ = src->TextName_;
    Options_ = src->Options_;
  }
  return TXUICustomFileItem::DoAssign(source);
}

RTL_DEFINE_CLASS(TXUICopyFileItem) {
  b.Text(u"SourceName", &TXUICopyFileItem::SourceName, &TXUICopyFileItem::SetSourceName);
  b.Enum(u"Options", &TXUICopyFileItem::Options, &TXUICopyFileItem::SetOptions,
         rtl::EnumTypeOf<TXUIFileOptions>());
}
TXUICopyFileItem::TXUICopyFileItem() {}
bool TXUICopyFileItem::DoAssign(rtl::TPersistent* source) {
  if (auto* src = dynamic_cast<TXUICopyFileItem*>(source); src && src != this) {
    SourceName_ = src->SourceName_;
    Options_ = src->Options_;
  }
  return TXUICustomFileItem::DoAssign(source);
}
// FileName_ is expanded here directly and not through TXUICustomFileItem::ExpandMacros, so a step
// added to the inherited version would not reach copy items.
void TXUICopyFileItem::ExpandMacros(const TXUIMacroExpander& expand) {
  FileName_ = expand(FileName_);
  SourceName_ = expand(SourceName_);
}

RTL_DEFINE_CLASS(TXUIDelFileItem) {}
TXUIDelFileItem::TXUIDelFileItem() {}
// Adds no field, so the copy begins at the FileName_ level; a source of the other single-file
// kinds therefore serves as well as another delete item.
bool TXUIDelFileItem::DoAssign(rtl::TPersistent* source) { return TXUICustomFileItem::DoAssign(source); }

RTL_DEFINE_CLASS(TXUICustomFilesItem) {
  b.Boolean(u"IncludeSubFolders", &TXUICustomFilesItem::IncludeSubFolders,
            &TXUICustomFilesItem::SetIncludeSubFolders);
  b.Text(u"FolderName", &TXUICustomFilesItem::FolderName, &TXUICustomFilesItem::SetFolderName);
  b.Text(u"Filter", &TXUICustomFilesItem::Filter, &TXUICustomFilesItem::SetFilter);
}
TXUICustomFilesItem::TXUICustomFilesItem() {}
// Subfolder flag, folder and filter are copied together, because they jointly select the files: a
// new folder with an old filter would describe a different set.
bool TXUICustomFilesItem::DoAssign(rtl::TPersistent* source) {
  if (auto* src = dynamic_cast<TXUICustomFilesItem*>(source); src && src != this) {
    IncludeSubFolders_ = src->IncludeSubFolders_;
    FolderName_ = src->FolderName_;
    Filter_ = src->Filter_;
  }
  return TXUICustomItem::DoAssign(source);
}
// Only the folder is expanded. Filter_ stays exactly as stored, so a macro written in it is not
// replaced by this method.
void TXUICustomFilesItem::ExpandMacros(const TXUIMacroExpander& expand) { FolderName_ = expand(FolderName_); }

RTL_DEFINE_CLASS(TXUICopyFilesItem) {
  b.Text(u"SourceFolder", &TXUICopyFilesItem::SourceFolder, &TXUICopyFilesItem::SetSourceFolder);
  b.Enum(u"Options", &TXUICopyFilesItem::Options, &TXUICopyFilesItem::SetOptions,
         rtl::EnumTypeOf<TXUIFileOptions>());
}
TXUICopyFilesItem::TXUICopyFilesItem() {}
bool TXUICopyFilesItem::DoAssign(rtl::TPersistent* source) {
  if (auto* src = dynamic_cast<TXUICopyFilesItem*>(source); src && src != this) {
    SourceFolder_ = src->SourceFolder_;
    Options_ = src->Options_;
  }
  return TXUICustomFilesItem::DoAssign(source);
}
// Expands both folders itself, without calling the inherited version. As there, Filter_ is left
// alone.
void TXUICopyFilesItem::ExpandMacros(const TXUIMacroExpander& expand) {
  FolderName_ = expand(FolderName_);
  SourceFolder_ = expand(SourceFolder_);
}

RTL_DEFINE_CLASS(TXUIDelFilesItem) {}
TXUIDelFilesItem::TXUIDelFilesItem() {}
// A copy-files item assigned to this one hands over IncludeSubFolders_, FolderName_ and Filter_,
// but not SourceFolder_ or Options_, which belong to the copy class alone.
bool TXUIDelFilesItem::DoAssign(rtl::TPersistent* source) { return TXUICustomFilesItem::DoAssign(source); }

RTL_DEFINE_CLASS(TXUIRenameFileItem) {
  b.Text(u"SourceName", &TXUIRenameFileItem::SourceName, &TXUIRenameFileItem::SetSourceName);
  b.Enum(u"Options", &TXUIRenameFileItem::Options, &TXUIRenameFileItem::SetOptions,
         rtl::EnumTypeOf<TXUIFileOptions>());
}
TXUIRenameFileItem::TXUIRenameFileItem() {}
bool TXUIRenameFileItem::DoAssign(rtl::TPersistent* source) {
  // SourceName_ is taken from another rename item only. TXUICopyFileItem has a field of that name
  // too, but on a separate branch, so from there just FileName_ and the common attributes arrive.
  if (auto* src = dynamic_cast<TXUIRenameFileItem*>(source); src && src != this) {
    SourceName_ = src->SourceName_;
    Options_ = src->Options_;
  }
  return TXUICustomFileItem::DoAssign(source);
}
// Both names are replaced in the same call, so the item does not end up with one expanded path and
// one that still holds macros.
void TXUIRenameFileItem::ExpandMacros(const TXUIMacroExpander& expand) {
  FileName_ = expand(FileName_);
  SourceName_ = expand(SourceName_);
}

RTL_DEFINE_CLASS(TXUIRenameFilesItem) {
  b.Text(u"SourceFilter", &TXUIRenameFilesItem::SourceFilter, &TXUIRenameFilesItem::SetSourceFilter);
  b.Enum(u"Options", &TXUIRenameFilesItem::Options, &TXUIRenameFilesItem::SetOptions,
         rtl::EnumTypeOf<TXUIFileOptions>());
}
TXUIRenameFilesItem::TXUIRenameFilesItem() {}
// Belongs to the folder-and-filter branch, unlike the single-file rename above: its base level
// brings IncludeSubFolders_, FolderName_ and Filter_, and this level adds the source filter and
// options.
bool TXUIRenameFilesItem::DoAssign(rtl::TPersistent* source) {
  if (auto* src = dynamic_cast<TXUIRenameFilesItem*>(source); src && src != this) {
    SourceFilter_ = src->SourceFilter_;
    Options_ = src->Options_;
  }
  return TXUICustomFilesItem::DoAssign(source);
}

RTL_DEFINE_CLASS(TXUICustomGroupItem) {
  b.Integer(u"FolderID", &TXUICustomGroupItem::FolderID, &TXUICustomGroupItem::SetFolderID);
}
TXUICustomGroupItem::TXUICustomGroupItem() {}
// FolderID_ lives at this level so that group and icon items can exchange it. Between a group item
// and an icon item it is the one field copied besides the common attributes.
bool TXUICustomGroupItem::DoAssign(rtl::TPersistent* source) {
  if (auto* src = dynamic_cast<TXUICustomGroupItem*>(source); src && src != this) {
    FolderID_ = src->FolderID_;
  }
  return TXUICustomItem::DoAssign(source);
}

RTL_DEFINE_CLASS(TXUIGroupItem) {
  b.Text(u"GroupName", &TXUIGroupItem::GroupName, &TXUIGroupItem::SetGroupName);
}
// The default is set in the concrete group and icon classes, not in TXUICustomGroupItem, so a
// change of default has to be made in each of their constructors.
TXUIGroupItem::TXUIGroupItem() { FolderID_ = 2; }
bool TXUIGroupItem::DoAssign(rtl::TPersistent* source) {
  if (auto* src = dynamic_cast<TXUIGroupItem*>(source); src && src != this) {
    GroupName_ = src->GroupName_;
  }
  return TXUICustomGroupItem::DoAssign(source);
}
void TXUIGroupItem::ExpandMacros(const TXUIMacroExpander& expand) { GroupName_ = expand(GroupName_); }

RTL_DEFINE_CLASS(TXUIDelGroupItem) {}
// Runs after TXUIGroupItem's constructor, which has already set the same number; a different
// default there would not reach delete items, because this assignment comes last.
TXUIDelGroupItem::TXUIDelGroupItem() { FolderID_ = 2; }
bool TXUIDelGroupItem::DoAssign(rtl::TPersistent* source) { return TXUIGroupItem::DoAssign(source); }

RTL_DEFINE_CLASS(TXUIIconItem) {
  b.Integer(u"IconIndex", &TXUIIconItem::IconIndex, &TXUIIconItem::SetIconIndex);
  b.Boolean(u"IsDesktop", &TXUIIconItem::IsDesktop, &TXUIIconItem::SetIsDesktop);
  b.Text(u"LinkName", &TXUIIconItem::LinkName, &TXUIIconItem::SetLinkName);
  b.Text(u"Description", &TXUIIconItem::Description, &TXUIIconItem::SetDescription);
  b.Text(u"FileName", &TXUIIconItem::FileName, &TXUIIconItem::SetFileName);
  b.Text(u"Parameters", &TXUIIconItem::Parameters, &TXUIIconItem::SetParameters);
  b.Text(u"WorkingFolder", &TXUIIconItem::WorkingFolder, &TXUIIconItem::SetWorkingFolder);
}
TXUIIconItem::TXUIIconItem() { FolderID_ = 2; }
// IsDesktop_ and FolderID_ are copied at different levels: the flag comes from icon items only,
// the folder number from any group or icon item.
bool TXUIIconItem::DoAssign(rtl::TPersistent* source) {
  if (auto* src = dynamic_cast<TXUIIconItem*>(source); src && src != this) {
    IconIndex_ = src->IconIndex_;
    IsDesktop_ = src->IsDesktop_;
    LinkName_ = src->LinkName_;
    Description_ = src->Description_;
    FileName_ = src->FileName_;
    Parameters_ = src->Parameters_;
    WorkingFolder_ = src->WorkingFolder_;
  }
  return TXUICustomGroupItem::DoAssign(source);
}
// Four of the five texts are expanded; Description_ is left as stored, so a macro in it stays
// visible as plain text.
void TXUIIconItem::ExpandMacros(const TXUIMacroExpander& expand) {
  LinkName_ = expand(LinkName_);
  FileName_ = expand(FileName_);
  Parameters_ = expand(Parameters_);
  WorkingFolder_ = expand(WorkingFolder_);
}

RTL_DEFINE_CLASS(TXUIDelIconItem) {
  b.Text(u"LinkName", &TXUIDelIconItem::LinkName, &TXUIDelIconItem::SetLinkName);
}
TXUIDelIconItem::TXUIDelIconItem() { FolderID_ = 2; }
// This class derives from TXUICustomGroupItem and not from TXUIIconItem. Unlike the folder and
// group pairs, assigning an icon item here brings FolderID_ but not LinkName_, which must then be
// set separately.
bool TXUIDelIconItem::DoAssign(rtl::TPersistent* source) {
  if (auto* src = dynamic_cast<TXUIDelIconItem*>(source); src && src != this) {
    LinkName_ = src->LinkName_;
  }
  return TXUICustomGroupItem::DoAssign(source);
}
void TXUIDelIconItem::ExpandMacros(const TXUIMacroExpander& expand) { LinkName_ = expand(LinkName_); }

RTL_DEFINE_CLASS(TXUICustomXIniItem) {
  b.Text(u"FileName", &TXUICustomXIniItem::FileName, &TXUICustomXIniItem::SetFileName);
  b.Text(u"ObjectName", &TXUICustomXIniItem::ObjectName, &TXUICustomXIniItem::SetObjectName);
  b.Text(u"ObjectClass", &TXUICustomXIniItem::ObjectClass, &TXUICustomXIniItem::SetObjectClass);
  b.Text(u"ValueName", &TXUICustomXIniItem::ValueName, &TXUICustomXIniItem::SetValueName);
}
TXUICustomXIniItem::TXUICustomXIniItem() {}
bool TXUICustomXIniItem::DoAssign(rtl::TPersistent* source) {
  if (auto* src = dynamic_cast<TXUICustomXIniItem*>(source); src && src != this) {
    FileName_ = src->FileName_;
    ObjectName_ = src->ObjectName_;
    ObjectClass_ = src->ObjectClass_;
    ValueName_ = src->ValueName_;
  }
  return TXUICustomItem::DoAssign(source);
}
// Only the file and value names are expanded. ObjectName_ and ObjectClass_ keep their stored text.
void TXUICustomXIniItem::ExpandMacros(const TXUIMacroExpander& expand) {
  FileName_ = expand(FileName_);
  ValueName_ = expand(ValueName_);
}

RTL_DEFINE_CLASS(TXUIXIniItem) {
  b.Text(u"Value", &TXUIXIniItem::Value, &TXUIXIniItem::SetValue);
  b.Enum(u"Options", &TXUIXIniItem::Options, &TXUIXIniItem::SetOptions, rtl::EnumTypeOf<TXUIXIniOptions>());
}
TXUIXIniItem::TXUIXIniItem() {}
bool TXUIXIniItem::DoAssign(rtl::TPersistent* source) {
  if (auto* src = dynamic_cast<TXUIXIniItem*>(source); src && src != this) {
    Value_ = src->Value_;
    Options_ = src->Options_;
  }
  return TXUICustomXIniItem::DoAssign(source);
}
// Calls the inherited version first and adds its own field, so names handled at the base level
// need no repetition here. The delete item below has no Value_ and needs only the base part.
void TXUIXIniItem::ExpandMacros(const TXUIMacroExpander& expand) {
  TXUICustomXIniItem::ExpandMacros(expand);
  Value_ = expand(Value_);
}

RTL_DEFINE_CLASS(TXUIDelXIniItem) {}
TXUIDelXIniItem::TXUIDelXIniItem() {}
// Assigning a TXUIXIniItem gives the delete item the file, object, class and value names, which
// are all it holds at its own branch; Value_ and Options_ are dropped.
bool TXUIDelXIniItem::DoAssign(rtl::TPersistent* source) { return TXUICustomXIniItem::DoAssign(source); }

RTL_DEFINE_CLASS(TXUICustomRegItem) {
  b.Integer(u"RootID", &TXUICustomRegItem::RootID, &TXUICustomRegItem::SetRootID);
  b.Enum(u"Options", &TXUICustomRegItem::Options, &TXUICustomRegItem::SetOptions,
         rtl::EnumTypeOf<TXUIRegOptions>());
  b.Text(u"KeyName", &TXUICustomRegItem::KeyName, &TXUICustomRegItem::SetKeyName);
}
TXUICustomRegItem::TXUICustomRegItem() {}
// Root, options and key name sit at this level, so they pass between key items and value items in
// either direction.
bool TXUICustomRegItem::DoAssign(rtl::TPersistent* source) {
  if (auto* src = dynamic_cast<TXUICustomRegItem*>(source); src && src != this) {
    RootID_ = src->RootID_;
    Options_ = src->Options_;
    KeyName_ = src->KeyName_;
  }
  return TXUICustomItem::DoAssign(source);
}
void TXUICustomRegItem::ExpandMacros(const TXUIMacroExpander& expand) { KeyName_ = expand(KeyName_); }

RTL_DEFINE_CLASS(TXUIRegKeyItem) {}
// The shared registry bases leave the root to their descendants; the four concrete key and value
// classes each preset the current user's hive. A loaded RootID replaces it.
TXUIRegKeyItem::TXUIRegKeyItem() { RootID_ = os::HKEY_CURRENT_USER; }
bool TXUIRegKeyItem::DoAssign(rtl::TPersistent* source) { return TXUICustomRegItem::DoAssign(source); }

RTL_DEFINE_CLASS(TXUIDelRegKeyItem) {}
TXUIDelRegKeyItem::TXUIDelRegKeyItem() { RootID_ = os::HKEY_CURRENT_USER; }
bool TXUIDelRegKeyItem::DoAssign(rtl::TPersistent* source) { return TXUICustomRegItem::DoAssign(source); }

RTL_DEFINE_CLASS(TXUICustomRegValItem) {
  b.Text(u"ValueName", &TXUICustomRegValItem::ValueName, &TXUICustomRegValItem::SetValueName);
}
TXUICustomRegValItem::TXUICustomRegValItem() {}
bool TXUICustomRegValItem::DoAssign(rtl::TPersistent* source) {
  if (auto* src = dynamic_cast<TXUICustomRegValItem*>(source); src && src != this) {
    ValueName_ = src->ValueName_;
  }
  // Continues to the registry key level, which in turn continues to the common level, so a value
  // item copied from a key item still gets its root, options and key name.
  return TXUICustomRegItem::DoAssign(source);
}
// The key name is expanded one level up and the value name here; descendants build on this by
// calling it first.
void TXUICustomRegValItem::ExpandMacros(const TXUIMacroExpander& expand) {
  TXUICustomRegItem::ExpandMacros(expand);
  ValueName_ = expand(ValueName_);
}

RTL_DEFINE_CLASS(TXUIRegValItem) {
  b.Text(u"Value", &TXUIRegValItem::Value, &TXUIRegValItem::SetValue);
  b.Enum(u"ValueType", &TXUIRegValItem::ValueType, &TXUIRegValItem::SetValueType,
         rtl::EnumTypeOf<TXUIRegValues>());
}
TXUIRegValItem::TXUIRegValItem() { RootID_ = os::HKEY_CURRENT_USER; }
// Value_ and ValueType_ are copied as a pair, since the text can only be interpreted with its
// type. The value's name and key follow from the two levels above.
bool TXUIRegValItem::DoAssign(rtl::TPersistent* source) {
  if (auto* src = dynamic_cast<TXUIRegValItem*>(source); src && src != this) {
    Value_ = src->Value_;
    ValueType_ = src->ValueType_;
  }
  return TXUICustomRegValItem::DoAssign(source);
}
// The calls nest three deep: TXUICustomRegItem expands KeyName_, then TXUICustomRegValItem expands
// ValueName_, and last this method expands Value_.
void TXUIRegValItem::ExpandMacros(const TXUIMacroExpander& expand) {
  TXUICustomRegValItem::ExpandMacros(expand);
  Value_ = expand(Value_);
}

RTL_DEFINE_CLASS(TXUIDelRegValItem) {}
TXUIDelRegValItem::TXUIDelRegValItem() { RootID_ = os::HKEY_CURRENT_USER; }
// From a TXUIRegValItem this takes root, options, key and value name, enough to identify the
// value; the content and its type are not copied.
bool TXUIDelRegValItem::DoAssign(rtl::TPersistent* source) { return TXUICustomRegValItem::DoAssign(source); }

RTL_DEFINE_CLASS(TXUIExecuteItem) {
  b.Text(u"Parameters", &TXUIExecuteItem::Parameters, &TXUIExecuteItem::SetParameters);
  b.Text(u"WorkingFolder", &TXUIExecuteItem::WorkingFolder, &TXUIExecuteItem::SetWorkingFolder);
  b.Boolean(u"RunMinimized", &TXUIExecuteItem::RunMinimized, &TXUIExecuteItem::SetRunMinimized);
}
TXUIExecuteItem::TXUIExecuteItem() {}
bool TXUIExecuteItem::DoAssign(rtl::TPersistent* source) {
  if (auto* src = dynamic_cast<TXUIExecuteItem*>(source); src && src != this) {
    Parameters_ = src->Parameters_;
    WorkingFolder_ = src->WorkingFolder_;
    RunMinimized_ = src->RunMinimized_;
  }
  return TXUICustomFileItem::DoAssign(source);
}
// Covers the inherited FileName_ itself, as the copy and rename items do, and then the two texts
// of its own.
void TXUIExecuteItem::ExpandMacros(const TXUIMacroExpander& expand) {
  FileName_ = expand(FileName_);
  Parameters_ = expand(Parameters_);
  WorkingFolder_ = expand(WorkingFolder_);
}

RTL_DEFINE_CLASS(TXUISysParametersItem) {
  b.Enum(u"Options", &TXUISysParametersItem::Options, &TXUISysParametersItem::SetOptions,
         rtl::EnumTypeOf<TXUISysParametersOptions>());
  b.Integer(u"Action", &TXUISysParametersItem::Action, &TXUISysParametersItem::SetAction);
  // The small first letter belongs to the published name and is repeated in the accessor; keep the
  // spelling, since documents refer to it.
  b.Integer(u"uiParam", &TXUISysParametersItem::uiParam, &TXUISysParametersItem::SetuiParam);
}
TXUISysParametersItem::TXUISysParametersItem() {}
bool TXUISysParametersItem::DoAssign(rtl::TPersistent* source) {
  if (auto* src = dynamic_cast<TXUISysParametersItem*>(source); src && src != this) {
    Options_ = src->Options_;
    Action_ = src->Action_;
    uiParam_ = src->uiParam_;
  }
  return TXUICustomItem::DoAssign(source);
}

RTL_DEFINE_CLASS(TXUISysProfilesItem) {
  b.Enum(u"ProfileType", &TXUISysProfilesItem::ProfileType, &TXUISysProfilesItem::SetProfileType,
         rtl::EnumTypeOf<TXUISysProfileType>());
  b.Text(u"SectionName", &TXUISysProfilesItem::SectionName, &TXUISysProfilesItem::SetSectionName);
  b.Text(u"KeyName", &TXUISysProfilesItem::KeyName, &TXUISysProfilesItem::SetKeyName);
  b.Text(u"Value", &TXUISysProfilesItem::Value, &TXUISysProfilesItem::SetValue);
  b.Text(u"FileName", &TXUISysProfilesItem::FileName, &TXUISysProfilesItem::SetFileName);
}
TXUISysProfilesItem::TXUISysProfilesItem() {}
bool TXUISysProfilesItem::DoAssign(rtl::TPersistent* source) {
  if (auto* src = dynamic_cast<TXUISysProfilesItem*>(source); src && src != this) {
    ProfileType_ = src->ProfileType_;
    SectionName_ = src->SectionName_;
    KeyName_ = src->KeyName_;
    Value_ = src->Value_;
    FileName_ = src->FileName_;
  }
  return TXUICustomItem::DoAssign(source);
}
// Section and key names may contain macros as well as the value and file name, so all four texts
// of this level are expanded.
void TXUISysProfilesItem::ExpandMacros(const TXUIMacroExpander& expand) {
  SectionName_ = expand(SectionName_);
  KeyName_ = expand(KeyName_);
  Value_ = expand(Value_);
  FileName_ = expand(FileName_);
}

RTL_DEFINE_CLASS(TXUIMessageItem) {
  b.Text(u"WndClass", &TXUIMessageItem::WndClass, &TXUIMessageItem::SetWndClass);
  b.Text(u"WndTitle", &TXUIMessageItem::WndTitle, &TXUIMessageItem::SetWndTitle);
  b.Text(u"MsgName", &TXUIMessageItem::MsgName, &TXUIMessageItem::SetMsgName);
  b.Integer(u"WndMsg", &TXUIMessageItem::WndMsg, &TXUIMessageItem::SetWndMsg);
  b.Integer(u"Timeout", &TXUIMessageItem::Timeout, &TXUIMessageItem::SetTimeout);
  b.Integer(u"wParam", &TXUIMessageItem::wParam, &TXUIMessageItem::SetwParam);
  b.Integer(u"lParam", &TXUIMessageItem::lParam, &TXUIMessageItem::SetlParam);
  b.Enum(u"Options", &TXUIMessageItem::Options, &TXUIMessageItem::SetOptions,
         rtl::EnumTypeOf<TXUIMessageOptions>());
  b.Boolean(u"Broadcast", &TXUIMessageItem::Broadcast, &TXUIMessageItem::SetBroadcast);
}
TXUIMessageItem::TXUIMessageItem() {}
// MsgName_ and WndMsg_ are copied independently, and nothing here derives one from the other or
// checks that they agree.
bool TXUIMessageItem::DoAssign(rtl::TPersistent* source) {
  if (auto* src = dynamic_cast<TXUIMessageItem*>(source); src && src != this) {
    WndClass_ = src->WndClass_;
    WndTitle_ = src->WndTitle_;
    MsgName_ = src->MsgName_;
    WndMsg_ = src->WndMsg_;
    Timeout_ = src->Timeout_;
    wParam_ = src->wParam_;
    lParam_ = src->lParam_;
    Options_ = src->Options_;
    Broadcast_ = src->Broadcast_;
  }
  return TXUICustomItem::DoAssign(source);
}

RTL_DEFINE_CLASS(TXUICustomSearchVersionItem) {
  b.Text(u"FileName", &TXUICustomSearchVersionItem::FileName, &TXUICustomSearchVersionItem::SetFileName);
  b.Text(u"FromVersion", &TXUICustomSearchVersionItem::FromVersion,
         &TXUICustomSearchVersionItem::SetFromVersion);
  b.Text(u"ToVersion", &TXUICustomSearchVersionItem::ToVersion, &TXUICustomSearchVersionItem::SetToVersion);
  b.Enum(u"Find", &TXUICustomSearchVersionItem::Find, &TXUICustomSearchVersionItem::SetFind,
         rtl::EnumTypeOf<TXUISearchOptions>());
  b.Enum(u"Options", &TXUICustomSearchVersionItem::Options, &TXUICustomSearchVersionItem::SetOptions,
         rtl::EnumTypeOf<TXUISearchCheckOptions>());
}
TXUICustomSearchVersionItem::TXUICustomSearchVersionItem() {}
// The version bounds are copied as plain text. This level neither parses them nor checks that
// FromVersion_ is below ToVersion_.
bool TXUICustomSearchVersionItem::DoAssign(rtl::TPersistent* source) {
  if (auto* src = dynamic_cast<TXUICustomSearchVersionItem*>(source); src && src != this) {
    FileName_ = src->FileName_;
    FromVersion_ = src->FromVersion_;
    ToVersion_ = src->ToVersion_;
    Find_ = src->Find_;
    Options_ = src->Options_;
  }
  return TXUICustomItem::DoAssign(source);
}
// Only the path is expanded; the version texts are taken literally.
void TXUICustomSearchVersionItem::ExpandMacros(const TXUIMacroExpander& expand) {
  FileName_ = expand(FileName_);
}

RTL_DEFINE_CLASS(TXUIFolderSearchVersionItem) {}
// Both concrete search classes preset this section; their shared base does not, so a new search
// class has to do it too.
TXUIFolderSearchVersionItem::TXUIFolderSearchVersionItem() { Section_ = isSearch; }
bool TXUIFolderSearchVersionItem::DoAssign(rtl::TPersistent* source) {
  return TXUICustomSearchVersionItem::DoAssign(source);
}

RTL_DEFINE_CLASS(TXUIRegSearchVersionItem) {
  b.Integer(u"RootID", &TXUIRegSearchVersionItem::RootID, &TXUIRegSearchVersionItem::SetRootID);
  b.Text(u"KeyName", &TXUIRegSearchVersionItem::KeyName, &TXUIRegSearchVersionItem::SetKeyName);
  b.Text(u"ValueName", &TXUIRegSearchVersionItem::ValueName, &TXUIRegSearchVersionItem::SetValueName);
}
TXUIRegSearchVersionItem::TXUIRegSearchVersionItem() { Section_ = isSearch; }
bool TXUIRegSearchVersionItem::DoAssign(rtl::TPersistent* source) {
  // The registry fields belong to this class itself, not to TXUICustomRegItem. Assigning a
  // registry item therefore brings only the common attributes, even though RootID_, KeyName_ and
  // ValueName_ look alike.
  if (auto* src = dynamic_cast<TXUIRegSearchVersionItem*>(source); src && src != this) {
    RootID_ = src->RootID_;
    KeyName_ = src->KeyName_;
    ValueName_ = src->ValueName_;
  }
  return TXUICustomSearchVersionItem::DoAssign(source);
}
// FileName_ is expanded by the inherited call, then the registry names; RootID_ is a number and
// needs nothing.
void TXUIRegSearchVersionItem::ExpandMacros(const TXUIMacroExpander& expand) {
  TXUICustomSearchVersionItem::ExpandMacros(expand);
  KeyName_ = expand(KeyName_);
  ValueName_ = expand(ValueName_);
}

// The 35 item classes below TXUICustomItem, with bases listed ahead of their descendants. A new
// item class must be added here, or a log that names it will fail to load. The list is built on
// the first call and then shared, so callers get a reference and not a copy.
const std::vector<TClass>& InstallItemClasses() {
  static const std::vector<TClass> classes{&TXUITextItem::StaticClass(),
                                           &TXUIComponentItem::StaticClass(),
                                           &TXUIFolderItem::StaticClass(),
                                           &TXUIDelFolderItem::StaticClass(),
                                           &TXUICustomFileItem::StaticClass(),
                                           &TXUIFileItem::StaticClass(),
                                           &TXUITextFileItem::StaticClass(),
                                           &TXUICopyFileItem::StaticClass(),
                                           &TXUIDelFileItem::StaticClass(),
                                           &TXUICustomFilesItem::StaticClass(),
                                           &TXUICopyFilesItem::StaticClass(),
                                           &TXUIDelFilesItem::StaticClass(),
                                           &TXUIRenameFileItem::StaticClass(),
                                           &TXUIRenameFilesItem::StaticClass(),
                                           &TXUICustomGroupItem::StaticClass(),
                                           &TXUIGroupItem::StaticClass(),
                                           &TXUIDelGroupItem::StaticClass(),
                                           &TXUIIconItem::StaticClass(),
                                           &TXUIDelIconItem::StaticClass(),
                                           &TXUICustomXIniItem::StaticClass(),
                                           &TXUIXIniItem::StaticClass(),
                                           &TXUIDelXIniItem::StaticClass(),
                                           &TXUICustomRegItem::StaticClass(),
                                           &TXUIRegKeyItem::StaticClass(),
                                           &TXUIDelRegKeyItem::StaticClass(),
                                           &TXUICustomRegValItem::StaticClass(),
                                           &TXUIRegValItem::StaticClass(),
                                           &TXUIDelRegValItem::StaticClass(),
                                           &TXUIExecuteItem::StaticClass(),
                                           &TXUISysParametersItem::StaticClass(),
                                           &TXUISysProfilesItem::StaticClass(),
                                           &TXUIMessageItem::StaticClass(),
                                           &TXUICustomSearchVersionItem::StaticClass(),
                                           &TXUIFolderSearchVersionItem::StaticClass(),
                                           &TXUIRegSearchVersionItem::StaticClass()};
  return classes;
}

// TXUICustomItem is missing from the list and is registered first by hand, which makes 36
// registrations in all. The filer classes have their own function, RegisterInstallFilerClasses.
void RegisterInstallItemClasses() {
  rtl::RegisterClass(&TXUICustomItem::StaticClass());
  for (TClass cls : InstallItemClasses()) rtl::RegisterClass(cls);
}

}  // namespace xu
