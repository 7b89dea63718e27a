/*
 * Implements the single-line edit, the memo and the memo's list of lines over Qt's editors. Text
 * set by code reaches TextChanged, which passes it to the widget; the widget's change signal leads
 * to NativeTextChanged, which takes over what the widget kept and calls Change. Typing enters
 * through the same signal. Without a widget the selection is kept in selStart_ and selLength_ and
 * handed over in CreateWnd. TCustomMemo replaces the native accessors to convert line breaks and
 * positions, while TMemoStrings stores nothing and works on the memo's text.
 */
#include "platform/ui/stdctrls/edits.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>

#include <algorithm>

#include "platform/ui/stdctrls/appearance.h"
#include "platform/ui/stdctrls/textpos.h"
#include "platform/ui/widgets/peer.h"

namespace ui {

// ---- TCustomEdit -----------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TCustomEdit) {
  b.Text(u"Text", &TCustomEdit::Text, &TCustomEdit::SetText);
  b.Integer(u"MaxLength", &TCustomEdit::MaxLength, &TCustomEdit::SetMaxLength, 0);
  b.Boolean(u"ReadOnly", &TCustomEdit::ReadOnly, &TCustomEdit::SetReadOnly, false);
  b.Boolean(u"AutoSelect", &TCustomEdit::AutoSelect, &TCustomEdit::SetAutoSelect, true);
}

TCustomEdit::TCustomEdit(rtl::TComponent* owner) : TWinControl(owner) {
  SetBounds(0, 0, 121, 21);
  SetTabStop(true);
  SetColor(clWindow);
}

TCustomEdit::~TCustomEdit() = default;

// Zero means no limit, and negative values become zero. Without a widget the value is only stored;
// CreateWnd applies it later.
void TCustomEdit::SetMaxLength(int value) {
  maxLength_ = std::max(0, value);
  if (NativeWidget()) ApplyNativeOptions();
}

void TCustomEdit::SetReadOnly(bool value) {
  readOnly_ = value;
  if (NativeWidget()) ApplyNativeOptions();
}

void TCustomEdit::Change() {
  if (OnChange) OnChange(this);
}

QWidget* TCustomEdit::CreateNativeWidget() {
  auto* edit = new QLineEdit;
  edit->setFrame(true);
  // The text is set before the signal is connected, so creating the widget does not raise
  // OnChange.
  edit->setText(ToQString(Text()));
  ApplyNativeLook(edit, *this);
  QObject::connect(edit, &QLineEdit::textChanged, [this] { NativeTextChanged(); });
  return edit;
}

void TCustomEdit::NativeTextChanged() {
  try {
    // Setting the text may run handlers that free this control; the weak reference then skips
    // Change.
    rtl::Weak<TCustomEdit> self(this);
    rtl::String now = NativeText();
    // The two differ after typing, or when the widget shortened what it was given: with MaxLength
    // 5, an empty field given "overlong" keeps "overl", and Text becomes that too. The nested
    // TextChanged then finds both equal and stops.
    if (now != Text()) TControl::SetText(now);
    if (self) Change();
  } catch (...) {
    HandleHandlerException(std::current_exception());
  }
}

void TCustomEdit::CreateWnd() {
  TWinControl::CreateWnd();
  if (!NativeWidget()) return;
  // The widget takes the options, then the selection kept so far.
  ApplyNativeOptions();
  Select(selStart_, selLength_);
  // From here on the widget holds the selection, and SelStart and SelLength ask it.
  selStart_ = selLength_ = 0;
}

void TCustomEdit::TextChanged() {
  TWinControl::TextChanged();
  if (!HoldsText()) {
    // The kept selection could reach past the end of the new text, which would make SelText and
    // SetSelText fail, so it returns to the start.
    selStart_ = selLength_ = 0;
    Change();
  } else if (NativeText() != Text()) {
    // The widget reports the change, and Text follows what it kept.
    SetNativeText(Text());
  }
}

void TCustomEdit::FontChanged() {
  if (QWidget* w = NativeWidget()) ApplyNativeLook(w, *this);
}

void TCustomEdit::ColorChanged() {
  if (QWidget* w = NativeWidget()) ApplyNativeLook(w, *this);
}

void TCustomEdit::DoEnter() {
  // A click places the caret itself.
  if (autoSelect_ && !MultiLine() && !(QGuiApplication::mouseButtons() & Qt::LeftButton)) SelectAll();
  TWinControl::DoEnter();
}

