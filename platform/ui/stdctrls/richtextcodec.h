// What reads rich text into a rich edit's document and writes it back out.
#pragma once

#include "platform/rtl/strings.h"

class QTextDocument;

namespace ui {

// Reads rich text (RTF) into a document and writes a document out as rich text.
class TRichTextCodec {
 public:
  virtual ~TRichTextCodec() = default;
  // Replaces the document's content with the rich text of the bytes.
  virtual void Read(const rtl::RawByteString& bytes, QTextDocument& document) = 0;
  virtual rtl::RawByteString Write(const QTextDocument& document) = 0;
};

}  // namespace ui
