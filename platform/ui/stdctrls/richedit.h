// The rich-text edit: a memo whose content is a Qt text document that the control keeps, window or not. Its
// text and lines are the plain text; rich text comes in and goes out through streams in the format that the
// installed rich-text codec reads and writes. Links in the text are found as it changes and report a click.
#pragma once

#include <functional>
#include <memory>

#include "platform/rtl/streams.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/stdctrls/edits.h"
#include "platform/ui/stdctrls/richtextcodec.h"

class QTextDocument;

namespace ui {

// The codec that rich edits use instead of our RTF codec (rtf.h), which reads content without "{\rtf" as
// plain text. Not owned; null restores the RTF codec.
void SetRichTextCodec(TRichTextCodec* codec);

using TURLClickEvent =
    std::function<void(rtl::TObject* sender, const rtl::String& urlText, TMouseButton button)>;

class TXRichEdit : public TCustomMemo {
  RTL_CLASS(TXRichEdit, TCustomMemo)

 public:
  explicit TXRichEdit(rtl::TComponent* owner);
  ~TXRichEdit() override;

  // The content from a stream of rich text (or plain text, which loads as it is), and out as rich text. Links
  // of the content and the addresses found in it as it loads show underlined in the link colour; that look is
  // the edit's own and does not go out.
  void LoadFromStream(rtl::TStream& stream);
  void SaveToStream(rtl::TStream& stream);

  // Finds web and mail addresses in the text and reports clicks on them.
  bool AutoURLDetect() const { return autoURLDetect_; }
  void SetAutoURLDetect(bool value) { autoURLDetect_ = value; }
  // A click on a detected address: its text and the mouse button.
  TURLClickEvent OnURLClick;

  // For the stand-in: the document that holds the content.
  QTextDocument* Document() const { return document_.get(); }

 protected:
  QWidget* CreateNativeWidget() override;
  void DestroyWnd() override;
  bool HoldsText() const override { return true; }
  rtl::String NativeText() const override;
  void SetNativeText(const rtl::String& value) override;

 private:
  friend class TRichTextView;
  // A press on the text at a position of the document: a detected address there reports its click.
  void PressAt(int position, TMouseButton button);

  std::unique_ptr<QTextDocument> document_;
  bool autoURLDetect_ = true;
};

// Rich text (or plain text) drawn on white, wrapped at width: a bitmap as high as the text, at most
// maxHeight; null when the text is empty or the width is not positive.
rtl::Owned<TBitmap> RenderRichText(const rtl::RawByteString& bytes, int width, int maxHeight);

}  // namespace ui
