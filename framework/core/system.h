// System folders and names with their path macros, shell calls that open files, folders and addresses, and
// access to published properties by a textual path.
//
// The twelve system macros and what they name here (every folder ends with "/", the delimiter of this
// system's paths; values are taken once, when the process-wide object is made):
//   "<win>"     /usr/ — where the operating system itself is installed, as the Windows folder is
//   "<sys>"     /usr/lib/ — the system's shared libraries, as the system folder holds them
//   "<tmp>"     $TMPDIR when it is an absolute path, else /tmp/
//   "<pf>"      program files: the parent of the running program's folder, else /usr/lib/
//   "<wpf>"     empty: it names no folder
//   "<home>"    the home folder; the documents folder when there is none
//   "<desk>"    the XDG desktop folder, else <home>Desktop/
//   "<appdata>" per-user application data: $XDG_CONFIG_HOME, else <home>.config/; the documents folder when
//               neither can be had
//   "<mydoc>"   the XDG documents folder, else <home>
//   "<mymusic>" the XDG music folder, else <home>; the documents folder followed by "My Music/" when neither
//               can be had
//   "<com>"     the host name (empty when it cannot be read)
//   "<user>"    the user name (empty when it cannot be read)
#pragma once

#include <cstdint>

#include "framework/core/classes.h"
#include "platform/rtl/objects.h"
#include "platform/rtl/strings.h"

namespace vl {

using rtl::String;
using rtl::StringView;

// The system values behind the macros. The process-wide instance (VLSystem) registers its expander with the
// path-macro expansion (framework/core/io.h) when it is made and removes it when it is freed.
class TXVLSystem : public TXInitializableObject {
  RTL_CLASS(TXVLSystem, TXInitializableObject)
 public:
  TXVLSystem() = default;
  ~TXVLSystem() override;

  const String& Win() const { return win_; }
  const String& Sys() const { return sys_; }
  const String& Tmp() const { return tmp_; }
  const String& PF() const { return pf_; }
  const String& WPF() const { return wpf_; }
  const String& Home() const { return home_; }
  const String& Desk() const { return desk_; }
  const String& AppData() const { return appData_; }
  const String& MyDoc() const { return myDoc_; }
  const String& MyMusic() const { return myMusic_; }
  const String& Com() const { return com_; }
  const String& User() const { return user_; }

  // Every occurrence of each macro, case-sensitive, in the order of the list above.
  String ExpandMacros(const String& text) const;

 protected:
  void Initialize() override;

 private:
  String win_, sys_, tmp_, pf_, wpf_, home_, desk_, appData_, myDoc_, myMusic_, com_, user_;
  bool expanderRegistered_ = false;
};

// The process-wide object, made on first use; FinalizeSystem frees it (it is made again on its next use).
TXVLSystem& VLSystem();
void FinalizeSystem();

// The process-wide object's macros.
String ExpandSystemMacros(StringView text);

// ---- Shell ---------------------------------------------------------------------------------------------
// The verb is "open" or empty (the default); any other verb does nothing and answers false. Nothing goes
// through a shell command line.

// File is an address (http, https, mailto: the desktop's opener), a program that can be executed (started
// with Params split into arguments as a Windows command line, in Folder or the current folder), or a
// document or folder (opened by the desktop's opener; Params do not apply). Surrounding double quotes of
// File are removed. False when nothing of that name exists or it cannot be started.
bool ShellExecuteFile(StringView verb, StringView file, StringView params, StringView folder);
// The same: the owner window, which is all that tells the two apart, means nothing to the desktop's opener,
// and File goes as one argument, so it needs no quoting either.
bool ShellExecuteQuoted(StringView verb, StringView file, StringView params, StringView folder);
// Opens a web link or a document: an http, https or mailto address goes to the desktop's opener, anything
// else is taken for a file or folder, which is opened but never run (platform/os/shell.h).
bool ShellOpen(StringView fileOrAddress);
// "mailto:" is put in front unless the text contains it.
bool OpenMailTo(StringView address);
// A shell special folder by its Windows number (os::CSIDL_...), with a trailing "/"; empty when there is no
// such folder here.
String GetSpecialFolderPath(int folder);

// ---- Properties by path --------------------------------------------------------------------------------
// A path is an optional component name and ":", then property names separated by ".": the component is one
// that root owns; each name before a "." is an object property, and one written Name[i] a collection
// property whose item i (decimal) is taken. Values are converted as text: numbers in decimal, enumerations
// and Booleans by member name, sets as members separated by ",", floats with "." as decimal separator.

// The object that holds the final property, with path cut down to that property's name; null (path kept)
// when any part does not resolve to a published property, an index is out of range or the component is
// not there.
rtl::TObject* ResolvePropertyPath(rtl::TObject* root, String& path);
// False for a path that does not resolve or a property with no text form (objects, events, classes).
bool GetPropertyText(rtl::TObject* root, StringView path, String& text);
// False also when the property cannot be written or the text is not a value of its type.
bool SetPropertyText(rtl::TObject* root, StringView path, const String& text);
// For properties of the ordinal kinds (integers, enumerations, sets, characters); false when the value does
// not fit the property's type.
bool SetPropertyInt64(rtl::TObject* root, StringView path, int64_t value);

void RegisterSystemClasses();

}  // namespace vl
