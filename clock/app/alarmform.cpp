/*
 * Turns the text of a clicked link into an action and moves notes in and out of a rich edit. A
 * click in the alarm window passes through OpenNoteLink, which has ClassifyNoteLink trim and judge
 * the text before an opener gets the resulting address. The opener is one replaceable function
 * shared by the whole program, with the mail and shell openers as fallback. Notes cross between
 * strings and the edit as UTF-8 bytes in a memory stream.
 */
#include "clock/app/alarmform.h"

#include <algorithm>

#include "framework/core/system.h"
#include "platform/rtl/streams.h"

namespace zentick {

namespace {

// Built on the first call, so it can be set or read even while other static objects are still
// being constructed.
TOpenNoteLinkProc& OpenProc() {
  static TOpenNoteLinkProc proc;
  return proc;
}

// Folds A to Z in the text but not in the prefix, so the prefix must be given in lower case.
bool StartsWithNoCase(StringView text, std::u16string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char16_t c = text[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

TNoteLink ClassifyNoteLink(StringView url, String* address) {
  // Blanks round the text are the detector's or the writer's, never part of the address.
  while (!url.empty() && url.front() <= u' ') url.remove_prefix(1);
  while (!url.empty() && url.back() <= u' ') url.remove_suffix(1);
  // Copied after the trimming, which also drops control characters at both ends; the later check
  // meets just those inside.
  String target(url);
  TNoteLink kind = TNoteLink::Refused;
  // The length test demands something after the scheme: a bare "mailto:" has 7 characters and
  // stays Refused.
  if (StartsWithNoCase(url, u"mailto:") && url.size() > 7) {
    kind = TNoteLink::Mail;
  } else if ((StartsWithNoCase(url, u"http://") && url.size() > 7) ||
             (StartsWithNoCase(url, u"https://") && url.size() > 8)) {
    kind = TNoteLink::Web;
  } else if (StartsWithNoCase(url, u"www.") && url.size() > 4) {
    kind = TNoteLink::Web;
    target = u"http://" + target;
  }
  // A control character could carry a second argument or line to the opener.
  if (std::any_of(target.begin(), target.end(), [](char16_t c) { return c < u' ' || c == 0x7F; }))
    kind = TNoteLink::Refused;
  if (address) *address = kind == TNoteLink::Refused ? String() : target;
  return kind;
}

void SetOpenNoteLinkProc(TOpenNoteLinkProc proc) { OpenProc() = std::move(proc); }

bool OpenNoteLink(StringView url) {
  String address;
  const TNoteLink kind = ClassifyNoteLink(url, &address);
  if (kind == TNoteLink::Refused) return false;
  if (OpenProc()) return OpenProc()(kind, address);
  return kind == TNoteLink::Mail ? vl::OpenMailTo(address) : vl::ShellOpen(address);
}

void LoadNote(ui::TXRichEdit* edit, const String& note) {
  if (note.empty()) {
    edit->Clear();
    return;
  }
  const rtl::UTF8String bytes = rtl::StringToUtf8(note);
  rtl::TMemoryStream stream;
  stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  // Writing leaves the position at the end, so without the rewind loading would start past the
  // note.
  stream.SetPosition(0);
  edit->LoadFromStream(stream);
}

String SaveNote(ui::TXRichEdit* edit) {
  rtl::TMemoryStream stream;
  edit->SaveToStream(stream);
  const std::vector<uint8_t>& bytes = stream.Bytes();
  return rtl::Utf8ToString(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// ---- Alarm window
// ------------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TAlarmFrm) {}

TAlarmFrm::TAlarmFrm(rtl::TComponent* owner) : vl::TXCustomForm(owner) {
  SetName(u"AlarmFrm");
  SetCaption(u"AlarmFrm");
  SetBorderStyle(ui::bsDialog);
  SetFormStyle(ui::fsStayOnTop);
  SetClientSize(253, 132);
  Font()->SetName(u"MS Sans Serif");
  Font()->SetSize(8);
  RE = rtl::New<ui::TXRichEdit>(this);
  RE->SetName(u"RE");
  RE->SetParent(this);
  // The whole client area inside a margin of 6.
  RE->SetBounds(6, 6, 253 - 12, 132 - 12);
  RE->SetAnchors({ui::akLeft, ui::akTop, ui::akRight, ui::akBottom});
  RE->SetReadOnly(true);
  RE->OnURLClick = [this](rtl::TObject* sender, const String& url, ui::TMouseButton button) {
    REURLClick(sender, url, button);
  };
}

void TAlarmFrm::REURLClick(rtl::TObject*, const String& urlText, ui::TMouseButton button) {
  if (button != ui::mbLeft) return;
  OpenNoteLink(urlText);
}

void TAlarmFrm::DoClose(ui::TCloseAction& action) {
  vl::TXCustomForm::DoClose(action);
  // Set after the inherited call so that it overrides the action chosen there; pointers to the
  // form must not be used once it has closed.
  action = ui::caFree;
}

void RegisterAlarmFormClasses() { rtl::RegisterClasses({&TAlarmFrm::StaticClass()}); }

}  // namespace zentick
