#include "platform/ui/stdctrls/richedit.h"

#include <QAbstractTextDocumentLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <cmath>

#include "platform/ui/stdctrls/appearance.h"
#include "platform/ui/stdctrls/rtf.h"
#include "platform/ui/stdctrls/textpos.h"
#include "platform/ui/widgets/peer.h"

namespace ui {

namespace {
TRichTextCodec*& Installed() {
  static TRichTextCodec* codec = nullptr;
  return codec;
}
TRichTextCodec& Codec() { return Installed() ? *Installed() : RtfCodec(); }

// Web and mail addresses as rich edits detect them; one does not end in a closing mark or a full stop.
const QRegularExpression& UrlPattern() {
  static const QRegularExpression re(
      QStringLiteral(
          R"((?:(?:https?|ftp|file|news|gopher|telnet)://|mailto:|www\.)[^\s<>"]*[^\s<>".,;:!?)\]\x{7D}'])"),
      QRegularExpression::CaseInsensitiveOption);
  return re;
}
}  // namespace

void SetRichTextCodec(TRichTextCodec* codec) { Installed() = codec; }

// The rich edit's widget: a press on the text is offered to the control as a possible link click.
class TRichTextView : public QTextEdit {
 public:
  explicit TRichTextView(TXRichEdit* control) : control_(control) {}

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    QTextEdit::mousePressEvent(e);
    TXRichEdit* control = control_.Get();
    if (!control || (e->button() != Qt::LeftButton && e->button() != Qt::RightButton)) return;
    // Only a press on a character counts, not one beside the end of a line.
    const QPoint p = e->position().toPoint();
    const int hit = document()->documentLayout()->hitTest(
        p + QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value()), Qt::ExactHit);
    if (hit < 0) return;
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
  TCustomMemo::DestroyWnd();
}

rtl::String TXRichEdit::NativeText() const {
  return CrLfLineBreaks(document_->toPlainText().toStdU16String());
}

void TXRichEdit::SetNativeText(const rtl::String& value) {
  document_->setPlainText(ToQString(QtLineBreaks(value)));
}

void TXRichEdit::LoadFromStream(rtl::TStream& stream) {
  rtl::RawByteString bytes;
  char buffer[4096];
  while (int64_t n = stream.Read(buffer, sizeof buffer)) bytes.append(buffer, static_cast<size_t>(n));
  Codec().Read(bytes, *document_);
}

void TXRichEdit::SaveToStream(rtl::TStream& stream) {
  const rtl::RawByteString bytes = Codec().Write(*document_);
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
  if (bytes.empty() || width <= 0 || maxHeight <= 0) return nullptr;
  QTextDocument document;
  ReadRtf(bytes, document);
  document.setDocumentMargin(0);
  document.setTextWidth(width);
  const int height = std::min(maxHeight, static_cast<int>(std::ceil(document.size().height())));
  if (height <= 0) return nullptr;
  auto bitmap = rtl::MakeOwned<TBitmap>();
  bitmap->SetSize(width, height);
  QImage& image = bitmap->Image();
  image.fill(Qt::white);
  QPainter painter(&image);
  document.drawContents(&painter, QRectF(0, 0, width, height));
  return bitmap;
}

}  // namespace ui
