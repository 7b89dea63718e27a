/*
 * Checks the text that Fmt, Format, FloatToStr and FloatToStrF produce, and the numbers that
 * StrToFloat, TryStrToFloat and StrToFloatDef read back, against literal expectations. Most checks
 * are table rows: results are compared as UTF-8 so that a mismatch prints readably, and calls that
 * should fail go through ErrorOf, which turns an EConvertError into its message. One fixture
 * changes the locale of the whole process, so its setup and teardown must stay paired or the tests
 * after it would run under a comma separator.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <locale>
#include <optional>
#include <sstream>
#include <string>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"
#include "tests/support/temp_dir.h"

namespace rtl {
namespace {

// One table row. The result is computed while the row is built, so an exception from a formatting
// call ends the test before ExpectAll compares anything.
struct Case {
  String actual;
  const char16_t* expected;
};

// Uses non-fatal checks, so a bad row does not hide the ones after it. A failure is reported at
// the line in this helper, which makes the zero-based row number the way back to the case.
void ExpectAll(std::initializer_list<Case> cases) {
  int row = 0;
  for (const auto& c : cases) {
    EXPECT_EQ(StringToUtf8(c.actual), StringToUtf8(c.expected)) << "row " << row;
    ++row;
  }
}

TEST(Format, Integers) {
  // Precision counts digits without the sign and is applied before width: %8.3d turns 5 into 005,
  // then pads it to eight characters. For %u and %x the size of the argument matters, so -1 gives
  // eight F digits as an int and sixteen as a long long.
  ExpectAll({
      {Fmt(u"%d", 42), u"42"},
      {Fmt(u"%d", -42), u"-42"},
      {Fmt(u"%D", 7), u"7"},  // type letters are case-insensitive
      {Fmt(u"%5d|", 42), u"   42|"},
      {Fmt(u"%-5d|", 42), u"42   |"},
      {Fmt(u"%1d", 12345), u"12345"},  // width never truncates
      {Fmt(u"%.5d", -42), u"-00042"},  // precision pads with zeros after the sign
      {Fmt(u"%8.3d", 5), u"     005"},
      {Fmt(u"%d", std::numeric_limits<long long>::min()), u"-9223372036854775808"},
      {Fmt(u"%d", std::numeric_limits<unsigned long long>::max()), u"18446744073709551615"},
      {Fmt(u"%d", 4000000000u), u"4000000000"},
      {Fmt(u"%d %d", true, false), u"1 0"},
      {Fmt(u"%d", static_cast<short>(-3)), u"-3"},
      {Fmt(u"%u", 7u), u"7"},
      {Fmt(u"%u", -1), u"4294967295"},  // a negative 32-bit value in its unsigned form
      {Fmt(u"%u", -1LL), u"18446744073709551615"},
      {Fmt(u"%x", 255), u"FF"},
      {Fmt(u"%.4x", 255), u"00FF"},
      {Fmt(u"%x", -1), u"FFFFFFFF"},
      {Fmt(u"%x", -1LL), u"FFFFFFFFFFFFFFFF"},
      {Fmt(u"%6x|%-6X|", 0xABC, 0xABC), u"   ABC|ABC   |"},
  });
}

TEST(Format, FloatingPoint) {
  // Precision means significant digits for %e and %g but decimals for %f and %n. Thus %.3e of
  // 1234.5 is 1.23E+003, and %.3g turns to an exponent because four integer digits do not fit in
  // three. Rounding works on the exact binary value: 0.125 is a true half and goes up to 0.13,
  // while 2.675 is stored slightly below the half and goes down.
  ExpectAll({
      {Fmt(u"%e", 1000.0), u"1.00000000000000E+003"},
      {Fmt(u"%.3e", 1234.5), u"1.23E+003"},
      {Fmt(u"%.2e", -0.000123), u"-1.2E-004"},
      {Fmt(u"%e", 0.0), u"0.00000000000000E+000"},
      {Fmt(u"%.1e", 1e100), u"1E+100"},
      {Fmt(u"%f", 3.14159), u"3.14"},
      {Fmt(u"%.0f", 2.5), u"3"},  // halves round away from zero
      {Fmt(u"%.0f", -2.5), u"-3"},
      {Fmt(u"%.2f", 0.125), u"0.13"},
      {Fmt(u"%.2f", 2.675), u"2.67"},  // the double is 2.67499999999999982...
      {Fmt(u"%.2f", 0.995), u"0.99"},  // 0.99499999999999999555...
      {Fmt(u"%.3f", 1.0), u"1.000"},
      {Fmt(u"%.2f", -0.001), u"0.00"},  // no negative zero
      {Fmt(u"%8.2f|", -3.14159), u"   -3.14|"},
      {Fmt(u"%-8.1f|", 9.96), u"10.0    |"},
      {Fmt(u"%f", 1e20), u"1E20"},  // too large for fixed notation
      {Fmt(u"%f", 123456789012.5), u"123456789012.50"},
      {Fmt(u"%g", 1e20), u"1E20"},
      {Fmt(u"%g", 1e-5), u"1E-5"},
      {Fmt(u"%g", 0.0001), u"0.0001"},
      {Fmt(u"%g", 123456.789), u"123456.789"},
      {Fmt(u"%g", -2.5), u"-2.5"},
      {Fmt(u"%.3g", 1234.5), u"1.23E3"},
      {Fmt(u"%.3g", 0.00012345), u"0.000123"},
      {Fmt(u"%n", 1234567.891), u"1,234,567.89"},
      {Fmt(u"%n", -1234.5), u"-1,234.50"},
      {Fmt(u"%.0n", 999.5), u"1,000"},
      {Fmt(u"%.1n", 12.34), u"12.3"},
      {Fmt(u"%n", 100.0), u"100.00"},
      {Fmt(u"%f %e %g", std::nan(""), std::numeric_limits<double>::infinity(),
           -std::numeric_limits<double>::infinity()),
       u"NAN INF -INF"},
      {Fmt(u"%.1f", 2.5f), u"2.5"},                 // float arguments are doubles
      {Fmt(u"%0.2f KB", 488.28125), u"488.28 KB"},  // a leading 0 is a width of 0, not a fill flag
      {Fmt(u"%0.2f MB", 2.0), u"2.00 MB"},
  });
}

TEST(Format, StringsPointersAndLiterals) {
  const String s = u"abc";
  // The two escaped bytes are the UTF-8 form of U+00E9, so the row using this text passes only if
  // narrow strings are decoded rather than widened byte by byte.
  const std::string utf8 = "caf\xC3\xA9";
  // Typed as a character pointer so that the call passes a null string, not a bare nullptr; it
  // formats as empty text.
  const char16_t* nullText = nullptr;
  ExpectAll({
      {Fmt(u"%s", u"abc"), u"abc"},
      {Fmt(u"%s|%s|%s", s, StringView(u"view"), utf8), u"abc|view|caf\u00E9"},
      {Fmt(u"%s", "\xE2\x82\xAC"), u"\u20AC"},  // const char* is UTF-8
      {Fmt(u"[%s]", nullText), u"[]"},
      {Fmt(u"%.2s", u"abcdef"), u"ab"},
      {Fmt(u"%5s|%-5s|", u"ab", u"ab"), u"   ab|ab   |"},
      {Fmt(u"%5.1s", u"xyz"), u"    x"},
      {Fmt(u"%.0s|", u"xyz"), u"|"},
      {Fmt(u"%p", reinterpret_cast<const void*>(0x12AB)), u"00000000000012AB"},
      {Fmt(u"100%%"), u"100%"},
      {Fmt(u"%d%%", 5), u"5%"},
      {Fmt(u"no specifiers"), u"no specifiers"},
      {Fmt(u""), u""},
      {Fmt(u"%s\u00E9\xD83D\xDE00", u"x"), u"x\u00E9\xD83D\xDE00"},
  });
}

TEST(Format, IndexAndStar) {
  // An index moves the position that later specifiers continue from: in the first row 1 picks b, 0
  // picks a, and the plain %s then takes argument 1, b again. A star consumes an argument of its
  // own, so in %*:s the value 2 is the index and selects the third argument, b.
  ExpectAll({
      {Fmt(u"%1:s %0:s %s", u"a", u"b"),
       u"b a b"},  // after an index the next specifier takes the following one
      {Fmt(u"%0:s-%0:s", u"x"), u"x-x"},
      {Fmt(u"%*d|", 5, 42), u"   42|"},
      {Fmt(u"%-*d|", 5, 42), u"42   |"},
      {Fmt(u"%.*f", 3, 1.5), u"1.500"},
      {Fmt(u"%*.*f|", 8, 1, 2.25), u"     2.3|"},
      {Fmt(u"%*:s", 2, u"a", u"b"), u"b"},
      {Fmt(u"%2:-4d|", 0, 0, 7), u"7   |"},
      {Fmt(u"%d", 1, 2, 3), u"1"},  // extra arguments are ignored
  });
}

// Patterns can come from language files; a width or precision there must not ask for gigabytes.
TEST(Format, OversizedWidthAndPrecisionAreBounded) {
  // 1048576 characters, the most that a single width or precision may produce.
  const size_t cap = size_t{1} << 20;
  EXPECT_EQ(Fmt(u"%2147483647d", 1).size(), cap);
  // Twenty nines do not fit in 64 bits, so the parser has to saturate while reading the digits; a
  // wrapped value could come out as some small width.
  EXPECT_EQ(Fmt(u"%99999999999999999999s", u"x").size(), cap);
  // The low 32 bits of 2^40 are zero, so narrowing the argument to int before bounding it would
  // lose the padding entirely. The extra character is the literal bar.
  EXPECT_EQ(Fmt(u"%-*d|", 1LL << 40, 1).size(), cap + 1);
  EXPECT_EQ(Fmt(u"%.99999999999d", 7).size(), cap);
  const String padded = Fmt(u"%*d", 1LL << 40, 1);
  // The digit sits in the last position, which shows that the bounded result is still padded on
  // the left.
  EXPECT_EQ(padded.find_first_not_of(u' '), cap - 1);
  // A negative precision from an argument means no precision, however far below zero it is.
  EXPECT_EQ(Fmt(u"%.*s", -1, u"abcdef"), u"abcdef");
  // Cut to 32 bits this value would be 3 and yield abc, so the sign must be tested at full width.
  // The next check does the same with 5, which would give 00007.
  EXPECT_EQ(Fmt(u"%.*s", -(1LL << 40) + 3, u"abcdef"), u"abcdef");
  EXPECT_EQ(Fmt(u"%.*d", -(1LL << 32) + 5, 7), u"7");
  // Nor can a short pattern repeat a bounded width into gigabytes: such a result is an invalid format.
  String repeated;
  // Twenty specifiers that each stay within the bound add up to 20971520 characters. The index 0
  // lets them all share one argument.
  for (int i = 0; i < 20; ++i) repeated += u"%0:1048576s";
  EXPECT_THROW(Fmt(repeated, u"x"), EConvertError);
  // Two full widths still pass, so the limit on the whole result must stay at or above 2097152
  // characters.
  EXPECT_EQ(Fmt(u"%0:1048576s%0:1048576s", u"x").size(), 2 * cap);
}

// Catches EConvertError alone; any other exception escapes and fails the calling test.
String ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const EConvertError& e) {
    return e.Message();
  }
  // A call that does not throw gives this text, which matches no expected message, so a missing
  // error shows up as a plain mismatch.
  return u"<no EConvertError>";
}

TEST(Format, MismatchedOrUnknownTypesRaise) {
  // The pattern is repeated because the message quotes it. The call is stored, not made, so that
  // it throws inside ErrorOf instead of while the table is being built.
  struct ErrorCase {
    String pattern;
    std::function<String()> call;
  };
  const ErrorCase cases[] = {
      {u"%d", [] { return Fmt(u"%d", u"x"); }},  {u"%x", [] { return Fmt(u"%x", 1.5); }},
      {u"%s", [] { return Fmt(u"%s", 5); }},     {u"%f", [] { return Fmt(u"%f", u"x"); }},
      {u"%f", [] { return Fmt(u"%f", 5); }},  // an integer is no floating-point argument
      {u"%e", [] { return Fmt(u"%e", 5LL); }},   {u"%g", [] { return Fmt(u"%g", 5u); }},
      {u"%n", [] { return Fmt(u"%n", true); }},  {u"%p", [] { return Fmt(u"%p", 5); }},
      {u"%k", [] { return Fmt(u"%k", 5); }},     {u"abc%", [] { return Fmt(u"abc%", 5); }},
      {u"%5", [] { return Fmt(u"%5", 5); }},     {u"%*d", [] { return Fmt(u"%*d", u"x", 5); }},
      {u"%5-d", [] { return Fmt(u"%5-d", 5); }},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StringToUtf8(ErrorOf([&] { c.call(); })),
              "Format '" + StringToUtf8(c.pattern) + "' invalid or incompatible with argument");
  }
}

TEST(Format, MissingArgumentsRaise) {
  // The message quotes the whole pattern, not just the specifier that ran short. In the last check
  // the star uses up 5 as the width, leaving nothing for the d.
  EXPECT_EQ(ErrorOf([] { Fmt(u"%d and %d", 1); }), u"No argument for format '%d and %d'");
  EXPECT_EQ(ErrorOf([] { Fmt(u"%3:d", 1, 2); }), u"No argument for format '%3:d'");
  EXPECT_EQ(ErrorOf([] { Format(u"%s", {}); }), u"No argument for format '%s'");
  EXPECT_EQ(ErrorOf([] { Fmt(u"%*d", 5); }), u"No argument for format '%*d'");
}

TEST(FloatToStr, GeneralFormatWithFifteenDigits) {
  struct FloatCase {
    double value;
    const char16_t* text;
  };
  // Fifteen significant digits hide binary noise: 0.1 + 0.2 is stored as 0.30000000000000004 and
  // prints as 0.3. They also bound fixed notation, so 123456789012345 is written out while 1E15,
  // which needs sixteen digits, takes an exponent. At the small end the switch lies between 0.0001
  // and 1E-5.
  const FloatCase cases[] = {
      {0.5, u"0.5"},
      {0, u"0"},
      {-0.0, u"0"},
      {100, u"100"},
      {-12.25, u"-12.25"},
      {1234.5678, u"1234.5678"},
      {0.1 + 0.2, u"0.3"},
      {1.0 / 3, u"0.333333333333333"},
      {2.0 / 3, u"0.666666666666667"},
      {0.0001, u"0.0001"},
      {1e-5, u"1E-5"},
      {1.5e-10, u"1.5E-10"},
      {123456789012345.0, u"123456789012345"},
      {1e15, u"1E15"},
      {1e16, u"1E16"},
      {-2.5e300, u"-2.5E300"},
      {std::numeric_limits<double>::max(), u"1.79769313486232E308"},
      {std::numeric_limits<double>::denorm_min(), u"4.94065645841247E-324"},
      {9.9999999999999999e14, u"1E15"},  // rounding carries into a new digit
      {std::nan(""), u"NAN"},
      {std::numeric_limits<double>::infinity(), u"INF"},
      {-std::numeric_limits<double>::infinity(), u"-INF"},
  };
  for (const auto& c : cases) EXPECT_EQ(StringToUtf8(FloatToStr(c.value)), StringToUtf8(c.text)) << c.value;
}

TEST(FloatToStr, FloatToStrFFormats) {
  // The third argument is the number of significant digits and the fourth depends on the format.
  // For f and n it counts decimals, so 1234.5678 with 4 and 2 is first rounded to 1235 and then
  // written as 1235.00. For e it is the least number of exponent digits: 2 gives E+03 and 0 gives
  // E+3.
  ExpectAll({
      {FloatToStrF(1234.5678, 'f', 15, 2), u"1234.57"},
      {FloatToStrF(1234.5678, 'f', 4, 2), u"1235.00"},  // precision limits the significant digits
      {FloatToStrF(1234.5678, 'n', 15, 1), u"1,234.6"},
      {FloatToStrF(1234.5678, 'e', 4, 2), u"1.235E+03"},
      {FloatToStrF(1234.5678, 'e', 4, 0), u"1.235E+3"},
      {FloatToStrF(1234.5678, 'g', 3, 0), u"1.23E3"},
      {FloatToStrF(1234.5678, 'g', 6, 0), u"1234.57"},
      {FloatToStrF(0.5, 'f', 15, 0), u"1"},
      {FloatToStrF(0.4, 'f', 15, 0), u"0"},
  });
}

// Parses with the C and C++ global locales switched to a comma decimal separator, to prove that nothing
// goes through locale-dependent library calls. The C locale comes from the system when one is installed, or
// is compiled into a temporary folder otherwise.
class CommaLocale : public testing::Test {
 protected:
  void SetUp() override {
    oldCpp_ = std::locale();
    // The new locale owns the facet and deletes it, so there is no matching delete here. This
    // locale has no name, so it cannot be relied on to switch the C library too; that is done
    // separately below.
    std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8", "ru_RU.UTF-8"}) {
      if (TrySet(name)) return;
    }
    BuildLocale();
  }
  // Both locales are process-wide and have to be put back for later tests. A filled dir_ means
  // BuildLocale ran, and LOCPATH is cleared before the folder object it refers to is destroyed.
  void TearDown() override {
    std::setlocale(LC_ALL, "C");
    std::locale::global(oldCpp_);
    if (!dir_.empty()) {
      unsetenv("LOCPATH");
      tmp_.reset();
    }
  }
  bool haveCLocale() const { return haveC_; }

 private:
  struct CommaPunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The string holds the byte value 3, meaning groups of three digits, not the character 3.
    std::string do_grouping() const override { return "\3"; }
  };

  bool TrySet(const char* name) {
    if (!std::setlocale(LC_NUMERIC, name)) return false;
    // A locale may exist and still use a dot, so the active separator is checked rather than
    // trusting the name. A rejected locale stays in force until the next successful call or
    // TearDown.
    haveC_ = std::localeconv()->decimal_point[0] == ',';
    return haveC_;
  }

  void BuildLocale() {
    dir_ = tmp_.emplace("zt-rtl-locale").Path();
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before localedef reads it.
    std::ofstream(dir_ / "comma.def")
        << "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\ngrouping 3;3\n"
           "END LC_NUMERIC\n";
    // Only LC_NUMERIC is defined and the default charmap is used, so no locale sources need be installed.
    const std::string cmd = "localedef -c -i '" + (dir_ / "comma.def").string() + "' '" +
                            (dir_ / "xx_XX").string() + "' >/dev/null 2>&1";
    (void)std::system(cmd.c_str());  // exits non-zero on its warnings about the missing categories
    // Must be set before TrySet, because setlocale consults LOCPATH when it looks the name up. The
    // name xx_XX matches the output folder passed to localedef.
    setenv("LOCPATH", dir_.c_str(), 1);
    TrySet("xx_XX");
  }

  std::locale oldCpp_;
  std::optional<zt::test::TempDir> tmp_;
  std::filesystem::path dir_;
  bool haveC_ = false;
};

TEST_F(CommaLocale, TextUsesADotWhateverTheLocale) {
  if (!haveCLocale()) GTEST_SKIP() << "no comma-decimal C locale could be installed";
  char probe[32];
  // Without these probes the test could pass under an ordinary dot locale and prove nothing.
  std::snprintf(probe, sizeof probe, "%.1f", 0.5);
  ASSERT_STREQ(probe, "0,5");  // the locale really is in force
  // A stream takes the global locale when it is constructed, so it has to be created after SetUp
  // has switched it.
  std::ostringstream cppProbe;
  cppProbe << 0.5;
  ASSERT_EQ(cppProbe.str(), "0,5");

  EXPECT_EQ(FloatToStr(0.5), u"0.5");
  EXPECT_EQ(FloatToStrF(1234.5, 'n', 15, 2), u"1,234.50");
  EXPECT_EQ(Fmt(u"%f|%e|%g|%n", 1.5, 1.5, 1.5, 1234.5), u"1.50|1.50000000000000E+000|1.5|1,234.50");
  double v = 0;
  EXPECT_TRUE(TryStrToFloat(u"0.5", v));
  EXPECT_EQ(v, 0.5);
  // The comma is refused even though it is the separator of the locale in force.
  EXPECT_FALSE(TryStrToFloat(u"0,5", v));
}

TEST(StrToFloat, AcceptsDecimalTextOnly) {
  struct ParseCase {
    const char16_t* text;
    bool ok;
    double value;
  };
  const ParseCase cases[] = {
      // clang-format off
      {u"0.5", true, 0.5},   {u"  -12.25\t", true, -12.25},
      {u"+3", true, 3},      {u".5", true, 0.5},
      {u"5.", true, 5},      {u"1E20", true, 1e20},
      {u"1e-5", true, 1e-5}, {u"2.5E+3", true, 2500},
      {u"1e-400", true, 0},                         // underflow reads as zero
      {u"0.1", true, 0.1},   {u"1e400", false, 0},  // overflow
      {u"", false, 0},       {u" ", false, 0},
      {u".", false, 0},      {u"-", false, 0},
      {u"1e", false, 0},     {u"1e+", false, 0},
      {u"0,5", false, 0},    {u"1,000", false, 0},
      {u"1.2.3", false, 0},  {u"12abc", false, 0},
      {u"inf", false, 0},    {u"nan", false, 0},
      {u"0x10", false, 0},   {u"1 2", false, 0},
      // clang-format on
  };
  for (const auto& c : cases) {
    // A value that no row expects, so a successful parse that forgets to store its result is
    // caught, including the rows that expect zero.
    double v = -99;
    EXPECT_EQ(TryStrToFloat(c.text, v), c.ok) << StringToUtf8(c.text);
    if (c.ok) {
      EXPECT_EQ(v, c.value) << StringToUtf8(c.text);
    }
    // The same table drives the fallback form: rejected text, overflow included, has to return the
    // default of -7.
    EXPECT_EQ(StrToFloatDef(c.text, -7), c.ok ? c.value : -7) << StringToUtf8(c.text);
  }
  EXPECT_EQ(StrToFloat(u"2.5"), 2.5);
  EXPECT_EQ(ErrorOf([] { StrToFloat(u"2,5"); }), u"'2,5' is not a valid floating point value");
}

TEST(StrToFloat, RoundTripsFloatToStrOfFifteenDigitValues) {
  // Equality can be exact because a decimal of up to fifteen significant digits survives the trip
  // through a double. A value such as 0.1 + 0.2 does not belong here, as its text reads back as
  // 0.3.
  for (double v : {0.5, -12.25, 1e-5, 1e16, 123456.789, 3.14159265358979, 1.5e-300, 6.02214076e23}) {
    EXPECT_EQ(StrToFloat(FloatToStr(v)), v) << v;
  }
}

}  // namespace
}  // namespace rtl
