#include <gtest/gtest.h>

#include "platform/os/files.h"

namespace os {
namespace {

// The edges of the path functions: the root alone, bare names, trailing delimiters and dots in folders.
TEST(PathEdges, RootBareNamesAndTrailingDelimiters) {
  struct Case {
    rtl::String path, folder, name, ext, withoutDelim;
  };
  const Case cases[] = {
      {u"/", u"/", u"", u"", u"/"},  // the root stays the root
      {u"//", u"//", u"", u"", u"/"},
      {u"/a", u"/", u"a", u"", u"/a"},
      {u"a", u"", u"a", u"", u"a"},
      {u"a/", u"a/", u"", u"", u"a"},
      {u"/a.b/", u"/a.b/", u"", u"", u"/a.b"},
      {u"/a.b/c", u"/a.b/", u"c", u"", u"/a.b/c"},
      {u"/a/b.", u"/a/", u"b.", u".", u"/a/b."},
      {u"", u"", u"", u"", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(rtl::StringToUtf8(c.path));
    EXPECT_EQ(ExtractFilePath(c.path), c.folder);
    EXPECT_EQ(ExtractFileName(c.path), c.name);
    EXPECT_EQ(ExtractFileExt(c.path), c.ext);
    EXPECT_EQ(ExcludeTrailingPathDelimiter(c.path), c.withoutDelim);
    // A name without extension gets one; the folder part is never touched.
    EXPECT_EQ(ChangeFileExt(c.path, u".x"), c.folder + ChangeFileExt(c.name, u".x"));
  }
  EXPECT_EQ(ChangeFileExt(u"/a/b.", u".x"), u"/a/b.x");
  EXPECT_EQ(ChangeFileExt(u"/a.b/", u".x"), u"/a.b/.x");
  EXPECT_EQ(IncludeTrailingPathDelimiter(u"/"), u"/");
  EXPECT_EQ(IncludeTrailingPathDelimiter(ExcludeTrailingPathDelimiter(u"/")), u"/");
}

TEST(PathEdges, TheRootIsAnExistingFolder) {
  EXPECT_TRUE(DirectoryExists(u"/"));
  EXPECT_TRUE(ForceDirectories(u"/"));
  EXPECT_TRUE(DirectoryExists(ExcludeTrailingPathDelimiter(u"/")));
}

}  // namespace
}  // namespace os
