/*
 * Checks TFileStream on real files in a temporary folder, and TStringStream on bytes in memory.
 * Test files are prepared and inspected with standard streams, so the class under test is not its
 * own witness. A stream holds its share lock for as long as the object lives, so the inner scopes
 * and the reset() call mark the moments at which a file becomes free. The sharing rules are
 * covered by one test body run over a table of mode pairs.
 */
#include "platform/rtl/filestreams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "tests/support/fifo.h"
#include "tests/support/temp_dir.h"

namespace {

using rtl::TFileStream;
using rtl::TSeekOrigin;

class FileStreamTest : public ::testing::Test {
 protected:
  rtl::String Path(const char* name) const { return rtl::Utf8ToString((dir_ / name).string()); }
  std::string Contents(const char* name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    // The empty braces build the end iterator, so the whole file is read, zero bytes included.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void Put(const char* name, const std::string& bytes) const {
    // The unnamed stream is closed when the statement ends, so the bytes are in the file before
    // the next line of a test opens it.
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }

  zt::test::TempDir tmp_{"zt-filestreams"};
  // Must stay below tmp_, from which it is initialised.
  std::filesystem::path dir_ = tmp_.Path();
};

TEST_F(FileStreamTest, CreateWriteReopenAndRead) {
  {
    // The scope closes the stream before the file is read back by name.
    auto f = rtl::MakeOwned<TFileStream>(Path("a.bin"), rtl::fmCreate);
    f->WriteBuffer("hello world", 11);
    EXPECT_EQ(f->Size(), 11);
    EXPECT_EQ(f->Position(), 11);
  }
  EXPECT_EQ(Contents("a.bin"), "hello world");

  auto f = rtl::MakeOwned<TFileStream>(Path("a.bin"), rtl::fmOpenRead | rtl::fmShareDenyWrite);
  char buf[16] = {};
  EXPECT_EQ(f->Seek(6, TSeekOrigin::soBeginning), 6);
  // Five bytes are left after position 6 of 11. A short read is a normal result, and the next one
  // returns 0 for the end.
  EXPECT_EQ(f->Read(buf, 16), 5);
  EXPECT_EQ(std::string(buf, 5), "world");
  EXPECT_EQ(f->Read(buf, 16), 0);
  // Counted from the end: 11 - 5 = 6; the relative step after it leads to 5.
  EXPECT_EQ(f->Seek(-5, TSeekOrigin::soEnd), 6);
  EXPECT_EQ(f->Seek(-1, TSeekOrigin::soCurrent), 5);
  EXPECT_EQ(f->Seek(-100, TSeekOrigin::soCurrent), -1);  // refused, position kept
  EXPECT_EQ(f->Position(), 5);
  // A read-only stream cannot write.
  EXPECT_EQ(f->Write("x", 1), 0);
  EXPECT_THROW(f->WriteBuffer("x", 1), rtl::EWriteError);
}

TEST_F(FileStreamTest, CreateReplacesExistingContent) {
  // Longer than the new content on purpose: without truncation its tail would still be there after
  // "new".
  Put("a.bin", "old content that is long");
  {
    TFileStream f(Path("a.bin"), rtl::fmCreate);
    f.WriteBuffer("new", 3);
  }
  EXPECT_EQ(Contents("a.bin"), "new");
}

TEST_F(FileStreamTest, PositionsAndSizesAreSixtyFourBit) {
  // That is 5368709127, which would be cut to 1073741831 if any step went through 32 bits.
  const int64_t far = (int64_t{5} << 30) + 7;  // beyond 4 GiB; the file stays sparse
  TFileStream f(Path("big.bin"), rtl::fmCreate);
  f.SetSize(far);
  EXPECT_EQ(f.Size(), far);
  EXPECT_EQ(f.Seek(far, TSeekOrigin::soBeginning), far);
  f.WriteBuffer("end", 3);
  EXPECT_EQ(f.Size(), far + 3);
  f.Seek(-3, TSeekOrigin::soEnd);
  char buf[3];
  f.ReadBuffer(buf, 3);
  EXPECT_EQ(std::string(buf, 3), "end");
  // Shrinking moves a position past the new end to it.
  f.SetSize(10);
  // The position stood at the old end after the read, far past 10.
  EXPECT_EQ(f.Size(), 10);
  EXPECT_EQ(f.Position(), 10);
}

TEST_F(FileStreamTest, OpenFailuresRaiseWithTheFileName) {
  try {
    TFileStream f(Path("missing.bin"), rtl::fmOpenRead);
    FAIL() << "opened a missing file";
  } catch (const rtl::EFOpenError& e) {
    EXPECT_NE(e.Message().find(u"missing.bin"), rtl::String::npos);
  }
  // The folder is missing, so creation fails too, with its own exception type. A folder in place
  // of a file is refused even for reading.
  EXPECT_THROW(TFileStream(Path("no-such-dir/x.bin"), rtl::fmCreate), rtl::EFCreateError);
  EXPECT_THROW(TFileStream(rtl::Utf8ToString(dir_.string()), rtl::fmOpenRead), rtl::EFOpenError);
}

// A FIFO or a device where a data file is expected: refused at once in every mode, never waited on.
TEST_F(FileStreamTest, OnlyRegularFilesOpen) {
  const std::string fifo = (dir_ / "fifo").string();
  ASSERT_TRUE(zt::test::MakeFifo(fifo));
  // Opening a FIFO in the ordinary way can wait for the other side, to read or to write, so each
  // kind of access is tried.
  for (uint16_t mode : {uint16_t(rtl::fmOpenRead | rtl::fmShareDenyWrite), uint16_t(rtl::fmOpenWrite),
                        uint16_t(rtl::fmOpenReadWrite), uint16_t(rtl::fmCreate)}) {
    bool refused = false;
    EXPECT_TRUE(zt::test::ReturnsWithoutWaitingOnFifo(fifo,
                                                      [&] {
                                                        try {
                                                          // The catch takes the common base class because
                                                          // opening and creating fail with different types.
                                                          TFileStream f(Path("fifo"), mode);
                                                        } catch (const rtl::EStreamError&) {
                                                          refused = true;
                                                        }
                                                      }))
        << "mode " << mode;
    EXPECT_TRUE(refused) << "mode " << mode;
  }
  EXPECT_THROW(TFileStream(u"/dev/null", rtl::fmOpenRead), rtl::EFOpenError);
  EXPECT_THROW(TFileStream(u"/dev/null", rtl::fmCreate), rtl::EFCreateError);
  // What was opened reads and waits as usual: the descriptor is left blocking.
  Put("plain.bin", "data");
  TFileStream f(Path("plain.bin"), rtl::fmOpenRead);
  // Programs started later must not inherit the descriptor, hence the close-on-exec check next to
  // the blocking one.
  EXPECT_EQ(fcntl(f.Handle(), F_GETFL) & O_NONBLOCK, 0);
  EXPECT_NE(fcntl(f.Handle(), F_GETFD) & FD_CLOEXEC, 0);
}

TEST_F(FileStreamTest, AdoptedDescriptorIsLockedAndClosedWithTheStream) {
  Put("a.bin", "payload");
  const std::string path = (dir_ / "a.bin").string();
  int fd = rtl::OpenDataFile(path, O_RDWR, 0);
  ASSERT_GE(fd, 0);
  {
    // From here the descriptor belongs to the stream, which takes the lock the mode asks for and
    // closes it at the end of the scope.
    TFileStream held(fd, Path("a.bin"), rtl::fmOpenReadWrite | rtl::fmShareExclusive);
    EXPECT_EQ(held.Size(), 7);
    // The refusal comes within one process, so the lock must tell two opens of a file apart even
    // when both are ours.
    EXPECT_THROW(TFileStream(Path("a.bin"), rtl::fmOpenRead | rtl::fmShareDenyWrite), rtl::EFOpenError);
  }
  // Nothing has been opened since the scope ended, so the number cannot have been given to another
  // file.
  EXPECT_EQ(fcntl(fd, F_GETFD), -1);  // closed
  EXPECT_NO_THROW(TFileStream(Path("a.bin"), rtl::fmOpenRead | rtl::fmShareDenyWrite));

  // A lock it cannot take: the descriptor is closed all the same.
  TFileStream first(Path("a.bin"), rtl::fmOpenRead | rtl::fmShareDenyWrite);
  // Succeeds although the first stream holds its lock: OpenDataFile takes none itself, and the
  // conflict arises in the constructor below.
  fd = rtl::OpenDataFile(path, O_RDWR, 0);
  ASSERT_GE(fd, 0);
  // C++ runs no destructor for an object whose constructor throws, so the constructor has to see
  // to closing the descriptor.
  EXPECT_THROW(TFileStream(fd, Path("a.bin"), rtl::fmOpenReadWrite), rtl::EFOpenError);
  EXPECT_EQ(fcntl(fd, F_GETFD), -1);
}

// What another stream of ours may do while a first one holds the file.
struct ShareCase {
  // Becomes part of the test's name, so it must be unique in the table and made of letters, digits
  // or underscores.
  const char* name;
  uint16_t first;
  uint16_t second;
  bool secondOpens;
};

class FileShareTest : public FileStreamTest, public ::testing::WithParamInterface<ShareCase> {};

TEST_P(FileShareTest, SecondOpenerAsTheShareModesAllow) {
  const ShareCase& c = GetParam();
  Put("s.bin", "payload");
  auto first = rtl::MakeOwned<TFileStream>(Path("s.bin"), c.first);
  if (c.secondOpens) {
    EXPECT_NO_THROW(TFileStream(Path("s.bin"), c.second));
  } else {
    // The base class again, since the second opener may be an open or a create.
    EXPECT_THROW(TFileStream(Path("s.bin"), c.second), rtl::EStreamError);
    // A refused create must not have emptied the file that the first stream holds.
    if ((c.first & rtl::fmCreate) != rtl::fmCreate) {
      // Not checked when the first stream was itself a create, since that one had already emptied
      // the file.
      EXPECT_EQ(Contents("s.bin"), "payload");
    }
  }
  // Releases the lock. The same second mode must now succeed, which shows that the earlier refusal
  // came from the sharing and not from the mode.
  first.reset();
  EXPECT_NO_THROW(TFileStream(Path("s.bin"), c.second));  // free again once the first is closed
}

using namespace rtl;
// The pairs show the rule: a deny-write reader and a writer shut each other out whichever comes
// first, and two writers do as well. Two deny-write readers get along. A deny-none reader coexists
// even with an exclusive writer, in either order, but deny-none on a writer does not get it past a
// deny-write reader.
INSTANTIATE_TEST_SUITE_P(
    Modes, FileShareTest,
    ::testing::Values(
        ShareCase{"DenyWriteReaderBlocksWriter", fmOpenRead | fmShareDenyWrite,
                  fmOpenReadWrite | fmShareExclusive, false},
        ShareCase{"DenyWriteReaderBlocksCreate", fmOpenRead | fmShareDenyWrite, fmCreate, false},
        ShareCase{"DenyWriteReaderBlocksWriteOnly", fmOpenRead | fmShareDenyWrite,
                  fmOpenWrite | fmShareDenyNone, false},
        ShareCase{"TwoDenyWriteReaders", fmOpenRead | fmShareDenyWrite, fmOpenRead | fmShareDenyWrite, true},
        ShareCase{"ExclusiveWriterBlocksDenyWriteReader", fmOpenReadWrite | fmShareExclusive,
                  fmOpenRead | fmShareDenyWrite, false},
        ShareCase{"WriterBlocksWriter", fmCreate, fmOpenReadWrite | fmShareExclusive, false},
        ShareCase{"DenyNoneReaderAllowsWriter", fmOpenRead | fmShareDenyNone,
                  fmOpenReadWrite | fmShareExclusive, true},
        ShareCase{"WriterAllowsDenyNoneReader", fmOpenReadWrite | fmShareExclusive,
                  fmOpenRead | fmShareDenyNone, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- TStringStream ---------------------------------------------------------------------------------------

TEST(StringStream, ReadsWritesAndGrowsOverItsBytes) {
  rtl::TStringStream s("abcdef");
  char buf[4] = {};
  EXPECT_EQ(s.Read(buf, 4), 4);
  EXPECT_EQ(std::string(buf, 4), "abcd");
  s.WriteBuffer("XYZ", 3);  // overwrites "ef" and grows by one
  EXPECT_EQ(s.DataString(), "abcdXYZ");
  // The length is 7, so the position becomes 9 and the next byte makes the length 10. The expected
  // string needs its explicit length because of the zeros inside.
  s.Seek(2, TSeekOrigin::soEnd);
  s.WriteBuffer("!", 1);  // past the end: the gap is zeros
  EXPECT_EQ(s.DataString(), std::string("abcdXYZ\0\0!", 10));
  // Shrinking pulls the position back from 10 to the new end at 3.
  s.SetSize(3);
  EXPECT_EQ(s.Position(), 3);
  EXPECT_EQ(s.DataString(), "abc");
  // After a seek to before the first byte, reading and writing both move nothing and report 0.
  s.Seek(-1, TSeekOrigin::soBeginning);
  EXPECT_EQ(s.Read(buf, 1), 0);
  EXPECT_EQ(s.Write("q", 1), 0);
}

}  // namespace