int TCustomEdit::SelStart() const {
  if (!NativeWidget()) return selStart_;
  int start = 0, length = 0;
  GetNativeSelection(start, length);
  return start;
}

int TCustomEdit::SelLength() const {
  if (!NativeWidget()) return selLength_;
  int start = 0, length = 0;
  GetNativeSelection(start, length);
  return length;
}

void TCustomEdit::SetSelStart(int value) { Select(value, 0); }

// A negative length selects backwards from the current start.
void TCustomEdit::SetSelLength(int value) { Select(SelStart(), value); }

void TCustomEdit::SelectAll() { Select(0, static_cast<int>(Text().size())); }

void TCustomEdit::Select(int start, int length) {
  const int size = static_cast<int>(Text().size());
  // Both values are brought into the text: with 10 characters, start 8 and length 5 give length 2.
  // A negative length is turned round: start 5 and length -3 become start 2 and length 3. The
  // native setters thus receive a length of zero or more.
  start = std::clamp(start, 0, size);
  length = std::clamp(length, -start, size - start);
  if (length < 0) {
    start += length;
    length = -length;
  }
  if (NativeWidget()) {
    SetNativeSelection(start, length);
  } else {
    selStart_ = start;
    selLength_ = length;
  }
}

rtl::String TCustomEdit::SelText() const {
  const int start = SelStart(), length = SelLength();
  return Text().substr(static_cast<size_t>(start), static_cast<size_t>(length));
}

void TCustomEdit::SetSelText(const rtl::String& value) {
  if (NativeWidget()) {
    // The widget reports the change itself, and Text follows through NativeTextChanged.
    ReplaceNativeSelection(value);
    return;
  }
  rtl::String text = Text();
  // The start is copied first because SetText resets the kept selection in TextChanged. With
  // "abcdef", start 2 and length 3, the value "X" gives "abXf" and the caret stands at 3.
  const int start = selStart_;
  text.replace(static_cast<size_t>(start), static_cast<size_t>(selLength_), value);
  SetText(text);
  selStart_ = start + static_cast<int>(value.size());
  selLength_ = 0;
}

namespace {
QLineEdit* LineEdit(QWidget* w) { return static_cast<QLineEdit*>(w); }
}  // namespace

rtl::String TCustomEdit::NativeText() const { return LineEdit(NativeWidget())->text().toStdU16String(); }

void TCustomEdit::SetNativeText(const rtl::String& value) {
  LineEdit(NativeWidget())->setText(ToQString(value));
}

void TCustomEdit::GetNativeSelection(int& start, int& length) const {
  QLineEdit* e = LineEdit(NativeWidget());
  // Without selected text QLineEdit reports -1 as the selection's start, so the caret position is
  // used.
  if (e->hasSelectedText()) {
    start = static_cast<int>(e->selectionStart());
    length = static_cast<int>(e->selectionLength());
  } else {
    start = static_cast<int>(e->cursorPosition());
    length = 0;
  }
}

void TCustomEdit::SetNativeSelection(int start, int length) {
  QLineEdit* e = LineEdit(NativeWidget());
  if (length > 0)
    e->setSelection(start, length);
  else {
    e->deselect();
    e->setCursorPosition(start);
  }
}

void TCustomEdit::ReplaceNativeSelection(const rtl::String& value) {
  // Inserting replaces the selected text, or adds at the caret when there is none.
  LineEdit(NativeWidget())->insert(ToQString(value));
}

void TCustomEdit::ApplyNativeOptions() {
  QLineEdit* e = LineEdit(NativeWidget());
  e->setReadOnly(readOnly_);
  // Qt has no value for "no limit"; 32767 is QLineEdit's own default.
  e->setMaxLength(maxLength_ > 0 ? maxLength_ : 32767);
}

// ---- TEdit -----------------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TEdit) { b.Char(u"PasswordChar", &TEdit::PasswordChar, &TEdit::SetPasswordChar, 0); }

void TEdit::SetPasswordChar(char16_t value) {
  passwordChar_ = value;
  if (NativeWidget()) ApplyNativeOptions();
}

void TEdit::ApplyNativeOptions() {
  // The base applies the read-only state and the length limit, which a password field needs as
  // well.
  TCustomEdit::ApplyNativeOptions();
  // Qt draws its own mask character; any password character hides the text.
  LineEdit(NativeWidget())->setEchoMode(passwordChar_ ? QLineEdit::Password : QLineEdit::Normal);
}

