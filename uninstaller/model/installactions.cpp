// Perform of every install-log item and the undo items the forward actions make.
#include "uninstaller/model/installactions.h"

#include "framework/core/strings_x.h"
#include "platform/os/files.h"
#include "platform/os/shell.h"
#include "uninstaller/base/errors.h"
#include "uninstaller/base/shellfolders.h"
#include "uninstaller/base/sysutils.h"

namespace xu {

// ---- State, macros, undo items -------------------------------------------------------------------------

void ResetInstallActionState() {
  // The reference is to the shared state itself, so the reset is seen at once by
  // ExpandInstallMacros and the icon items. Fields not assigned here keep their values.
  TXInstallState& s = InstallState();
  s.InstallFolder.clear();
  s.GroupFolder.clear();
  s.OldFolder.clear();
  s.UIFolder.clear();
  s.DesktopShortcut = false;
  s.Conditions = 0;
  s.Components = 1;
}

String ExpandInstallMacros(const String& text) {
  const TXInstallState& s = InstallState();
  // Each replacement works on the result of the one before. A "<group>" inside the install
  // folder's value is therefore expanded too, while an "<install>" inside the group folder's value
  // stays as it is; changing the order changes such results.
  String r = vl::ReplaceAll(u"<install>", s.InstallFolder, text);
  r = vl::ReplaceAll(u"<group>", s.GroupFolder, r);
  r = vl::ReplaceAll(u"<old>", s.OldFolder, r);
  return vl::ReplaceAll(u"<ui>", s.UIFolder, r);
}

namespace {

// Sets what all undo items have in common; the New... functions below add the fields of their
// type. Section, language and component come from the source, so the undo item is filed where the
// action was.
template <class T>
rtl::Owned<T> NewUndoItem(const TXUICustomItem& source) {
  auto item = rtl::MakeOwned<T>();
  item->SetErrorOptions(eoIgnore);
  item->SetSaveUndo(false);
  item->SetAttributes(source.Section(), source.LgID(), source.Component(), true, ConditionBit(cdAlways));
  return item;
}

// Hands the undo item to the caller when the action succeeded and the item asks for one.
template <class T>
bool Done(bool ok, const TXUICustomItem& self, rtl::Owned<TXUICustomItem>* undo, T&& make) {
  // make runs only after a successful action, so it sees names and roots the action has changed.
  // Whether an undo item is made has no influence on the result.
  if (ok && self.SaveUndo() && undo) *undo = make();
  return ok;
}

// Has to run before the action: a caller's pointer must not keep an item from an earlier call, and
// SetErrorIfClear would leave an old error code in place of the new one.
void Begin(rtl::Owned<TXUICustomItem>* undo) {
  if (undo) undo->reset();
  XError().Clear();
}

}  // namespace

rtl::Owned<TXUIDelFolderItem> NewDelFolderItem(const TXUICustomItem& source, StringView folder) {
  auto item = NewUndoItem<TXUIDelFolderItem>(source);
  item->SetFolderName(String(folder));
  return item;
}

rtl::Owned<TXUIDelFileItem> NewDelFileItem(const TXUICustomItem& source, StringView file) {
  auto item = NewUndoItem<TXUIDelFileItem>(source);
  item->SetFileName(String(file));
  return item;
}

rtl::Owned<TXUIDelFilesItem> NewDelFilesItem(const TXUICustomItem& source, StringView folder,
                                             StringView filter, bool includeSubFolders) {
  auto item = NewUndoItem<TXUIDelFilesItem>(source);
  item->SetFolderName(String(folder));
  item->SetFilter(String(filter));
  item->SetIncludeSubFolders(includeSubFolders);
  return item;
}

rtl::Owned<TXUIDelXIniItem> NewDelXIniItem(const TXUICustomItem& source, StringView file,
                                           StringView objectName, StringView objectClass,
                                           StringView valueName) {
  auto item = NewUndoItem<TXUIDelXIniItem>(source);
  item->SetFileName(String(file));
  item->SetObjectName(String(objectName));
  item->SetObjectClass(String(objectClass));
  item->SetValueName(String(valueName));
  return item;
}

rtl::Owned<TXUIDelRegKeyItem> NewDelRegKeyItem(const TXUICustomItem& source, os::HKEY root,
                                               TXUIRegOptions options, StringView key) {
  auto item = NewUndoItem<TXUIDelRegKeyItem>(source);
  item->SetRootID(root);
  item->SetOptions(options);
  item->SetKeyName(String(key));
  return item;
}

rtl::Owned<TXUIDelRegValItem> NewDelRegValItem(const TXUICustomItem& source, os::HKEY root, StringView key,
                                               StringView valueName, TXUIRegOptions options) {
  auto item = NewUndoItem<TXUIDelRegValItem>(source);
  item->SetRootID(root);
  item->SetKeyName(String(key));
  item->SetValueName(String(valueName));
  item->SetOptions(options);
  return item;
}

// ---- Folders and files ---------------------------------------------------------------------------------

namespace {

// Makes the folder with its parents; error 20 with the path when it cannot (unless a code is set already).
bool MakeFolder(const String& folder) {
  // An empty path fails before ForceFolder is called. This is how a group in a special folder
  // without a meaning ends up as a create-folder error.
  const bool ok = !folder.empty() && FailsOnException([&] { return ForceFolder(folder); });
  if (!ok) XError().SetErrorIfClear(xeCreateFolder, 0, false, folder);
  return ok;
}

}  // namespace

bool TXUIFolderItem::Perform(rtl::Owned<TXUICustomItem>* undo) {
  Begin(undo);
  return Done(MakeFolder(FolderName_), *this, undo, [&] { return NewDelFolderItem(*this, FolderName_); });
}

// TXUIDelGroupItem ends in the same RemoveLoggedFolder call but goes through Begin and so clears
// the error record first; do not unify the two without minding that difference.
bool TXUIDelFolderItem::Perform(rtl::Owned<TXUICustomItem>* undo) {
  if (undo) undo->reset();  // the error record stays as it is
  return RemoveLoggedFolder(FolderName_);
}

bool TXUIFileItem::Perform(rtl::Owned<TXUICustomItem>* undo) {
  Begin(undo);
  // WriteStreamFile may change the name when the user chooses to rename. The copy takes the
  // change, so FileName_ keeps the logged name while the undo item deletes the file really
  // written.
  String target = FileName_;
  const bool ok = FailsOnException([&] { return WriteStreamFile(Options_, target, *Data()); });
  return Done(ok, *this, undo, [&] { return NewDelFileItem(*this, target); });
}

bool TXUITextFileItem::Perform(rtl::Owned<TXUICustomItem>* undo) {
  Begin(undo);
  // A copy for the same reason as in TXUIFileItem: the undo item needs the name after a possible
  // rename.
  String target = FileName_;
  const bool ok = FailsOnException([&] { return WriteTextFile(Options_, target, Text()); });
  return Done(ok, *this, undo, [&] { return NewDelFileItem(*this, target); });
}

bool TXUICopyFileItem::Perform(rtl::Owned<TXUICustomItem>* undo) {
  Begin(undo);
  // Here the member itself is passed as the target, so a rename stays in this item, and the undo
  // item made afterwards reads the new name from it.
  const bool ok = FailsOnException([&] { return CopyFileChecked(Options_, FileName_, SourceName_); });
  return Done(ok, *this, undo, [&] { return NewDelFileItem(*this, FileName_); });
}

bool TXUIDelFileItem::Perform(rtl::Owned<TXUICustomItem>* undo) {
  Begin(undo);
  // Deletes create no undo item: Begin has emptied the caller's pointer and it stays empty, even
  // with SaveUndo on.
  return DeleteLoggedFile(FileName_);
}

bool TXUICopyFilesItem::Perform(rtl::Owned<TXUICustomItem>* undo) {
  Begin(undo);
  const bool ok = FailsOnException([&] {
    return CopyMatchingFiles(Options_, FolderName_, SourceFolder_, IncludeSubFolders_,
                             FilterPatterns(Filter_));
  });
  // The undo item carries the folder, filter and recursion rather than a list of copied files, so
  // what it deletes is decided by matching when it is performed.
  return Done(ok, *this, undo,
              [&] { return NewDelFilesItem(*this, FolderName_, Filter_, IncludeSubFolders_); });
}

bool TXUIDelFilesItem::Perform(rtl::Owned<TXUICustomItem>* undo) {
  Begin(undo);
  return FailsOnException(
      [&] { return DeleteMatchingFiles(FolderName_, FilterPatterns(Filter_), IncludeSubFolders_); });
}

bool TXUIRenameFileItem::Perform(rtl::Owned<TXUICustomItem>* undo) {
  Begin(undo);
  // FileName_ is the new name and SourceName_ the existing one. A rename succeeds without leaving
  // an undo item.
  return FailsOnException([&] { return RenameFileChecked(Options_, FileName_, SourceName_); });
}

bool TXUIRenameFilesItem::Perform(rtl::Owned<TXUICustomItem>* undo) {
  Begin(undo);
  return FailsOnException([&] {
    // The two filters pair up by position: with source "*.a;*.b" and target "*.x;*.y", a file
    // matching "*.b" gets the extension of "*.y". Swapping the arguments would reverse the rename.
    return RenameMatchingFiles(Options_, FolderName_, FilterPatterns(SourceFilter_), FilterPatterns(Filter_),
                               IncludeSubFolders_);
  });
}

// ---- Program groups and links --------------------------------------------------------------------------

namespace {

// The special folder followed by the name; empty when the folder has no meaning here.
String InSpecialFolder(int32_t folderID, const String& name) {
  // SpecialFolder ends its result with "/", so the name is appended directly. Without the check
  // for empty, the bare name would be left as a relative path.
  const String folder = SpecialFolder(folderID);
  return folder.empty() ? String() : folder + name;
}

}  // namespace

bool TXUIGroupItem::Perform(rtl::Owned<TXUICustomItem>* undo) {
  Begin(undo);
  // The path is kept in a local so that the undo item removes exactly the folder made here.
  const String path = InSpecialFolder(FolderID_, GroupName_);
  return Done(MakeFolder(path), *this, undo, [&] { return NewDelFolderItem(*this, path); });
}

bool TXUIDelGroupItem::Perform(rtl::Owned<TXUICustomItem>* undo) {
  Begin(undo);
  return RemoveLoggedFolder(InSpecialFolder(FolderID_, GroupName_));
}

bool TXUIIconItem::Perform(rtl::Owned<TXUICustomItem>* undo) {
  Begin(undo);
  // An unwanted desktop shortcut counts as done, not as failed. It returns before Done, so no undo
  // item is made for a link that was never written.
  if (IsDesktop_ && !InstallState().DesktopShortcut) return true;
  const String link = InSpecialFolder(FolderID_, LinkName_);
  // CreateShellLink counts as successful when it does not throw. An empty link, from a special
  // folder without a meaning, skips the call and is reported as a write error with an empty path.
  bool ok = !link.empty();
  if (ok) {
    try {
      CreateShellLink(link, Description_, FileName_, IconIndex_, {}, WorkingFolder_, Parameters_);
    } catch (...) {
      ok = false;
    }
  }
  if (!ok) XError().SetErrorIfClear(xeWriteFile, 0, false, link);
  // The undo item names the file the link really went to.
  return Done(ok, *this, undo, [&] { return NewDelFileItem(*this, ShellLinkFileName(link)); });
}

bool TXUIDelIconItem::Perform(rtl::Owned<TXUICustomItem>* undo) {
  Begin(undo);
  const String link = InSpecialFolder(FolderID_, LinkName_);
  // Maps the link through ShellLinkFileName just as TXUIIconItem does for its undo item; the two
  // must agree or the delete would look for another file.
  return !link.empty() && DeleteLoggedFile(ShellLinkFileName(link));
}

// ---- Object settings files: no file form in this system --------------------------------------------------

bool TXUIXIniItem::Perform(rtl::Owned<TXUICustomItem>* undo) {
  // Fails without setting an error code, and since Done is not called, no TXUIDelXIniItem is made.
  Begin(undo);
  return false;
}

bool TXUIDelXIniItem::Perform(rtl::Owned<TXUICustomItem>* undo) {
  Begin(undo);
  // There is nothing to delete, which counts as deleted; false would keep the item in the log as a
  // failure.
  return true;
}

// ---- Registry ------------------------------------------------------------------------------------------

bool TXUIRegKeyItem::Perform(rtl::Owned<TXUICustomItem>* undo) {
  Begin(undo);
  // CreateRegistryKey stores the root it used in RootID_ before the undo item is built. Without
  // administrator rights a machine key goes under the user's root, and since deletes never change
  // the root, the undo item has to name that one.
  return Done(CreateRegistryKey(RootID_, KeyName_), *this, undo,
              [&] { return NewDelRegKeyItem(*this, RootID_, Options_, KeyName_); });
}

bool TXUIDelRegKeyItem::Perform(rtl::Owned<TXUICustomItem>* undo) {
  Begin(undo);
  return DeleteRegistryKey(RootID_, KeyName_);
}

bool TXUIRegValItem::Perform(rtl::Owned<TXUICustomItem>* undo) {
  Begin(undo);
  // Only optrFailIfExists makes an existing value an obstacle. As with keys, RootID_ may change
  // here, and the undo item takes the changed root.
  const bool ok =
      WriteRegistryValue(Options_ == optrFailIfExists, RootID_, KeyName_, ValueType_, Value_, ValueName_);
  // Undoing removes the value by name; the item holds no earlier content to put back.
  return Done(ok, *this, undo,
              [&] { return NewDelRegValItem(*this, RootID_, KeyName_, ValueName_, optrNone); });
}

bool TXUIDelRegValItem::Perform(rtl::Owned<TXUICustomItem>* undo) {
  Begin(undo);
  return DeleteRegistryValue(RootID_, KeyName_, ValueName_);
}

// ---- Programs and system -------------------------------------------------------------------------------

namespace {

// The static is created on first use, so a runner can be set at any time, even during the start-up
// of other globals.
TXProgramRunner& ProgramRunner() {
  static TXProgramRunner runner;
  return runner;
}

}  // namespace

void SetProgramRunner(TXProgramRunner runner) { ProgramRunner() = std::move(runner); }

bool TXUIExecuteItem::Perform(rtl::Owned<TXUICustomItem>* undo) {
  Begin(undo);
  return FailsOnException([&] {
    // The logged parameters are split into arguments here and handed over as such, never to a shell.
    const std::vector<String> args = os::CommandLineToArgs(Parameters_);
    // An empty function tests as false, so the real start below is used until SetProgramRunner has
    // installed a runner, and again after it is given an empty one.
    if (const TXProgramRunner& runner = ProgramRunner())
      return runner(FileName_, args, WorkingFolder_, RunMinimized_);
    // Needed only as an output argument: the code is dropped, and the item reports just success or
    // failure.
    int errorCode = 0;
    return RunProgram(FileName_, args, WorkingFolder_, errorCode, RunMinimized_, false, true);
  });
}

bool TXUISysParametersItem::Perform(rtl::Owned<TXUICustomItem>* undo) {
  // The desktop keeps its settings its own way: there is no system parameter to change here.
  Begin(undo);
  // True lets a log with such items run through without reporting them as failed.
  return true;
}

bool TXUISysProfilesItem::Perform(rtl::Owned<TXUICustomItem>* undo) {
  Begin(undo);
  return WriteProfileEntry(ProfileType_, SectionName_, KeyName_, FileName_, Value_);
}

bool TXUIMessageItem::Perform(rtl::Owned<TXUICustomItem>* undo) {
  Begin(undo);
  // A message that finds no window is still a success; false comes from a message number of 0 or
  // from an exception.
  return FailsOnException([&] { return SendLoggedMessage(*this); });
}

}  // namespace xu
