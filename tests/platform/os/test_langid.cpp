/*
 * Checks the conversions between POSIX locale names, numeric Windows language identifiers and ISO
 * codes, then how the environment picks the user's language and date names. The first two tests
 * run tables of inputs. The last two change environment variables step by step, so each
 * expectation rests on the setenv calls before it and their order matters.
 */
#include <gtest/gtest.h>

#include "tests/support/locale_env.h"

#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/os/langid.h"

namespace os {
namespace {

TEST(LangID, LocaleNamesMapToWindowsIdentifiers) {
  struct Case {
    const char* locale;
    uint16_t id;
  };
  // Case, encoding and modifier don't affect the match, and "-" works like "_". An unknown country
  // falls back to the language's default (en_XX gives 1033), while an unknown language gives 0.
  const Case cases[] = {
      // clang-format off
      {"en_US.UTF-8", 1033}, {"en_GB", 2057},       {"en", 1033},         {"en_XX", 1033},  // unknown country
      {"de_DE.UTF-8@euro", 1031}, {"de_CH", 2055},  {"de-AT", 3079},      {"fr_FR", 1036},
      {"es_ES", 3082},       {"es_MX", 2058},       {"it_IT", 1040},      {"nl_NL", 1043},
      {"pl_PL", 1045},       {"pt_PT", 2070},       {"pt_BR", 1046},      {"ru_RU", 1049},
      {"hu_HU", 1038},       {"cs_CZ", 1029},       {"da_DK", 1030},      {"sv_SE", 1053},
      {"nb_NO", 1044},       {"no_NO", 1044},       {"nn_NO", 2068},      {"fi_FI", 1035},
      {"tr_TR", 1055},       {"el_GR", 1032},       {"ja_JP", 1041},      {"zh_CN", 2052},
      {"zh_TW", 1028},       {"zh", 2052},          {"ko_KR", 1042},      {"hr_HR", 1050},
      {"DE_de", 1031},       {"C", 0},              {"POSIX", 0},         {"xx_YY", 0},
      {"", 0},
      // clang-format on
  };
  for (const auto& c : cases) EXPECT_EQ(LangIDFromLocaleName(c.locale), c.id) << c.locale;
}

TEST(LangID, ISONamesOfSpecificAndNeutralIdentifiers) {
  struct Case {
    uint32_t id;
    const char16_t* lang;
    const char16_t* country;
  };
  // The low ten bits hold the primary language: 0x0C0A & 0x3FF and 0x040A & 0x3FF are both 10,
  // hence three rows for es. The full identifier still matters: 0x0414 is nb, but its bare primary
  // language, 20, is no.
  const Case cases[] = {
      // clang-format off
      {0x0409, u"en", u"US"}, {0x0809, u"en", u"GB"}, {9, u"en", u"US"},      {0x0807, u"de", u"CH"},
      {7, u"de", u"DE"},      {0x0C0A, u"es", u"ES"}, {0x040A, u"es", u"ES"}, {10, u"es", u"ES"},
      {0x0816, u"pt", u"PT"}, {0x0414, u"nb", u"NO"}, {20, u"no", u"NO"},     {4, u"zh", u"CN"},
      {0x0404, u"zh", u"TW"}, {0x041A, u"hr", u"HR"}, {0x00010407, u"de", u"DE"},  // sort id in the high word
      {0x7F, u"", u""},       {0, u"", u""},
      // clang-format on
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ISOLanguageName(c.id), c.lang) << c.id;
    EXPECT_EQ(ISOCountryName(c.id), c.country) << c.id;
  }
}

using LocaleEnvironment = zt::test::LocaleEnvironment;

TEST_F(LocaleEnvironment, UserLanguageFollowsThePosixPrecedence) {
  EXPECT_EQ(UserDefaultLangID(), kLangEnglishUS);
  setenv("LANG", "de_CH.UTF-8", 1);
  EXPECT_EQ(UserDefaultLangID(), 2055);
  setenv("LC_MESSAGES", "fr_FR.UTF-8", 1);
  EXPECT_EQ(UserDefaultLangID(), 1036);
  setenv("LC_ALL", "ja_JP.UTF-8", 1);
  EXPECT_EQ(UserDefaultLangID(), 1041);
  setenv("LC_ALL", "", 1);  // empty counts as unset
  EXPECT_EQ(UserDefaultLangID(), 1036);
  // LANG still holds de_CH here, so English shows that a set "C" locale ends the search instead of
  // falling through to 2055.
  setenv("LC_MESSAGES", "C.UTF-8", 1);
  EXPECT_EQ(UserDefaultLangID(), kLangEnglishUS);
  setenv("LC_MESSAGES", "eo", 1);  // a language outside the table
  EXPECT_EQ(UserDefaultLangID(), kLangEnglishUS);
}

TEST_F(LocaleEnvironment, DayAndMonthNamesFollowTheTimeLocale) {
  auto names = [] {
    const rtl::TDateTimeNames n = UserDateTimeNames();
    // Days count from Sunday at index 0 and months from January at 0, so [1] is Monday and [2] is
    // March.
    return rtl::StringToUtf8(n.LongDayNames[1] + u" " + n.ShortDayNames[0] + u" " + n.LongMonthNames[2]);
  };
  EXPECT_EQ(names(), "Monday Sun March");
  setenv("LANG", "fr_FR.UTF-8", 1);
  EXPECT_EQ(names(), "lundi dim. mars");
  // LANG stays French, so the German names prove that LC_TIME outranks it.
  setenv("LC_TIME", "de_DE.UTF-8", 1);
  EXPECT_EQ(names(), "Montag So. März");
  setenv("LC_ALL", "C", 1);
  EXPECT_EQ(names(), "Monday Sun March");
}

}  // namespace
}  // namespace os