// ---- TMemoStrings ----------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TMemoStrings) {}

// Nothing is cached: each call splits the whole text anew, and Count and Get both come here. A
// loop over a long memo is cheaper on one copy of the lines.
std::vector<rtl::String> TMemoStrings::Lines() const {
  // Split as string lists split their text: the empty line after a last line break is no line of its own.
  rtl::TStringList list;
  list.SetText(memo_->Text());
  std::vector<rtl::String> lines;
  for (int i = 0; i < list.Count(); ++i) lines.push_back(list.Get(i));
  return lines;
}

// Joins the lines with CR LF between them and none after the last: "a" and "b" give "a\r\nb". Put,
// Insert and Delete end here, so changing one line replaces the memo's whole text and raises its
// change event.
void TMemoStrings::SetLines(const std::vector<rtl::String>& lines) {
  rtl::String text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) text += u"\r\n";
    text += lines[i];
  }
  memo_->SetText(text);
}

int TMemoStrings::Count() const { return static_cast<int>(Lines().size()); }

rtl::String TMemoStrings::Get(int index) const {
  std::vector<rtl::String> lines = Lines();
  if (index < 0 || index >= static_cast<int>(lines.size()))
    throw rtl::EListError(u"List index out of bounds");
  return lines[static_cast<size_t>(index)];
}

void TMemoStrings::Put(int index, const rtl::String& s) {
  std::vector<rtl::String> lines = Lines();
  if (index < 0 || index >= static_cast<int>(lines.size()))
    throw rtl::EListError(u"List index out of bounds");
  lines[static_cast<size_t>(index)] = s;
  SetLines(lines);
}

void TMemoStrings::Insert(int index, const rtl::String& s) {
  std::vector<rtl::String> lines = Lines();
  // An index equal to the number of lines appends.
  if (index < 0 || index > static_cast<int>(lines.size())) throw rtl::EListError(u"List index out of bounds");
  lines.insert(lines.begin() + index, s);
  SetLines(lines);
}

void TMemoStrings::Delete(int index) {
  std::vector<rtl::String> lines = Lines();
  if (index < 0 || index >= static_cast<int>(lines.size()))
    throw rtl::EListError(u"List index out of bounds");
  lines.erase(lines.begin() + index);
  SetLines(lines);
}

void TMemoStrings::Clear() { memo_->SetText({}); }

// Hands the text on in one step, without splitting it into lines and joining them again.
void TMemoStrings::SetText(rtl::StringView text) { memo_->SetText(rtl::String(text)); }

// ---- TCustomMemo -----------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TCustomMemo) {
  b.Object(u"Lines", &TCustomMemo::Lines, &TCustomMemo::SetLines);
  b.Boolean(u"WordWrap", &TCustomMemo::WordWrap, &TCustomMemo::SetWordWrap, true);
  b.Enum(u"ScrollBars", &TCustomMemo::ScrollBars, &TCustomMemo::SetScrollBars, EnumInfo(ssNone), ssNone);
  b.Boolean(u"WantReturns", &TCustomMemo::WantReturns, &TCustomMemo::SetWantReturns, true);
  b.Boolean(u"WantTabs", &TCustomMemo::WantTabs, &TCustomMemo::SetWantTabs, false);
}

TCustomMemo::TCustomMemo(rtl::TComponent* owner)
    : TCustomEdit(owner), lines_(rtl::MakeOwned<TMemoStrings>(this)) {
  SetBounds(0, 0, 185, 89);
  // Entering a memo keeps its caret; DoEnter leaves multi-line edits out as well.
  SetAutoSelect(false);
}

TCustomMemo::~TCustomMemo() = default;

RTL_DEFINE_CLASS(TMemo) {}

void TCustomMemo::SetLines(rtl::TStrings* value) {
  // A null list is ignored, and lines_ stays the same object, so a pointer from Lines() remains
  // good.
  if (value) lines_->Assign(value);
}

void TCustomMemo::SetWordWrap(bool value) {
  wordWrap_ = value;
  if (NativeWidget()) ApplyNativeOptions();
}

void TCustomMemo::SetScrollBars(TScrollStyle value) {
  scrollBars_ = value;
  if (NativeWidget()) ApplyNativeOptions();
}

