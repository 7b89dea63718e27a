/*
 * Checks the path and file helpers. The path tests work on text alone, while the TempFolder tests
 * build real files in a fresh temporary folder. Path gives a helper its name as an rtl::String,
 * and root_ serves the direct system calls that prepare a state or verify it independently of the
 * helpers.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/os/files.h"
#include "tests/support/temp_dir.h"

namespace os {
namespace {

namespace fs = std::filesystem;

class TempFolder : public ::testing::Test {
 protected:
  rtl::String Path(const std::string& rel) const { return rtl::Utf8ToString(root_ + "/" + rel); }
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // next line runs.
  void Touch(const std::string& rel) const { std::ofstream(root_ + "/" + rel) << "x"; }

  // Must stay above root_, which is initialised from it.
  zt::test::TempDir tmp_{"zt-os-files"};
  std::string root_ = tmp_.Path();
};

TEST(Paths, PartsOfAPath) {
  struct Case {
    rtl::String path, folder, name, ext;
  };
  // Folder and name always join up to the whole path, and the extension starts at the last dot of
  // the name: "c.tar.gz" gives ".gz".
  const Case cases[] = {
      {u"/a/b/c.txt", u"/a/b/", u"c.txt", u".txt"},
      {u"/a/b.d/c", u"/a/b.d/", u"c", u""},  // a dot in a folder is no extension
      {u"c.tar.gz", u"", u"c.tar.gz", u".gz"},
      {u"/a/", u"/a/", u"", u""},
      {u".hidden", u"", u".hidden", u".hidden"},
      {u"", u"", u"", u""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExtractFilePath(c.path), c.folder) << rtl::StringToUtf8(c.path);
    EXPECT_EQ(ExtractFileName(c.path), c.name) << rtl::StringToUtf8(c.path);
    EXPECT_EQ(ExtractFileExt(c.path), c.ext) << rtl::StringToUtf8(c.path);
  }
  EXPECT_EQ(ChangeFileExt(u"/a.b/c.txt", u".tmp"), u"/a.b/c.tmp");
  // The dot in the folder is no extension, so the new one is appended to the name.
  EXPECT_EQ(ChangeFileExt(u"/a.b/c", u".tmp"), u"/a.b/c.tmp");
  EXPECT_EQ(ChangeFileExt(u"/a/c.txt", u""), u"/a/c");
  EXPECT_EQ(IncludeTrailingPathDelimiter(u"/a"), u"/a/");
  EXPECT_EQ(IncludeTrailingPathDelimiter(u"/a/"), u"/a/");
  // All trailing delimiters go, not just one.
  EXPECT_EQ(ExcludeTrailingPathDelimiter(u"/a//"), u"/a");
  EXPECT_EQ(ShortPathName(u"/a/Long Name.txt"), u"/a/Long Name.txt");
}

TEST_F(TempFolder, ExistenceTellsFilesFromFolders) {
  Touch("f");
  EXPECT_TRUE(FileExists(Path("f")));
  EXPECT_FALSE(DirectoryExists(Path("f")));
  EXPECT_TRUE(DirectoryExists(rtl::Utf8ToString(root_)));
  EXPECT_FALSE(FileExists(rtl::Utf8ToString(root_)));
  EXPECT_FALSE(FileExists(Path("missing")));
  EXPECT_FALSE(FileExists(u""));
}

TEST_F(TempFolder, ForceDirectoriesCreatesEveryMissingParent) {
  EXPECT_TRUE(ForceDirectories(Path("a/b/c/")));
  EXPECT_TRUE(DirectoryExists(Path("a/b/c")));
  EXPECT_TRUE(ForceDirectories(Path("a/b/c")));  // already there
  Touch("file");
  EXPECT_FALSE(ForceDirectories(Path("file/sub")));  // a file stands in the way
  // An existing file at the full path is a failure too, unlike an existing folder.
  EXPECT_FALSE(ForceDirectories(Path("file")));
  EXPECT_FALSE(ForceDirectories(u""));
}

TEST_F(TempFolder, CreateNewFileIsExclusive) {
  EXPECT_TRUE(CreateNewFile(Path("n")));
  EXPECT_TRUE(FileExists(Path("n")));
  EXPECT_FALSE(CreateNewFile(Path("n")));
  // The missing parent folder is not created along the way.
  EXPECT_FALSE(CreateNewFile(Path("nofolder/n")));
}

TEST_F(TempFolder, DeleteFileRemovesFilesButNeverFolders) {
  Touch("f");
  EXPECT_TRUE(DeleteFile(Path("f")));
  EXPECT_FALSE(FileExists(Path("f")));
  EXPECT_FALSE(DeleteFile(Path("f")));
  // Asserted, so that the refusal below cannot come from a folder that was never there.
  ASSERT_TRUE(ForceDirectories(Path("d")));
  EXPECT_FALSE(DeleteFile(Path("d")));
  EXPECT_TRUE(DirectoryExists(Path("d")));
}

TEST_F(TempFolder, ClearReadOnlyGivesTheOwnerWritePermission) {
  Touch("ro");
  std::string ro = root_ + "/ro";
  ASSERT_EQ(chmod(ro.c_str(), 0444), 0);
  EXPECT_TRUE(IsReadOnly(Path("ro")));
  EXPECT_TRUE(ClearReadOnly(Path("ro")));
  EXPECT_FALSE(IsReadOnly(Path("ro")));
  struct stat st {};
  ASSERT_EQ(stat(ro.c_str(), &st), 0);
  // Only the owner's write bit is added: 0444 becomes 0644, and group and others stay read-only.
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_FALSE(ClearReadOnly(Path("missing")));
}

TEST_F(TempFolder, ClearReadOnlyLeavesTheTargetOfALinkAlone) {
  Touch("target");
  std::string target = root_ + "/target", link = root_ + "/link";
  ASSERT_EQ(chmod(target.c_str(), 0444), 0);
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  // chmod follows links, so the helper has to refuse the link itself or the target would become
  // writable.
  EXPECT_FALSE(ClearReadOnly(Path("link")));
  EXPECT_TRUE(IsReadOnly(Path("target")));
}

// A NUL ends the name for the system: each helper must refuse such a name rather than act on the part
// before it.
TEST_F(TempFolder, ANameWithANulNamesNoFile) {
  Touch("f");
  Touch("ro");
  std::string ro = root_ + "/ro";
  ASSERT_EQ(chmod(ro.c_str(), 0444), 0);
  // Builds the name, a NUL and "x". A system call would stop at the NUL and see just the name,
  // which is why each check also looks at the plain file.
  auto withNul = [&](const std::string& rel) { return Path(rel) + rtl::String(1, u'\0') + u"x"; };
  EXPECT_FALSE(FileExists(withNul("f")));
  EXPECT_FALSE(DirectoryExists(rtl::Utf8ToString(root_) + rtl::String(1, u'\0') + u"x"));
  EXPECT_FALSE(DeleteFile(withNul("f")));
  EXPECT_TRUE(FileExists(Path("f")));
  EXPECT_FALSE(CreateNewFile(withNul("n")));
  EXPECT_FALSE(FileExists(Path("n")));
  EXPECT_FALSE(ForceDirectories(withNul("d")));
  EXPECT_FALSE(DirectoryExists(Path("d")));
  // The plain file is read-only, so false here shows that the name was refused.
  EXPECT_FALSE(IsReadOnly(withNul("ro")));
  EXPECT_FALSE(ClearReadOnly(withNul("ro")));
  EXPECT_TRUE(IsReadOnly(Path("ro")));
}

}  // namespace
}  // namespace os
