// The RTF reader of notes from skins and reminders files: any input loads without a fault, and what our
// writer makes of the result reads back to the same RTF.
#include <QGuiApplication>
#include <QTextDocument>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/ui/stdctrls/rtf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static int argc = 1;
  static char name[] = "fuzz_rtf";
  static char* argv[] = {name, nullptr};
  static const bool offscreen = qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication app(argc, argv);
  (void)offscreen;

  const std::string bytes(reinterpret_cast<const char*>(data), size);
  QTextDocument document;
  ui::ReadRtf(bytes, document);
  const std::string written = ui::WriteRtf(document);
  QTextDocument again;
  if (ui::ReadRtf(written, again) != ui::TRtfLoad::Rich || ui::WriteRtf(again) != written) std::abort();
  return 0;
}
