// The language files the program carries: compiled from their sources at build time, readable with the
// language filer, and complete for every text id the code looks up.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

#include "framework/core/language.h"
#include "framework/persistence/lgfiler.h"
#include "resources/languages.h"

namespace vl::test {
namespace {

// Reads a complete language file from memory into a new project. The check is an EXPECT because
// ASSERT cannot be used in a function that returns a value, so after a failure the caller still
// gets a project, filled as far as loading came.
rtl::Owned<TXLgProject> LoadBuiltIn(std::string_view bytes) {
  auto project = rtl::MakeOwned<TXLgProject>();
  project->SetAppID(5000);
  project->SetAppVer(300);
  rtl::TMemoryStream stream;
  stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  // Writing left the position at the end, and loading has to begin at 0.
  stream.SetPosition(0);
  auto filer = rtl::MakeOwned<TXLgFiler>();
  filer->Init(project.get(), kLgLoadProject);
  EXPECT_TRUE(filer->LoadFromStream(stream));
  return project;
}

// The project keeps its texts as a stream. It is rewound first, so this works more than once on
// the same project.
rtl::Owned<TXLg> WordsOf(TXLgProject& project) {
  auto lg = rtl::MakeOwned<TXLg>();
  project.WordsStream()->SetPosition(0);
  lg->Words().LoadFromStream(*project.WordsStream());
  return lg;
}

TEST(BuiltInLanguages, TheEnglishAndGermanFilesLoadWithTheirHeaders) {
  struct Case {
    std::string_view bytes;
    const char16_t* name;
    uint32_t lgID;
    uint32_t sampleId;
    const char16_t* sample;
  };
  // clang-format off
  const Case cases[] = {
      {res::EnglishLanguage(), u"English", 9, 0x82005156, u"Hourly"},
      {res::GermanLanguage(),  u"Deutsch", 7, 0x82005156, u"Stündlich"},
  };
  // clang-format on
  for (const Case& c : cases) {
    auto project = LoadBuiltIn(c.bytes);
    EXPECT_EQ(project->Name(), c.name);
    EXPECT_EQ(project->LgID(), c.lgID);
    auto lg = WordsOf(*project);
    // The language number is stored with the project and again with the words, and both have to
    // agree.
    EXPECT_EQ(lg->GetLgID(), c.lgID);
    EXPECT_EQ(lg->GetText(c.sampleId), c.sample);
  }
}

// Every text id constant (kTxt... = 0x...) and every LgText(0x...) in the program's sources.
std::set<uint32_t> TextIdsInTheSources() {
  // Captures the hex digits in both forms, such as kTxtHourly = 0x82005156 and LgText(0x82005156).
  // A constant passed to LgText by name is found at its definition instead.
  const std::regex use("(?:\\bkTxt\\w*\\s*=\\s*|\\bLgText\\(\\s*)0x([0-9A-Fa-f]{1,8})\\b");
  std::set<uint32_t> ids;
  for (const char* top : {"platform", "framework", "clock", "catalogue"}) {
    const std::filesystem::path root = std::filesystem::path(ZT_SOURCE_DIR) / top;
    if (!std::filesystem::exists(root)) continue;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
      const std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
      std::ifstream in(entry.path());
      // Only the lines that can hold an id go through the (slow) expression.
      for (std::string line; std::getline(in, line);) {
        // Matching goes line by line, so an id has to stand on the same line as its constant or
        // call to be found.
        if (line.find("kTxt") == std::string::npos && line.find("LgText(") == std::string::npos) continue;
        for (std::sregex_iterator m(line.begin(), line.end(), use), end; m != end; ++m)
          ids.insert(static_cast<uint32_t>(std::stoul((*m)[1].str(), nullptr, 16)));
      }
    }
  }
  return ids;
}

TEST(BuiltInLanguages, EveryTextIdTheCodeLooksUpHasAnEnglishText) {
  const std::set<uint32_t> ids = TextIdsInTheSources();
  // With a wrong source path the set would be empty and the loop below would pass without testing
  // anything.
  ASSERT_FALSE(ids.empty()) << "no text ids found under " << ZT_SOURCE_DIR;
  auto project = LoadBuiltIn(res::EnglishLanguage());
  auto lg = WordsOf(*project);
  for (uint32_t id : ids) {
    // Eight digits and the closing zero need 9 characters.
    char hex[12];
    std::snprintf(hex, sizeof hex, "%08X", id);
    EXPECT_FALSE(lg->GetText(id).empty())
        << "text id " << hex << " has no English text in resources/lang/english.txt";
  }
}

}  // namespace
}  // namespace vl::test
