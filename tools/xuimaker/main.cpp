// xuimaker: writes an install log (".xui") from a readable description (see maker.h).
//
//   xuimaker DESCRIPTION OUTPUT
//
// The output is written through a temporary file, so a failure leaves no half-written log.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "framework/persistence/scope.h"
#include "platform/rtl/filestreams.h"
#include "tools/xuimaker/maker.h"
#include "uninstaller/base/errors.h"
#include "uninstaller/base/register.h"
#include "uninstaller/model/installfiler.h"
#include "uninstaller/model/register.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: xuimaker DESCRIPTION OUTPUT\n", stderr);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "xuimaker: cannot read %s\n", argv[1]);
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();
  vl::TFrameworkScope scope;
  try {
    xu::RegisterUninstallerBaseClasses();
    xu::RegisterInstallModelClasses();
    xuimaker::TMadeLog made = xuimaker::BuildInstallLog(text.str());
    if (!xu::SaveInstallLog(rtl::Utf8ToString(argv[2]), made.Root.get(), made.Header)) {
      std::fprintf(stderr, "xuimaker: writing %s failed (code %d)\n", argv[2], xu::XError().GetCode());
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "xuimaker: %s\n", e.what());
    return 1;
  }
  return 0;
}
