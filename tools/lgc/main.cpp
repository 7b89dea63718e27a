// lgc: compiles a language's text source into a language file (".xlg") and into a C++ source that embeds
// that file.
//
//   lgc [--named] SOURCE OUTPUT.xlg OUTPUT.cpp FUNCTION
//
// The source is UTF-8 text, one entry a line; blank lines and lines beginning with "#" are skipped:
//   @Name TEXT, @LgID N, @AppID N, @AppVer N, @Author TEXT   the language file's header
//   ID TEXT                                                    a text: its id in hexadecimal, blanks, the
//   text
// In a text, "\n" is a line break and "\\" a backslash. Text id 1 (the language id) is written from @LgID.
// The generated source defines `std::string_view res::FUNCTION()` over the file's bytes.
//
// With --named (the uninstaller's languages) a text id is a name of letters: one beginning with "y" is
// written packed (digit groups of radix 36), any other as written; "LangID" is written from @LgID.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "framework/core/language.h"
#include "framework/core/strings_x.h"
#include "framework/persistence/lgfiler.h"
#include "framework/persistence/scope.h"

namespace {

int Fail(const std::string& where, const std::string& what) {
  std::fprintf(stderr, "lgc: %s: %s\n", where.c_str(), what.c_str());
  return 1;
}

bool ParseNumber(const std::string& text, int base, uint32_t& value) {
  if (text.empty() || text.size() > 10) return false;
  try {
    size_t used = 0;
    unsigned long v = std::stoul(text, &used, base);
    if (used != text.size() || v > 0xFFFFFFFFul) return false;
    value = static_cast<uint32_t>(v);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// "\n" becomes the stored line break "#13#10", "\\" a backslash; any other escape is an error.
bool Unescape(const std::string& text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (++i == text.size()) return false;
    if (text[i] == 'n')
      out += "#13#10";
    else if (text[i] == '\\')
      out += '\\';
    else
      return false;
  }
  return true;
}

std::string WordsLine(uint32_t id, const std::string& text) {
  char hex[12];
  std::snprintf(hex, sizeof hex, "%X=", id);
  return hex + rtl::StringToUtf8(vl::BytesToDigitGroups(text, vl::kLgTextRadix)) + "\r\n";
}

constexpr int kNamedTextRadix = 36;

std::string NamedWordsLine(const std::string& id, const std::string& text) {
  const bool packed = id[0] == 'y';
  return id + "=" + (packed ? rtl::StringToUtf8(vl::BytesToDigitGroups(text, kNamedTextRadix)) : text) +
         "\r\n";
}

bool IsName(const std::string& id) {
  return !id.empty() && std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

bool WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
  const bool named = argc == 6 && std::string(argv[1]) == "--named";
  if (argc != 5 && !named) {
    std::fputs("usage: lgc [--named] SOURCE OUTPUT.xlg OUTPUT.cpp FUNCTION\n", stderr);
    return 2;
  }
  argv += named ? 1 : 0;
  const std::string source = argv[1], xlg = argv[2], cpp = argv[3], function = argv[4];
  vl::TFrameworkScope scope;

  std::ifstream in(source, std::ios::binary);
  if (!in) return Fail(source, "cannot open");
  auto project = rtl::MakeOwned<vl::TXLgProject>();
  std::map<uint32_t, std::string> texts;  // by id, so that the words list is in id order
  std::map<std::string, std::string> namedTexts;
  bool haveLgID = false;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const std::string where = source + ":" + std::to_string(number);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const size_t blank = line.find_first_of(" \t");
    const std::string key = line.substr(0, blank);
    const size_t start = blank == std::string::npos ? line.size() : line.find_first_not_of(" \t", blank);
    const std::string value = start == std::string::npos ? std::string() : line.substr(start);
    if (key[0] == '@') {
      uint32_t n = 0;
      if (key == "@Name")
        project->SetName(rtl::Utf8ToString(value));
      else if (key == "@Author")
        project->SetAuthor(rtl::Utf8ToString(value));
      else if (key == "@LgID" && ParseNumber(value, 10, n))
        project->SetLgID(n), haveLgID = true;
      else if (key == "@AppID" && ParseNumber(value, 10, n))
        project->SetAppID(n);
      else if (key == "@AppVer" && ParseNumber(value, 10, n))
        project->SetAppVer(n);
      else
        return Fail(where, "unknown or malformed header line");
      continue;
    }
    if (named) {
      std::string text;
      if (!IsName(key) || key == "LangID")
        return Fail(where, "a text id must be a name of letters and digits");
      if (!Unescape(value, text)) return Fail(where, "bad escape");
      if (!namedTexts.emplace(key, text).second) return Fail(where, "text id given twice");
      continue;
    }
    uint32_t id = 0;
    if (!ParseNumber(key, 16, id) || id <= vl::kLgIDTextID)
      return Fail(where, "a text id must be hexadecimal above 1");
    std::string text;
    if (!Unescape(value, text)) return Fail(where, "bad escape");
    if (!texts.emplace(id, text).second) return Fail(where, "text id given twice");
  }
  if (!haveLgID || project->Name().empty()) return Fail(source, "@Name and @LgID are required");

  std::string words;
  if (named) {
    words = NamedWordsLine("LangID", std::to_string(project->LgID()));
    for (const auto& [id, text] : namedTexts) words += NamedWordsLine(id, text);
  } else {
    words = WordsLine(vl::kLgIDTextID, std::to_string(project->LgID()));
    for (const auto& [id, text] : texts) words += WordsLine(id, text);
  }
  project->WordsStream()->WriteBuffer(words.data(), static_cast<int64_t>(words.size()));

  rtl::TMemoryStream file;
  auto filer = rtl::MakeOwned<vl::TXLgFiler>();
  filer->Init(project.get(), vl::kLgLoadProject);
  if (!filer->SaveToStream(file)) return Fail(xlg, "the language file could not be written");
  const std::string bytes(reinterpret_cast<const char*>(file.Memory()), static_cast<size_t>(file.Size()));

  std::ostringstream code;
  code << "// Generated by lgc from " << source.substr(source.find_last_of('/') + 1) << "; do not edit.\n"
       << "#include <string_view>\n\nnamespace res {\nnamespace {\nconst unsigned char kBytes[] = {";
  for (size_t i = 0; i < bytes.size(); ++i)
    code << (i % 16 == 0 ? "\n   " : "") << ' ' << static_cast<unsigned>(static_cast<unsigned char>(bytes[i]))
         << ',';
  code << "\n};\n}  // namespace\n\nstd::string_view " << function
       << "() { return {reinterpret_cast<const char*>(kBytes), sizeof kBytes}; }\n}  // namespace res\n";
  if (!WriteFile(xlg, bytes)) return Fail(xlg, "cannot write");
  if (!WriteFile(cpp, code.str())) return Fail(cpp, "cannot write");
  return 0;
}
