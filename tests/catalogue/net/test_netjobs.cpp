/*
 * Runs whole download and catalogue jobs on their own threads against a local HTTPS server, and
 * checks what the host of a job is told and what is left on disk. A test fills the data filer,
 * starts the thread and then waits on its own thread until the host has seen the end of the job.
 * Client preparers route the invented host names to the local server and must be removed again,
 * since they refer to objects of the test. The transfer meter and the download name rules are
 * checked directly, without a job.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

#include "catalogue/net/netjobs.h"
#include "framework/core/errors.h"
#include "framework/core/language.h"
#include "framework/core/strings_x.h"
#include "framework/persistence/xmlfiler.h"
#include "platform/os/files.h"
#include "platform/rtl/format.h"
#include "tests/netsupport/file_server.h"
#include "tests/support/temp_dir.h"

namespace vl {
namespace {

using testnet::TRequest;

constexpr char kHost[] = "www.dl.example";

// What the user-interface side of a job saw.
struct TTestHost : IXNetJobHost {
  int started = 0, finishedCalls = 0;
  bool done = false, finished = false;
  // A value no test expects, so a job that ends without reporting a code cannot pass for a
  // success.
  int32_t code = 12345;
  String message;
  std::vector<String> currentFiles, doneFiles;
  int progressCalls = 0;
  TXNetProgressView lastView;

  void JobStarted() override { ++started; }
  void JobFilesHandedOver(TXInternetDataFiler&) override {}
  void JobCurrentFileChanged(const String& f) override { currentFiles.push_back(f); }
  void JobFileDone(const String& f) override { doneFiles.push_back(f); }
  void JobProgress(const TXNetProgressView& v) override {
    ++progressCalls;
    lastView = v;
  }
  void JobFinished(int32_t c, const String& m, bool f) override {
    // Counted rather than flagged, so that a second end report for the same job shows up.
    ++finishedCalls;
    code = c;
    message = m;
    finished = f;
  }
  void JobThreadDone() override { done = true; }
};

// A job of a test: its description, its thread and its host.
template <class Thread = TXSimpleNetFilerThread>
struct TJobOf {
  TTestHost host;
  rtl::Owned<TXInternetDataFiler> filer = rtl::MakeOwned<TXInternetDataFiler>(nullptr);
  // Declared last and so destroyed first: the thread holds plain pointers to the host and the
  // filer above.
  std::unique_ptr<Thread> thread;

  TJobOf() {
    thread = std::make_unique<Thread>(&host);
    // The callback keeps the address of this object, so a job must not be moved or copied once it
    // is built.
    thread->OnTerminate = [this] { host.JobThreadDone(); };
  }
  void Start() {
    thread->SetDataFiler(filer.get());
    thread->Start();
  }
  bool Wait() {
    // The host's done flag is set by OnTerminate, after the finish report, so the host's record is
    // complete when this returns true. A job that hangs gives false after 60000 ms.
    return ui::RunUntil([this] { return host.done; }, 60000);
  }
};
using TJob = TJobOf<>;

// The two end messages of the jobs, as a language would give them.
void LoadEndTexts() {
  RawByteString lines;
  // Each text is packed into digit groups before it is loaded, as LoadWords gets lines of the form
  // id=packed text.
  for (auto [id, text] : {std::pair<const char*, const char*>{"86006DC8", "general failure"},
                          {"86003175", "transfer of %s failed"}})
    lines += std::string(id) + "=" + rtl::StringToUtf8(BytesToDigitGroups(text, kLgTextRadix)) + "\r\n";
  auto stream = rtl::MakeOwned<rtl::TMemoryStream>();
  stream->Write(lines.data(), static_cast<int64_t>(lines.size()));
  CurrentLg().LoadWords(*stream, true);
}

class NetJobs : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadEndTexts();
    SetNetClientPreparer([this](net::THTTPClient& c) {
      c.TrustedCertificatesPem = files.server.CertificatePem();
      c.ConnectTo = {files.server.ConnectTo(kHost)};
    });
  }
  void TearDown() override {
    CurrentLg().Clear();
    // The preparer captured this fixture, so it has to go before the fixture does.
    SetNetClientPreparer(nullptr);
    files.Release();
    ClearError();
  }

  String Url(const std::string& path) const { return rtl::Utf8ToString(files.Url(path)); }

  // Must stay ahead of body, which is a reference into it and is bound in declaration order.
  testnet::TFileServer files{kHost, 300000};
  const std::string& body = files.body;
  zt::test::TempDir dir{"zt-netjobs"};
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool HasTempFiles(const std::string& folder) {
  // A job cancelled early may never have created the folder, and the directory iterator would
  // throw on a missing one.
  if (!std::filesystem::exists(folder)) return false;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
    if (e.path().string().ends_with(".~tmp")) return true;
  return false;
}

TEST_F(NetJobs, EndCodesAndMessages) {
  // clang-format off
  struct Case { std::string path; bool toMemory; int32_t code; const char* message; bool fileWritten; };
  const Case cases[] = {
      {"/f/a.skn", false, 0, "", true},
      {"/f/a.skn", true, 0, "", false},
      // Only file answers 404 to its size request: dropped, nothing left.
      {"/f/missing.skn", false, 1000, "general failure", false},
      // A moved file at the size step is only of unknown size; its transfer fails without following.
      {"/f/moved.skn", false, 30, "transfer of %s failed", false},
      // A failed transfer into memory is no success.
      {"/f/moved.skn", true, 30, "transfer of %s failed", false},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    TJob job;
    // The position of the case in the table names its target, so a file written by one case cannot
    // satisfy or spoil the check of another. This needs c to be a reference into the array.
    const String target = dir.RtlPath("skins/" + std::to_string(&c - cases) + ".skn");
    job.filer->Files().AddFile(Url(c.path), c.toMemory ? String() : target, {}, false);
    if (c.toMemory) job.filer->Options = kNetToMemory;
    job.Start();
    ASSERT_TRUE(job.Wait());
    EXPECT_EQ(job.host.started, 1);
    EXPECT_EQ(job.host.finishedCalls, 1);
    EXPECT_EQ(job.host.code, c.code);
    EXPECT_EQ(job.host.finished, c.code == 0);
    // A transfer into memory has no target name, so its failure message names the URL instead.
    const String name = c.toMemory ? Url(c.path) : target;
    EXPECT_EQ(job.host.message, *c.message ? rtl::Format(rtl::Utf8ToString(c.message), {name}) : String());
    EXPECT_EQ(os::FileExists(target), c.fileWritten);
    if (c.fileWritten) {
      EXPECT_EQ(ReadAll(rtl::StringToUtf8(target)), body);
    }
    if (c.toMemory && c.code == 0) {
      EXPECT_EQ(job.filer->Files()[0]->Data().Size(), static_cast<int64_t>(body.size()));
    }
    // Checked after successes and failures alike: a finished job must have renamed or removed its
    // temporary file.
    EXPECT_FALSE(HasTempFiles(dir.Path()));
  }
}

TEST_F(NetJobs, ReplacesAReadOnlyTargetAndCountsSizes) {
  const std::string target = dir.Path("skins/deep/a.skn");
  std::filesystem::create_directories(dir.Path("skins/deep"));
  { std::ofstream(target) << "old"; }
  // The braces above close the stream, so the old text is on disk before write permission is taken
  // away. The job has to replace the file all the same.
  std::filesystem::permissions(target, std::filesystem::perms::owner_read);
  TJob job;
  job.filer->Files().AddFile(Url("/f/a.skn"), rtl::Utf8ToString(target), {}, false);
  job.Start();
  ASSERT_TRUE(job.Wait());
  EXPECT_EQ(job.host.code, 0);
  EXPECT_EQ(ReadAll(target), body);
  EXPECT_EQ(job.filer->ProgressStyle, 1);
  EXPECT_EQ(job.filer->Files()[0]->Size, static_cast<int64_t>(body.size()));
  ASSERT_EQ(job.host.currentFiles.size(), 1u);
  // Positions run from 0 to 1000, so a complete transfer ends at 1000 whatever its size.
  EXPECT_EQ(job.host.lastView.position, 1000u);
  EXPECT_FALSE(job.host.lastView.indeterminate);
}

TEST_F(NetJobs, CgiFilesGetNoSizeRequestAndPostTheirFields) {
  TJob job;
  job.filer->Files().AddFile(Url("/dl/get.cgi"), dir.RtlPath("a.skn"), u"id=7\r\nname=a b", false);
  // Only this file is added with the last argument true, and only its name may turn up in
  // doneFiles.
  job.filer->Files().AddFile(Url("/f/a.skn"), dir.RtlPath("b.skn"), {}, true);
  job.Start();
  ASSERT_TRUE(job.Wait());
  EXPECT_EQ(job.host.code, 0);
  EXPECT_EQ(job.filer->ProgressStyle, 3);
  // Without a size request the size stays at -1, and the progress style becomes 3 instead of the 1
  // seen when the only size is known.
  EXPECT_EQ(job.filer->Files()[0]->Size, -1);
  EXPECT_EQ(job.host.doneFiles, std::vector<String>{dir.RtlPath("b.skn")});
  const auto requests = files.server.Requests();
  int heads = 0;
  for (const TRequest& r : requests) {
    if (r.method == "HEAD") ++heads;
    if (r.path == "/dl/get.cgi") {
      EXPECT_EQ(r.method, "POST");
      // The field lines are joined with an ampersand and form-encoded, so the space in "a b"
      // becomes a plus sign.
      EXPECT_EQ(r.body, "id=7&name=a+b");
      EXPECT_EQ(r.headers.at("referer"), kNetReferer);
      EXPECT_EQ(r.headers.at("user-agent"), kNetUserAgent);
    }
  }
  // The one size request belongs to /f/a.skn; a HEAD for the script would already have failed the
  // method check in the loop.
  EXPECT_EQ(heads, 1);
}

TEST_F(NetJobs, AFailedRenameIsReportedAndKeepsWhatWasThere) {
  // A folder of that name cannot be replaced by the file.
  const std::string target = dir.Path("skins/taken.skn");
  std::filesystem::create_directories(target + "/inside");
  TJob job;
  job.filer->Files().AddFile(Url("/f/a.skn"), rtl::Utf8ToString(target), {}, false);
  job.Start();
  ASSERT_TRUE(job.Wait());
  EXPECT_EQ(job.host.code, errTransfer);
  EXPECT_FALSE(job.host.finished);
  // The folder and its content must outlive the failed rename, while the temporary file must not.
  EXPECT_TRUE(std::filesystem::is_directory(target + "/inside"));
  EXPECT_FALSE(HasTempFiles(dir.Path()));
}

// A catalogue job: the request with failover, the refreshed server list handed back to the caller's list.
TEST(CatalogueJob, RefreshedServersComeBackToTheCaller) {
  std::vector<std::string> hosts;
  for (int i = 0; i < DefaultServerList().Count(); ++i)
    hosts.push_back("www." + DefaultServerList()[i]->Domain());
  // Not part of the built-in list: the job can learn of this host only from the refresh reply.
  hosts.push_back("www.zentick-fresh.example");
  std::atomic<bool> refreshed{false};
  testnet::THttpsServer server(hosts, [&](const TRequest& r) {
    testnet::TResponse res;
    auto block = [](const char* code, const RawByteString& data) {
      return MakeTagBlock("cgi_status", MakeTagBlock("code", code) + MakeTagBlock("format", "0")) +
             MakeTagBlock("cgi_data", data);
    };
    if (r.path == RefreshCgiPath()) {
      auto list = rtl::MakeOwned<TXServerCollection>(nullptr);
      list->AddDomain("zentick-fresh.example");
      auto filer = rtl::MakeOwned<TXMLFiler>();
      filer->Init(list.get());
      RawByteString doc;
      filer->SaveToRawString(doc);
      res.body = block("1", doc);
      refreshed = true;
    } else {
      // Until the refresh every host refuses with 3, and afterwards only the fresh host answers 1.
      // A code of 0 therefore proves that the job went on with the refreshed list.
      res.body = block(refreshed && r.host == "www.zentick-fresh.example" ? "1" : "3", "");
    }
    return res;
  });
  SetNetClientPreparer([&](net::THTTPClient& c) {
    c.TrustedCertificatesPem = server.CertificatePem();
    for (const std::string& h : hosts) c.ConnectTo.push_back(server.ConnectTo(h));
  });
  auto caller = rtl::MakeOwned<TXServerCollection>(nullptr);
  caller->Assign(&DefaultServerList());
  // Declared after the caller's list, which the filer points to, so the job is destroyed first.
  TJobOf<TXSimpleTagCgiNetFilerThread> job;
  job.filer->Options = kNetRequestFirst;
  job.filer->CgiPath = CatalogueCgiPath();
  job.filer->CallerServers = caller.get();
  // The job works on its own copy; CallerServers is where the refreshed list is written back.
  job.filer->Servers().Assign(caller.get());
  job.Start();
  ASSERT_TRUE(job.Wait());
  // The preparer refers to the server and host list of this test, so it is withdrawn before they
  // go out of scope.
  SetNetClientPreparer(nullptr);
  EXPECT_EQ(job.host.code, 0);
  EXPECT_TRUE(job.host.finished);
  ASSERT_EQ(caller->Count(), 1);
  EXPECT_EQ((*caller)[0]->Domain(), "zentick-fresh.example");
  EXPECT_EQ(DefaultServerList().Count(), 5) << "the built-in list stays as it is";
  ClearError();
}

TEST_F(NetJobs, CancelMidTransferEndsWithOneAndLeavesNoFile) {
  TJob job;
  const String target = dir.RtlPath("skins/slow.skn");
  job.filer->Files().AddFile(Url("/f/slow.skn"), target, {}, false);
  job.Start();
  // Waits until the server has reached the slow file, so that the cancel falls into a running
  // transfer and not before it.
  ASSERT_TRUE(ui::RunUntil([&] { return files.reachedSlow.load(); }, 30000));
  job.thread->Terminate();
  ASSERT_TRUE(job.Wait());
  // Comes after the wait, so the job had to end by the cancel alone.
  files.Release();
  EXPECT_EQ(job.host.code, errFinished);
  EXPECT_TRUE(job.host.message.empty());
  EXPECT_FALSE(os::FileExists(target));
  EXPECT_FALSE(HasTempFiles(dir.Path()));
}

TEST(TransferMeter, WorkTextsAndPositions) {
  TXNetProgressTexts t{u"%s KB/s", u"%s left, %s of %s", u"%s so far", u"%s, %s", u"h", u"m", u"s"};
  TXTransferMeter m;
  m.total = 2048 * 1024;
  m.Start(1000);
  m.WorkBegin(2048 * 1024, true);
  TXNetProgressView v;
  EXPECT_FALSE(m.Work(1024, 1000, t, v));  // no time passed
  // 1048576 bytes in 1000 ms are 1048.576 bytes per ms, shown as 1048.58 KB/s, while the MB
  // figures divide by 1024 twice. Half of the total gives position 500.
  ASSERT_TRUE(m.Work(1024 * 1024, 2000, t, v));
  EXPECT_EQ(v.position, 500u);
  EXPECT_EQ(v.detail, u"1048.58 KB/s");
  EXPECT_EQ(v.status.substr(v.status.find(u"left")), u"left, 1.00 MB of 2.00 MB");
  // No new bytes: a speed of 0 counts as 7.
  ASSERT_TRUE(m.Work(1024 * 1024, 2001, t, v));
  EXPECT_EQ(v.detail, u"7.00 KB/s");
  m.WorkEnd();
  // WorkEnd counts the transfer with its full size, not with the 1048576 bytes last reported.
  EXPECT_EQ(m.doneBefore, 2048 * 1024);

  TXTransferMeter unknown;
  unknown.useTotal = false;
  unknown.Start(0);
  unknown.WorkBegin(-1, false);
  // With no total there is only the amount so far, 500 / 1024 = 0.49 KB, and the position stays at
  // 0.
  ASSERT_TRUE(unknown.Work(500, 10, t, v));
  EXPECT_EQ(v.status, u"0.49 KB so far");
  EXPECT_EQ(v.position, 0u);
  EXPECT_TRUE(v.indeterminate);
}

// The part after the last slash or backslash is kept and a leading dot dropped. Control
// characters, a colon, angle brackets or the temporary suffix give an empty name, and so does a
// path with nothing after its separator.
TEST(DownloadNames, OnlyPlainBaseNamesSurvive) {
  // clang-format off
  const std::pair<String, String> cases[] = {
      {u"a.skn", u"a.skn"}, {u"../../etc/passwd", u"passwd"}, {u"/usr/bin/x.skn", u"x.skn"},
      {u"..\\..\\win.ini", u"win.ini"}, {u"<sys>x.skn", u""}, {u"..", u""}, {u".hidden", u"hidden"},
      {u"a\x01.skn", u""}, {u"", u""}, {u"dir/", u""}, {u"c:evil.exe", u""}, {u"x.skn.~tmp", u""},
  };
  // clang-format on
  for (const auto& [in, out] : cases) EXPECT_EQ(SanitizedDownloadName(in), out) << rtl::StringToUtf8(in);
  // A separator is added between folder and name when the folder lacks one. An unusable name gives
  // an empty path, not the bare folder.
  EXPECT_EQ(ConfinedDownloadPath(u"/data/skins", u"../a.skn"), u"/data/skins/a.skn");
  EXPECT_EQ(ConfinedDownloadPath(u"/data/skins/", u"<exe>"), u"");
}

// Run under ThreadSanitizer too: jobs started and cancelled at random moments end cleanly, each reported
// once, and leave neither a thread nor a temporary file behind.
TEST_F(NetJobs, ThreadsStartedAndCancelledAtRandom) {
  // Released up front, because jobs on the slow file that are not cancelled must be able to finish
  // too.
  files.Release();
  // The fixed seed repeats the same choices in each run, though the thread timing still varies.
  std::mt19937 random(27);
  const std::string folder = dir.Path("race");
  int reported = 0;
  for (int round = 0; round < 10; ++round) {
    std::vector<std::unique_ptr<TJob>> jobs;
    for (int i = 0; i < 10; ++i) {
      // Held by pointer, so that growing the vector leaves the job where its thread and callback
      // expect it.
      auto job = std::make_unique<TJob>();
      const std::string name = folder + "/" + std::to_string(round) + "-" + std::to_string(i) + ".skn";
      job->filer->Files().AddFile(Url(i % 3 == 0 ? "/f/slow.skn" : "/f/a.skn"), rtl::Utf8ToString(name), {},
                                  false);
      job->Start();
      jobs.push_back(std::move(job));
    }
    for (auto& job : jobs) {
      const int moment = static_cast<int>(random() % 4);
      if (moment == 0) {
        job->thread->Terminate();
      } else if (moment == 1) {
        // The condition is never true, so this just lets the jobs run, and their calls arrive, for
        // up to 19 ms.
        ui::RunUntil([] { return false; }, static_cast<uint32_t>(random() % 20));
        job->thread->Terminate();
      } else if (moment == 2) {
        // Freed while it may still run: its pending calls are withdrawn.
        job->thread.reset();
      }
    }
    for (auto& job : jobs) {
      if (!job->thread) continue;
      ASSERT_TRUE(job->Wait());
      EXPECT_EQ(job->host.finishedCalls, 1);
      // A cancel may come after the transfer is already complete, so both ends are right. Jobs
      // left alone, at moment 3, pass the same check.
      EXPECT_TRUE(job->host.code == 0 || job->host.code == errFinished) << job->host.code;
      ++reported;
    }
    jobs.clear();
  }
  // Guards against a run in which all jobs were freed and nothing was checked.
  EXPECT_GT(reported, 0);
  EXPECT_FALSE(HasTempFiles(folder));
}

}  // namespace
}  // namespace vl
