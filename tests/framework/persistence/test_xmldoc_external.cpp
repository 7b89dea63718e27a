// Checks against things outside our code: an independent XML parser (Python's xml.etree) and the C library's
// locale. Each is skipped where the machine lacks what it needs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "framework/persistence/xmldoc.h"
#include "platform/xml/xml.h"
#include "tests/framework/persistence/fixtures.h"
#include "tests/support/temp_dir.h"

// POSIX leaves this declaration to the program. RunProgram passes it on so that a child sees the
// same environment as the test.
extern char** environ;

namespace vl::test {
namespace {

namespace fs = std::filesystem;

// A fresh directory under the system's temporary folder, removed with the object.
class TempDir : zt::test::TempDir {
 public:
  TempDir() : zt::test::TempDir("zt-xmldoc") {}
  // The inheritance is private, so this is the way to the base's path. The tests treat an empty
  // path as a directory that could not be made.
  fs::path Path() const { return zt::test::TempDir::Path(); }
};

// Runs a program found on PATH with its standard output in a file; -1 when it cannot be started.
int RunProgram(const std::vector<std::string>& args, const fs::path& stdoutFile) {
  // The pointers borrow the strings in args, which outlive the spawn, and the list must end with a
  // null pointer. The const_cast is there only because posix_spawnp takes char* entries.
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptor 1 is the child's standard output. O_TRUNC matters when a file is used again: a
  // shorter second dump would otherwise keep the tail of the first.
  posix_spawn_file_actions_addopen(&actions, 1, stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number itself. The file actions are already destroyed here, so
  // both outcomes release them.
  if (rc != 0) return -1;
  int status = 0;
  // A child ended by a signal has no exit status and counts as not run.
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  // Where the spawn reports success before the exec has failed, the child exits with 127, so that
  // status also means the program could not be started.
  return WEXITSTATUS(status) == 127 ? -1 : WEXITSTATUS(status);
}

// Binary mode keeps carriage returns as they are. A file that cannot be opened gives an empty
// string.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The loop variable is unsigned because a negative char would index before the table. The byte
// 0xC3 gives d[12] and d[3], so "c3".
std::string Hex(std::string_view s) {
  static const char d[] = "0123456789abcdef";
  std::string r;
  for (unsigned char c : s) {
    r += d[c >> 4];
    r += d[c & 15];
  }
  return r;
}

// The canonical dump both sides produce: elements, attributes sorted by name, the text of leaf elements
// exactly (carriage returns included); values in hex so nothing needs quoting.
const char* const kPythonDump = R"PY(
import sys, xml.etree.ElementTree as ET
out = []
def h(s): return (s or '').encode('utf-8').hex()
def walk(e):
    out.append('E ' + e.tag)
    for k in sorted(e.attrib): out.append('A ' + k + ' ' + h(e.attrib[k]))
    kids = list(e)
    if kids:
        if (e.text or '').strip(): out.append('MIXED')
        for k in kids:
            walk(k)
            if (k.tail or '').strip(): out.append('MIXED')
    else:
        out.append('T ' + h(e.text))
    out.append('/')
walk(ET.parse(sys.argv[1]).getroot())
sys.stdout.write('\n'.join(out) + '\n')
)PY";

// Mirrors walk() in the script line for line, so a change to one needs the same change in the
// other. For <p name="a">b</p> both give "E p", "A name 61", "T 62" and "/".
void Dump(const xml::TXMLNode& e, std::string& out) {
  out += "E " + std::string(e.NodeName()) + "\n";
  std::vector<std::pair<std::string, std::string>> attrs;
  for (xml::TXMLAttribute a = e.FirstAttribute(); a; a = a.Next()) attrs.emplace_back(a.Name(), a.Value());
  std::sort(attrs.begin(), attrs.end());
  for (const auto& [k, v] : attrs) out += "A " + k + " " + Hex(v) + "\n";
  if (e.FirstChildElement()) {
    // The script ignores blank text between elements, but any non-element child counts as MIXED
    // here. The indented pass therefore matches only if our parser yields no nodes for the
    // indentation.
    if (!e.NodeValue().empty()) out += "MIXED\n";
    for (xml::TXMLNode c = e.FirstChild(); c; c = c.NextSibling()) {
      if (c.NodeType() == xml::TNodeType::ntElement)
        Dump(c, out);
      else
        out += "MIXED\n";
    }
  } else {
    std::string scratch;
    out += "T " + Hex(e.Text(scratch)) + "\n";
  }
  out += "/\n";
}

TEST(XMLObjectDocumentExternal, PythonParsesTheWriterOutputToTheSameTree) {
  TempDir dir;
  ASSERT_FALSE(dir.Path().empty());

  auto a = rtl::MakeOwned<TTestAll>(nullptr);
  a->SetName(u"All");
  a->SetCount(-3);
  a->SetModes(7);
  a->SetRatio(1e-5);
  // Covers markup characters, the "]]>" sequence, blanks at both ends, all three line end forms,
  // and characters of two, three and four UTF-8 bytes.
  a->SetTitle(u"  a & b < c > d \"e\" 'f' ]]> \r\n\rx\t\u00FC\u20AC\U0001F600 ");
  a->Lines()->Add(u"one");
  a->Lines()->Add(u"");
  a->Lines()->Add(u"three <3>");
  a->Sub()->SetCaption(u" ");
  a->Items()->Add()->SetDisplayName(u"tab\there \"q\" & <x>\r\nnext");
  a->Items()->Add()->SetX(5);
  auto* e = rtl::New<TTestElementPlus>();
  // Text that already looks like an entity must have its ampersand escaped again, or it would read
  // back as a lone "&".
  e->SetExtra(u"&amp;");
  a->Elements()->Add(e);
  a->Data.assign(70, 0x5A);

  for (bool indented : {false, true}) {
    SCOPED_TRACE(indented ? "indented" : "compact");
    rtl::TMemoryStream s;
    SaveObjectToXMLStream(a.get(), s, indented);
    std::string bytes(reinterpret_cast<const char*>(s.Memory()), s.Size());
    fs::path file = dir.Path() / "doc.xml";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before Python opens it.
    std::ofstream(file, std::ios::binary) << bytes;

    int rc = RunProgram({"python3", "-c", kPythonDump, file.string()}, dir.Path() / "dump");
    if (rc == -1) GTEST_SKIP() << "python3 is not available";
    // A parse error is an uncaught exception in the script, which makes Python exit with a nonzero
    // status.
    ASSERT_EQ(rc, 0) << "xml.etree refused the document";
    std::string theirs = ReadFile(dir.Path() / "dump");

    xml::TXMLDocument doc;
    doc.LoadFromBytes(bytes);
    std::string ours;
    Dump(doc.DocumentElement(), ours);
    EXPECT_EQ(theirs, ours);
    EXPECT_EQ(theirs.find("MIXED"), std::string::npos);
    // A parser turns a raw tab or line end in an attribute into a space, so finding them intact
    // shows that the name was written with character references.
    EXPECT_NE(theirs.find("E i\nA name " + Hex("tab\there \"q\" & <x>\r\nnext") + "\n"), std::string::npos);
  }
}

// ---- Locale ----------------------------------------------------------------------------------------------

struct CommaDecimal : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  // Groups of three digits: a C++ stream that took up this locale would print 1234.75 as
  // "1.234,75", so both separators would show in the text.
  std::string do_grouping() const override { return "\3"; }
};

// Switches the C library to a locale with a decimal comma: an installed one, or one compiled into a
// temporary folder. False when neither is possible.
bool UseCommaLocale(const TempDir& dir) {
  // setlocale returns null for a locale that is not installed. The separator is checked too,
  // because the name alone proves nothing about it.
  for (const char* name :
       {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8", "ru_RU.UTF-8"})
    if (std::setlocale(LC_ALL, name) && std::localeconv()->decimal_point[0] == ',') return true;
  if (dir.Path().empty()) return false;
  // The exit status is ignored; whether the locale can be loaded below decides.
  RunProgram({"localedef", "-i", "de_DE", "-f", "UTF-8", (dir.Path() / "de_DE.UTF-8").string()},
             dir.Path() / "out");
  // Must come before setlocale, which looks for the compiled locale in this folder.
  setenv("LOCPATH", dir.Path().c_str(), 1);
  return std::setlocale(LC_ALL, "de_DE.UTF-8") && std::localeconv()->decimal_point[0] == ',';
}

TEST(XMLObjectDocumentExternal, FloatsUseAPointUnderACommaLocale) {
  TempDir dir;
  bool cLocale = UseCommaLocale(dir);
  // The C++ streams and the C library keep separate locales, so both are switched. The new locale
  // owns the facet.
  std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
  // Both locales and LOCPATH belong to the whole process. The guard is set up before the skip and
  // the assertions, so an early return restores them as well.
  struct Restore {
    std::locale previous;
    ~Restore() {
      std::locale::global(previous);
      std::setlocale(LC_ALL, "C");
      unsetenv("LOCPATH");
    }
  } restore{previous};
  if (!cLocale) GTEST_SKIP() << "no locale with a decimal comma could be installed or built";
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");

  auto a = rtl::MakeOwned<TTestAll>(nullptr);
  a->SetRatio(0.5);
  a->SetWhen(1234.75);
  rtl::RawByteString text;
  SavePublishedToXMLText(a.get(), false, text);
  EXPECT_NE(text.find("<p name=\"Ratio\">0.5</p><p name=\"When\">1234.75</p>"), std::string::npos) << text;

  auto b = rtl::MakeOwned<TTestAll>(nullptr);
  LoadPublishedFromXMLText(b.get(), text);
  EXPECT_EQ(b->Ratio(), 0.5);
  EXPECT_EQ(b->When(), 1234.75);

  // The comma is no decimal separator in a document, whatever the locale says.
  xml::TXMLDocument doc;
  doc.LoadFromBytes("<objects><o><p name=\"Ratio\">0,5</p></o></objects>");
  EXPECT_TRUE(ReadPublishedFromXML(b.get(), GetObjects(doc).O()));
  // b still held 0.5 from the load above, so 0.0 shows that the refused text resets the property,
  // while the read as a whole reports success.
  EXPECT_EQ(b->Ratio(), 0.0);
}

}  // namespace
}  // namespace vl::test
