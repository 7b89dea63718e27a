// digitpack: packs text into the framework's digit groups (or unpacks it again, to check a constant).
//
//   digitpack [-r RADIX] [-d] [-n NAME] [TEXT | -f FILE]
//
// The text is taken as UTF-8 bytes from TEXT, FILE or standard input (a final line break of the input is
// dropped). -r gives the radix (2 to 36, default 36). -d unpacks instead of packing. -n prints the packed
// text as a C++ constant of that name.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "framework/core/strings_x.h"

namespace {

int Usage() {
  std::fputs("usage: digitpack [-r RADIX] [-d] [-n NAME] [TEXT | -f FILE]\n", stderr);
  return 2;
}

bool ReadAll(std::istream& in, std::string& out) {
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
  int radix = 36;
  bool unpack = false;
  std::string name, file, text;
  bool haveText = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if ((a == "-r" || a == "-n" || a == "-f") && i + 1 >= argc) return Usage();
    if (a == "-r") {
      char* end = nullptr;
      long r = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || r < vl::kMinDigitRadix || r > vl::kMaxDigitRadix) return Usage();
      radix = static_cast<int>(r);
    } else if (a == "-d") {
      unpack = true;
    } else if (a == "-n") {
      name = argv[++i];
    } else if (a == "-f") {
      file = argv[++i];
    } else if (!haveText && (a.empty() || a[0] != '-')) {
      text = a;
      haveText = true;
    } else {
      return Usage();
    }
  }
  if (haveText && !file.empty()) return Usage();

  if (!haveText) {
    bool ok;
    if (!file.empty()) {
      std::ifstream in(file, std::ios::binary);
      if (!in) {
        std::fprintf(stderr, "digitpack: cannot open %s\n", file.c_str());
        return 1;
      }
      ok = ReadAll(in, text);
    } else {
      ok = ReadAll(std::cin, text);
    }
    if (!ok) return 1;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    if (!text.empty() && text.back() == '\r') text.pop_back();
  }

  std::string result;
  if (unpack) {
    result = vl::DigitGroupsToText(std::string_view(text), radix);
  } else {
    result = rtl::StringToUtf8(vl::BytesToDigitGroups(text, radix));
  }
  if (!name.empty() && !unpack)
    std::printf("// digitpack -r %d\nconstexpr char16_t %s[] = u\"%s\";\n", radix, name.c_str(),
                result.c_str());
  else
    std::printf("%s\n", result.c_str());
  return 0;
}
