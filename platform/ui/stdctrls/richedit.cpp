/*
 * Implements the rich edit over a QTextDocument that belongs to the control, not to the Qt widget,
 * so content can be loaded, read and saved without a window. Loading runs the bytes through the
 * codec and then ShowLinks, which gives links their look and marks what it added; saving takes the
 * marked look off a copy before the codec writes it. A mouse press goes from TRichTextView to
 * PressAt, which runs OnURLClick for a link. RenderRichText stands apart and draws RTF into a
 * bitmap through a document of its own.
 */
#include "platform/ui/stdctrls/richedit.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/ui/stdctrls/appearance.h"
#include "platform/ui/stdctrls/rtf.h"
#include "platform/ui/stdctrls/textpos.h"
#include "platform/ui/widgets/peer.h"

namespace ui {

namespace {
// Returns the pointer itself by reference, so that SetRichTextCodec can replace it. The codec is
// not owned here and must live as long as it is installed.
TRichTextCodec*& Installed() {
  static TRichTextCodec* codec = nullptr;
  return codec;
}
TRichTextCodec& Codec() { return Installed() ? *Installed() : RtfCodec(); }

// Web and mail addresses as rich edits detect them; one does not end in a closing mark or a full stop.
const QRegularExpression& UrlPattern() {
  // The middle part is greedy up to a blank, an angle bracket or a double quote, then gives back
  // characters until the last one is allowed. An address followed by a closing bracket and a full
  // stop thus loses both.
  static const QRegularExpression re(
      QStringLiteral(
          R"((?:(?:https?|ftp|file|news|gopher|telnet)://|mailto:|www\.)[^\s<>"]*[^\s<>".,;:!?)\]\x{7D}'])"),
      QRegularExpression::CaseInsensitiveOption);
  return re;
}

// What of a link's look the edit added to the content, so that the content goes out as it came in.
constexpr int kLinkLook = QTextFormat::UserProperty + 0x4C4B;
// Bits that are combined in kLinkLook: 3 means both were added, 1 that the link had a colour of
// its own.
constexpr int kAddedUnderline = 1, kAddedColour = 2;

QColor LinkColour() {
  // Without a GUI application there is no palette to ask, and plain blue stands in.
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    return app->palette().color(QPalette::Link);
  return QColor(0, 0, 255);
}

// A range in document positions, with the end not included, and the complete format it is to get.
struct TFormatChange {
  int from, to;
  QTextCharFormat format;
};

// Gives the document's ranges their new formats, in one step that cannot be undone.
void ApplyFormats(QTextDocument& document, const std::vector<TFormatChange>& changes) {
  if (changes.empty()) return;
  const bool undo = document.isUndoRedoEnabled();
  // In Qt, switching undo off also clears the undo history, so steps recorded earlier are gone
  // even though the setting is restored below.
  document.setUndoRedoEnabled(false);
  QTextCursor cursor(&document);
  cursor.beginEditBlock();
  for (const TFormatChange& c : changes) {
    cursor.setPosition(c.from);
    cursor.setPosition(c.to, QTextCursor::KeepAnchor);
    // Replaces the format instead of merging it, since a merge could not remove the properties
    // that HideLinkLook clears.
    cursor.setCharFormat(c.format);
  }
  cursor.endEditBlock();
  document.setUndoRedoEnabled(undo);
}

// Underline and the link colour, where the format has none of its own; false when nothing was added.
bool AddLinkLook(QTextCharFormat& format) {
  int added = 0;
  if (!format.fontUnderline()) {
    format.setFontUnderline(true);
    added |= kAddedUnderline;
  }
  if (!format.hasProperty(QTextFormat::ForegroundBrush)) {
    format.setForeground(LinkColour());
    added |= kAddedColour;
  }
  if (added) format.setProperty(kLinkLook, added);
  return added != 0;
}

// The links of the content, and the addresses found in its text when asked, show as links.
void ShowLinks(QTextDocument& document, bool detected) {
  // Changes are collected first and applied after the walk, because setting formats splits and
  // joins the fragments being iterated.
  std::vector<TFormatChange> changes;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    std::vector<std::pair<int, int>> found;
    if (detected) {
      auto it = UrlPattern().globalMatch(block.text());
      while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        found.emplace_back(m.capturedStart(), m.capturedEnd());
      }
    }
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      QTextCharFormat format = fragment.charFormat();
      if (format.isAnchor() && !format.anchorHref().isEmpty()) {
        // The content's own link is dealt with here whether or not detection is on, and the
        // detected addresses are not laid over it.
        if (AddLinkLook(format))
          changes.push_back({fragment.position(), fragment.position() + fragment.length(), format});
        continue;
      }
      const int start = fragment.position() - block.position(), end = start + fragment.length();
      for (const auto& [matchStart, matchEnd] : found) {
        // Matches count from the block's start and may span several fragments, each keeping its
        // own format. With the block at 100, a match 5 to 25 and fragments 0 to 12 and 12 to 40,
        // the changes are 105 to 112 and 112 to 125.
        const int from = std::max(start, matchStart), to = std::min(end, matchEnd);
        QTextCharFormat part = format;
        if (from < to && AddLinkLook(part))
          changes.push_back({block.position() + from, block.position() + to, part});
      }
    }
  }
  ApplyFormats(document, changes);
}

