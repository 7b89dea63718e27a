// The alarm window, which shows a reminder's note when it fires, and what both reminder screens share: the
// note in a rich edit and the opening of the links a note holds.
#pragma once

#include <functional>

#include "framework/visual/visualforms.h"
#include "platform/ui/stdctrls/richedit.h"

namespace zentick {

using rtl::String;
using rtl::StringView;

// What a link in a note may be: notes come from skins and reminder files made elsewhere, so only web and mail
// addresses are opened; anything else (files, programs, other schemes) is refused.
enum class TNoteLink { Web, Mail, Refused };
// The kind of a link, and the address to open for it ("www." addresses get "http://").
TNoteLink ClassifyNoteLink(StringView url, String* address = nullptr);

// Opens an address of a note; the default sends mail addresses to the mail program and web addresses to the
// desktop's opener.
using TOpenNoteLinkProc = std::function<bool(TNoteLink kind, const String& address)>;
// Empty restores the default.
void SetOpenNoteLinkProc(TOpenNoteLinkProc proc);
// Opens a link of a note as its kind allows; false for a refused link or a failed opener.
bool OpenNoteLink(StringView url);

// The note (rich text, or plain text) into the edit; an empty note empties it.
void LoadNote(ui::TXRichEdit* edit, const String& note);
// The edit's content as rich text.
String SaveNote(ui::TXRichEdit* edit);

// A stay-on-top window with a reminder's note, read-only. It frees itself when closed, so several close
// independently.
class TAlarmFrm : public vl::TXCustomForm {
  RTL_CLASS(TAlarmFrm, vl::TXCustomForm)
 public:
  explicit TAlarmFrm(rtl::TComponent* owner);

  ui::TXRichEdit* RE = nullptr;

  void ShowNote(const String& note) { LoadNote(RE, note); }
  // A left click on a link opens it (web and mail addresses only).
  void REURLClick(rtl::TObject* sender, const String& urlText, ui::TMouseButton button);

 protected:
  void DoClose(ui::TCloseAction& action) override;
};

void RegisterAlarmFormClasses();

}  // namespace zentick