LRESULT TCustomMemo::DialogCode() const {
  LRESULT code = TCustomEdit::DialogCode();
  // Claims the keys from the form's dialog handling, so that Enter can reach the memo; Tab needs
  // its own flag below.
  if (wantReturns_) code |= DLGC_WANTALLKEYS;
  if (wantTabs_) code |= DLGC_WANTTAB;
  return code;
}

void TCustomMemo::KeyPress(char16_t& key) {
  // The base goes first and may change the key, so the checks below judge what it left. A key of 0
  // is dropped. For the limit, selected characters do not count because typing replaces them: with
  // MaxLength 10, 10 characters and 3 selected, a key still passes.
  TCustomEdit::KeyPress(key);
  if ((key == u'\r' && !wantReturns_) || (key == u'\t' && !wantTabs_)) key = 0;
  // Qt's text edits know no length limit: typing stops at it (Backspace still deletes).
  if (key && key != u'\b' && MaxLength() > 0 && !ReadOnly() &&
      static_cast<int>(Text().size()) - SelLength() >= MaxLength())
    key = 0;
}

namespace {
// Memos stand on Qt's plain-text edit, rich edits on its rich-text edit: both alike for what a memo does.
template <class F>
decltype(auto) WithEditor(QWidget* w, F f) {
  // A widget that is not a QPlainTextEdit is taken for a QTextEdit without a check, so any other
  // kind, or null, must not come here. The callable is compiled for both editors and has to return
  // the same type for each.
  if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) return f(plain);
  return f(static_cast<QTextEdit*>(w));
}
}  // namespace

QWidget* TCustomMemo::CreateNativeWidget() {
  auto* edit = new QPlainTextEdit;
  // Qt's editors break lines with a single LF, so text is converted on its way in here and back
  // again in NativeText.
  edit->setPlainText(ToQString(QtLineBreaks(Text())));
  ApplyNativeLook(edit, *this);
  QObject::connect(edit, &QPlainTextEdit::textChanged, [this] { NativeTextChanged(); });
  return edit;
}

rtl::String TCustomMemo::NativeText() const {
  return WithEditor(NativeWidget(),
                    [](auto* e) { return CrLfLineBreaks(e->toPlainText().toStdU16String()); });
}

void TCustomMemo::SetNativeText(const rtl::String& value) {
  WithEditor(NativeWidget(), [&](auto* e) { e->setPlainText(ToQString(QtLineBreaks(value))); });
}

void TCustomMemo::GetNativeSelection(int& start, int& length) const {
  WithEditor(NativeWidget(), [&](auto* e) {
    const QTextCursor c = e->textCursor();
    // Qt counts a line break as one position where Text holds two characters: in "ab\r\ncd" the
    // "c" is at 3 for Qt and at 4 in Text. The conversion needs the widget's full text, so each
    // query copies it.
    const rtl::String qtText = e->toPlainText().toStdU16String();
    start = PosOfQtPos(qtText, c.selectionStart());
    length = PosOfQtPos(qtText, c.selectionEnd()) - start;
  });
}

void TCustomMemo::SetNativeSelection(int start, int length) {
  const rtl::String& text = Text();
  WithEditor(NativeWidget(), [&](auto* e) {
    QTextCursor c = e->textCursor();
    // The first call places the anchor and the second moves only the caret, which makes the
    // selection. The positions are converted against Text(), so it must match the widget's
    // content.
    c.setPosition(QtPosOf(text, start));
    c.setPosition(QtPosOf(text, start + length), QTextCursor::KeepAnchor);
    e->setTextCursor(c);
  });
}

void TCustomMemo::ReplaceNativeSelection(const rtl::String& value) {
  WithEditor(NativeWidget(), [&](auto* e) { e->insertPlainText(ToQString(QtLineBreaks(value))); });
}

void TCustomMemo::ApplyNativeOptions() {
  WithEditor(NativeWidget(), [this](auto* e) {
    using Editor = std::remove_pointer_t<decltype(e)>;
    e->setReadOnly(ReadOnly());
    e->setLineWrapMode(WordWrap() ? Editor::WidgetWidth : Editor::NoWrap);
    // Tab reaches the widget only when the memo wants it (the form moves the focus otherwise).
    e->setTabChangesFocus(false);
    // The bars are either shown all the time or not at all; they do not come and go with the
    // length of the text.
    const bool horizontal = ScrollBars() == ssHorizontal || ScrollBars() == ssBoth;
    const bool vertical = ScrollBars() == ssVertical || ScrollBars() == ssBoth;
    e->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    e->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  });
}

}  // namespace ui