// Takes back what ShowLinks added.
void HideLinkLook(QTextDocument& document) {
  std::vector<TFormatChange> changes;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      QTextCharFormat format = it.fragment().charFormat();
      // Reads as 0 where the property is absent, so formats that ShowLinks left alone are skipped.
      const int added = format.intProperty(kLinkLook);
      if (!added) continue;
      if (added & kAddedUnderline) format.setFontUnderline(false);
      if (added & kAddedColour) format.clearForeground();
      format.clearProperty(kLinkLook);
      changes.push_back(
          {it.fragment().position(), it.fragment().position() + it.fragment().length(), format});
    }
  ApplyFormats(document, changes);
}

bool HasLinkLook(const QTextDocument& document) {
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
    for (auto it = block.begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().hasProperty(kLinkLook)) return true;
  return false;
}
}  // namespace

// A null pointer brings back the RTF codec.
void SetRichTextCodec(TRichTextCodec* codec) { Installed() = codec; }

// The rich edit's widget: a press on the text is offered to the control as a possible link click.
class TRichTextView : public QTextEdit {
 public:
  explicit TRichTextView(TXRichEdit* control) : control_(control) {}

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    // Qt handles the press first, so caret and selection are up to date when the program's handler
    // runs.
    QTextEdit::mousePressEvent(e);
    TXRichEdit* control = control_.Get();
    if (!control || (e->button() != Qt::LeftButton && e->button() != Qt::RightButton)) return;
    // Only a press on a character counts, not one beside the end of a line.
    const QPoint p = e->position().toPoint();
    // The layout works in document coordinates, so the scroll offset is added: a press at y 20
    // with the view scrolled by 300 is tested at y 320.
    const int hit = document()->documentLayout()->hitTest(
        p + QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value()), Qt::ExactHit);
    if (hit < 0) return;
    // An exception from the program's handler must not travel through Qt's event dispatch, so it
    // is caught and passed on here.
    try {
      control->PressAt(hit, e->button() == Qt::LeftButton ? mbLeft : mbRight);
    } catch (...) {
      HandleHandlerException(std::current_exception());
    }
  }

 private:
  rtl::Weak<TXRichEdit> control_;
};

RTL_DEFINE_CLASS(TXRichEdit) {
  b.Boolean(u"AutoURLDetect", &TXRichEdit::AutoURLDetect, &TXRichEdit::SetAutoURLDetect, true);
}

TXRichEdit::TXRichEdit(rtl::TComponent* owner)
    : TCustomMemo(owner), document_(std::make_unique<QTextDocument>()) {
  // Connected to the document and not to a widget, so changes are reported without a window too.
  QObject::connect(document_.get(), &QTextDocument::contentsChanged, [this] { NativeTextChanged(); });
}

TXRichEdit::~TXRichEdit() = default;

QWidget* TXRichEdit::CreateNativeWidget() {
  auto* view = new TRichTextView(this);
  view->setDocument(document_.get());
  ApplyNativeLook(view, *this);
  return view;
}

void TXRichEdit::DestroyWnd() {
  // The widget may outlive this window for a moment: it lets go of the document, which stays with the
  // control.
  if (auto* view = static_cast<QTextEdit*>(NativeWidget())) view->setDocument(new QTextDocument(view));
  // Comes after the swap, while the widget is still there to be given its substitute document,
  // which is its child and is deleted with it.
  TCustomMemo::DestroyWnd();
}

rtl::String TXRichEdit::NativeText() const {
  return CrLfLineBreaks(document_->toPlainText().toStdU16String());
}

void TXRichEdit::SetNativeText(const rtl::String& value) {
  // Replaces the whole content without calling ShowLinks: addresses in it get no link look, yet
  // PressAt still finds them in the text.
  document_->setPlainText(ToQString(QtLineBreaks(value)));
}

void TXRichEdit::LoadFromStream(rtl::TStream& stream) {
  rtl::RawByteString bytes;
  char buffer[4096];
  while (int64_t n = stream.Read(buffer, sizeof buffer)) bytes.append(buffer, static_cast<size_t>(n));
  Codec().Read(bytes, *document_);
  ShowLinks(*document_, autoURLDetect_);
}

void TXRichEdit::SaveToStream(rtl::TStream& stream) {
  rtl::RawByteString bytes;
  if (HasLinkLook(*document_)) {
    // The look is removed from a clone, so the document on screen keeps its links and its undo
    // history.
    std::unique_ptr<QTextDocument> copy(document_->clone());
    HideLinkLook(*copy);
    bytes = Codec().Write(*copy);
  } else {
    bytes = Codec().Write(*document_);
  }
  stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

void TXRichEdit::PressAt(int position, TMouseButton button) {
  if (!OnURLClick) return;
  const QTextBlock block = document_->findBlock(position);
  if (!block.isValid()) return;
  // A link of the content itself reports its target, whatever its text shows.
  for (auto it = block.begin(); !it.atEnd(); ++it) {
    const QTextFragment fragment = it.fragment();
    if (!fragment.contains(position)) continue;
    const QTextCharFormat format = fragment.charFormat();
    if (format.isAnchor() && !format.anchorHref().isEmpty()) {
      OnURLClick(this, format.anchorHref().toStdU16String(), button);
      return;
    }
    break;
  }
  if (!autoURLDetect_) return;
  // Matches are relative to the block, so the position is made so too. The end is excluded: a
  // match 5 to 25 takes offsets 5 to 24.
  const int offset = position - block.position();
  auto it = UrlPattern().globalMatch(block.text());
  while (it.hasNext()) {
    const QRegularExpressionMatch m = it.next();
    if (offset >= m.capturedStart() && offset < m.capturedEnd()) {
      OnURLClick(this, m.captured().toStdU16String(), button);
      return;
    }
  }
}

rtl::Owned<TBitmap> RenderRichText(const rtl::RawByteString& bytes, int width, int maxHeight) {
  // Nothing to draw gives a null result, as does a content without height below.
  if (bytes.empty() || width <= 0 || maxHeight <= 0) return nullptr;
  QTextDocument document;
  // Reads RTF directly, whatever codec is installed.
  ReadRtf(bytes, document);
  // Margin and width are set before the size is asked for, as the height depends on both; without
  // a margin the text may use the full width.
  document.setDocumentMargin(0);
  document.setTextWidth(width);
  // Rounded up so that a fraction does not cut the last line: 33.2 gives 34. Content taller than
  // maxHeight is cut off there.
  const int height = std::min(maxHeight, static_cast<int>(std::ceil(document.size().height())));
  if (height <= 0) return nullptr;
  auto bitmap = rtl::MakeOwned<TBitmap>();
  bitmap->SetSize(width, height);
  // Taken by reference, so the painter draws into the bitmap's own pixels.
  QImage& image = bitmap->Image();
  image.fill(Qt::white);
  QPainter painter(&image);
  document.drawContents(&painter, QRectF(0, 0, width, height));
  return bitmap;
}

}  // namespace ui
