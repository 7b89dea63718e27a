/*
 * Checks the skin pack as a file, the music names it may carry and the folders its music is
 * unpacked into. Most pack tests start from the fixture's small pack, write it to a memory stream
 * through the filer and load the bytes into a fresh pack, either intact or with one thing spoiled.
 * Container-level tests open or build the stream by hand to reach below the filer. The folder
 * tests point TMPDIR at a scratch directory first, so that everything they create or sweep away
 * stays inside it.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "clock/skin/filer.h"
#include "clock/skin/musicfile.h"
#include "clock/skin/pack.h"
#include "framework/persistence/rstream.h"
#include "framework/persistence/xmldoc.h"
#include "tests/clock/skin/skin_fixture.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace zentick;
using zt::test::FillSmallPack;

// Packs are compared through this text, so two packs count as equal when their XML is identical,
// byte for byte.
std::string DocumentOf(TXClockPack* pack) {
  rtl::TMemoryStream s;
  vl::SaveObjectToXMLStream(pack, s);
  return std::string(reinterpret_cast<const char*>(s.Memory()), size_t(s.Size()));
}

// A header passed in replaces the one the filer would write, which lets a caller make a package
// that is whole except for its identity. With null the filer keeps its own header.
bool SavePack(TXClockPack* pack, rtl::TMemoryStream& file, const vl::TXRStreamHeader* header = nullptr) {
  auto filer = rtl::MakeOwned<TXClockPackFiler>();
  if (header) filer->SetExpectedHeader(*header);
  filer->Init(pack);
  return filer->SaveToStream(file);
}

bool LoadPack(TXClockPack* pack, rtl::TStream& file) {
  // Saving leaves the position behind the written bytes, so the stream is rewound before it is
  // read.
  file.SetPosition(0);
  auto filer = rtl::MakeOwned<TXClockPackFiler>();
  filer->Init(pack);
  return filer->LoadFromStream(file);
}

// An accepted name is the part after the last slash or backslash, with its case kept; a refused
// one comes back empty. What remains must have a stem and a sound extension, so
// "../../.config/autostart/x.mid" gives "x.mid" while ".mid" and "tune" give nothing. A colon is
// not a separator: "c:tune.mid" is refused rather than shortened, and so is a name with a line
// break in it.
TEST(MusicFileName, OnlyPlainSoundNamesPass) {
  // clang-format off
  struct Case { const char16_t* in; const char16_t* out; } cases[] = {
      {u"tune.mid", u"tune.mid"},
      {u"Song.MP3", u"Song.MP3"},
      {u"C:\\Music\\tune.wav", u"tune.wav"},
      {u"../../.config/autostart/x.desktop", u""},
      {u"../../.config/autostart/x.mid", u"x.mid"},
      {u"..", u""},
      {u"", u""},
      {u"dir/", u""},
      {u"tune", u""},
      {u".mid", u""},
      {u"run.sh", u""},
      {u"c:tune.mid", u""},
      {u"tu\nne.mid", u""},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(SafeMusicFileName(c.in), String(c.out)) << rtl::StringToUtf8(c.in);
}

TEST(PrivateFolder, FilesGoIntoAFolderOfItsOwnAndLeaveWithIt) {
  zt::test::TempDir tmp;
  zt::test::ScopedEnv env;
  // Set before the folder object exists, because its constructor picks the place; the prefix check
  // below relies on this.
  env.Set("TMPDIR", tmp.Path());
  std::string folder;
  {
    // The inner block ends this object's life, so that the last check can see what its destructor
    // removed.
    TXPrivateFolder private_;
    const uint8_t bytes[] = {1, 2, 3};
    String first = private_.WriteNewFile(u"tune.mid", bytes, 3);
    String second = private_.WriteNewFile(u"tune.mid", bytes, 3);
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, second);
    // A name already taken gets a number before its extension: the second "tune.mid" becomes
    // "tune1.mid" and the first file stays as it was.
    EXPECT_EQ(rtl::StringToUtf8(second).substr(rtl::StringToUtf8(second).rfind('/')), "/tune1.mid");
    // Path() ends with a slash, which is why file names are appended to it directly further down.
    folder = rtl::StringToUtf8(private_.Path());
    EXPECT_EQ(folder.rfind(tmp.Path(), 0), 0u);
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    // The mask drops the file type bits; what is left must give access to the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(std::filesystem::file_size(rtl::StringToUtf8(first)), 3u);

    // A link planted under the next name is neither followed nor replaced.
    std::string victim = tmp.Path("victim");
    // The temporary stream closes at the end of this statement, so "keep" is on disk before the
    // link is made.
    std::ofstream(victim) << "keep";
    ASSERT_EQ(::symlink(victim.c_str(), (folder + "song.mid").c_str()), 0);
    // The link occupies "song.mid", so the writer has to treat the name as taken and move on to
    // "song1.mid". Opening the link for writing would have overwritten the victim.
    String third = private_.WriteNewFile(u"song.mid", bytes, 3);
    EXPECT_EQ(rtl::StringToUtf8(third), folder + "song1.mid");
    std::ifstream in(victim);
    std::string kept;
    in >> kept;
    EXPECT_EQ(kept, "keep");
  }
  // The planted link was still in the folder, so removal has to cope with entries the object did
  // not write itself.
  EXPECT_FALSE(std::filesystem::exists(folder));
}

// A run killed while it played left its music folder behind; a later start removes it, and only what
// belongs to the user's runs that no longer exist.
TEST(ClockMusicFolder, AStartRemovesWhatKilledRunsLeft) {
  zt::test::TempDir tmp;
  zt::test::ScopedEnv env;
  env.Set("TMPDIR", tmp.Path());
  // The child inherits TMPDIR, so its folder appears in the scratch directory that the parent
  // inspects.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    TXPrivateFolder left;
    const uint8_t bytes[] = {1, 2, 3};
    left.WriteNewFile(u"tune.mid", bytes, 3);
    // SIGKILL cannot be caught, so no destructor runs and the folder with its file stays behind.
    raise(SIGKILL);
  }
  int status = 0;
  // Reaping matters beyond the status: until it is waited for, a killed child remains as a zombie
  // and its process id still exists.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  // Folder names carry the id of the process that made them between two dashes, which is how a
  // later run can tell whose they are.
  const std::string dead = "zentick-" + std::to_string(child) + "-";
  std::vector<std::string> leftovers;
  for (const auto& e : std::filesystem::directory_iterator(tmp.Path()))
    leftovers.push_back(e.path().filename().string());
  ASSERT_EQ(leftovers.size(), 1u);
  EXPECT_TRUE(leftovers[0].starts_with(dead));

  // Kept: a running process's folder, one without a process id, another user's, and what a link points to.
  TXPrivateFolder mine;
  const std::string living = rtl::StringToUtf8(mine.Path());
  std::filesystem::create_directory(tmp.Path("zentick-0123456789abcdef"));
  std::filesystem::create_directory(tmp.Path("victim"));
  std::ofstream(tmp.Path("victim/keep.mid")) << "keep";
  // The link bears the dead run's prefix, so the sweep takes it for a leftover. The link itself
  // must go, while the directory it points to keeps its file.
  ASSERT_EQ(::symlink(tmp.Path("victim").c_str(), tmp.Path(dead + "link").c_str()), 0);
  // Giving a directory away needs privileges. Without them it still belongs to this user, counts
  // as an ordinary leftover and must be removed, so it is expected to survive only when chown
  // succeeded.
  const bool canGiveAway = std::filesystem::create_directory(tmp.Path(dead + "nobody")) &&
                           ::chown(tmp.Path(dead + "nobody").c_str(), 65534, 65534) == 0;

  RemoveMusicLeftovers();
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(tmp.Path())) names.push_back(e.path().filename());
  // Directory iteration has no defined order, so both lists are sorted before they are compared.
  std::sort(names.begin(), names.end());
  // The trailing slash is cut off first, since filename() of a path that ends in one is empty.
  std::vector<std::string> expected = {std::filesystem::path(living.substr(0, living.size() - 1)).filename(),
                                       "victim", "zentick-0123456789abcdef"};
  if (canGiveAway) expected.push_back(dead + "nobody");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
  EXPECT_TRUE(std::filesystem::exists(tmp.Path("victim/keep.mid")));
}

TEST(ClockPackFile, WrittenPackReadsBackEqual) {
  auto pack = rtl::MakeOwned<TXClockPack>(nullptr);
  FillSmallPack(pack.get());
  rtl::TMemoryStream file;
  ASSERT_TRUE(SavePack(pack.get(), file));

  // The container: header "ClockSkin" kind 5000, one group "Skin" (id 1) with one object header of kind 3
  // holding the single entry -3.
  auto container = rtl::MakeOwned<vl::TXQStream>();
  ASSERT_TRUE(container->OpenStream(vl::rsRead, &file));
  EXPECT_EQ(container->Header(), ClockSkinHeader());
  ASSERT_EQ(container->Groups().Count(), 1);
  vl::TXRGroupObject* group = container->FindGroup(u"Skin");
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->Body.Id, 1u);
  ASSERT_EQ(group->Headers().Count(), 1);
  EXPECT_EQ(group->Headers()[0]->Body.Kind, 3u);
  ASSERT_EQ(group->Headers()[0]->Entries.size(), 1u);
  EXPECT_EQ(group->Headers()[0]->Entries[0].Id, -3);
  // The container is closed before the loader reads the same stream again.
  container->Close();

  auto back = rtl::MakeOwned<TXClockPack>(nullptr);
  ASSERT_TRUE(LoadPack(back.get(), file));
  EXPECT_EQ(DocumentOf(back.get()), DocumentOf(pack.get()));
  EXPECT_EQ(back->Links()->Count(), 2);
  EXPECT_EQ(back->Sound()->Data()->FileName(), u"tune.mid");
  EXPECT_EQ(back->Reminders()->Data()->DataStream()->Size(), 800);
  EXPECT_TRUE(back->CheckPictures());
  EXPECT_EQ(back->ClockMap()->ClockX(), 5);
  EXPECT_EQ(back->ClockMap()->GetImageWidth(), 20);
  ASSERT_EQ(back->Sprites()->Count(), 1);
  // Loading restores only the name of a sprite's images; the pointer stays null until
  // BindSpriteImages looks the name up among the boxes.
  EXPECT_EQ(back->Sprites()->GetItem(0)->Frames(), nullptr);
  back->BindSpriteImages();
  EXPECT_EQ(back->Sprites()->GetItem(0)->Frames(), back->Images()->Boxes()->GetItem(0)->Images());
  // No box bears this name, so binding again must clear the pointer instead of keeping the earlier
  // match.
  back->Sprites()->GetItem(0)->SetImagesName(u"Moon");
  back->BindSpriteImages();
  EXPECT_EQ(back->Sprites()->GetItem(0)->Frames(), nullptr);
}

// Every damaged or foreign package is refused with the read error.
TEST(ClockPackFile, DamagedAndForeignPackagesAreRefused) {
  auto pack = rtl::MakeOwned<TXClockPack>(nullptr);
  FillSmallPack(pack.get());
  rtl::TMemoryStream good;
  ASSERT_TRUE(SavePack(pack.get(), good));
  const std::vector<uint8_t> bytes = good.Bytes();

  // Returns the bytes of a package that is well formed throughout but has one header field
  // changed, so the header comparison alone can refuse it.
  auto foreign = [&](auto change) {
    vl::TXRStreamHeader h = ClockSkinHeader();
    change(h);
    rtl::TMemoryStream s;
    EXPECT_TRUE(SavePack(pack.get(), s, &h));
    return s.Bytes();
  };
  std::vector<std::pair<const char*, std::vector<uint8_t>>> cases;
  cases.emplace_back("kind", foreign([](vl::TXRStreamHeader& h) { h.Kind = 5001; }));
  cases.emplace_back("name", foreign([](vl::TXRStreamHeader& h) { h.Name = "ClockSkim"; }));
  cases.emplace_back("version", foreign([](vl::TXRStreamHeader& h) { h.AppVersion = 301; }));
  cases.emplace_back("truncated", std::vector<uint8_t>(bytes.begin(), bytes.begin() + bytes.size() / 2));
  cases.emplace_back("empty", std::vector<uint8_t>());
  // Flipping one bit guarantees that the byte differs from the original. The offsets reach from
  // near the start to near the end, and need a package longer than 120 bytes.
  for (size_t at : {size_t(20), size_t(120), bytes.size() / 2, bytes.size() - 30}) {
    std::vector<uint8_t> flipped = bytes;
    flipped[at] ^= 0x10;
    cases.emplace_back("bit flipped", flipped);
  }
  for (auto& [what, data] : cases) {
    rtl::TMemoryStream s;
    // An empty vector may hand out a null pointer, so the empty case leaves the stream untouched
    // at size zero.
    if (!data.empty()) s.WriteBuffer(data.data(), int64_t(data.size()));
    // Each case loads into a new pack, so nothing a failed load left behind can affect the next
    // one.
    auto into = rtl::MakeOwned<TXClockPack>(nullptr);
    EXPECT_FALSE(LoadPack(into.get(), s)) << what;
  }
}

// A package whose document is not one or inflates past the cap, or that lacks the group.
TEST(ClockPackFile, HostileDocumentsAreRefused) {
  // Builds a container with the right header and the usual kind 3 entry -3, leaving the group name
  // and the document as the only things that can be wrong. The calls must keep this order: the
  // group exists before its items begin, and the items end before the container closes.
  auto write = [](const std::string& groupName, rtl::TStream& doc, rtl::TMemoryStream& file) {
    auto c = rtl::MakeOwned<vl::TXQStream>();
    c->SetHeader(ClockSkinHeader());
    c->SetCompressionLevel(vl::clFastest);
    ASSERT_TRUE(c->OpenStream(vl::rsCreate | vl::rsWrite, &file));
    rtl::TMemoryStream empty;
    ASSERT_TRUE(c->AddGroup(rtl::Utf8ToString(groupName), empty));
    ASSERT_TRUE(c->BeginItems(rtl::Utf8ToString(groupName), 3, false, nullptr, 1));
    ASSERT_TRUE(c->WriteItemFromStream(-3, doc));
    ASSERT_TRUE(c->EndItems());
    c->Close();
  };
  {
    // A sound document followed by blanks past the cap: only the cap refuses it.
    auto empty = rtl::MakeOwned<TXClockPack>(nullptr);
    rtl::TMemoryStream bomb;
    vl::SaveObjectToXMLStream(empty.get(), bomb);
    // Taken before the stream grows, because it marks where the blanks begin.
    const int64_t docSize = bomb.Size();
    // One byte past the cap is the smallest size that has to be refused.
    bomb.SetSize(kMaxClockPackDocument + 1);
    std::memset(bomb.Memory() + docSize, ' ', size_t(bomb.Size() - docSize));
    rtl::TMemoryStream file;
    write("Skin", bomb, file);
    bomb.Clear();
    // The blanks shrink to under 1 MiB, so the file's own size gives no hint of what it inflates
    // to.
    EXPECT_LT(file.Size(), 1 << 20);
    auto into = rtl::MakeOwned<TXClockPack>(nullptr);
    EXPECT_FALSE(LoadPack(into.get(), file));
  }
  {
    rtl::TMemoryStream notXml;
    // The text breaks off inside an attribute, so the parser runs out of input in the middle of a
    // tag.
    zt::test::SetBytes(&notXml, "<objects><o name=\"\"><p name=");
    rtl::TMemoryStream file;
    write("Skin", notXml, file);
    auto into = rtl::MakeOwned<TXClockPack>(nullptr);
    EXPECT_FALSE(LoadPack(into.get(), file));
  }
  {
    auto pack = rtl::MakeOwned<TXClockPack>(nullptr);
    FillSmallPack(pack.get());
    rtl::TMemoryStream doc;
    vl::SaveObjectToXMLStream(pack.get(), doc);
    rtl::TMemoryStream file;
    // The document is a valid one; only the group name differs from the "Skin" that the loader
    // looks for.
    write("Other", doc, file);
    auto into = rtl::MakeOwned<TXClockPack>(nullptr);
    EXPECT_FALSE(LoadPack(into.get(), file));
  }
}

TEST(ClockPack, PicturesOutsideTheLimitsFailTheCheck) {
  auto pack = rtl::MakeOwned<TXClockPack>(nullptr);
  FillSmallPack(pack.get());
  ASSERT_TRUE(pack->CheckPictures());
  vl::TXImageObject* image = pack->Images()->Boxes()->GetItem(0)->Images()->GetItem(0)->Data();

  // The data claims 100000 x 100000 while the object's own fields say 4 x 4, so the check has to
  // read the size from the picture data and not trust the fields.
  zt::test::SetBytes(image->DataStream(), zt::test::PngHeaderOnly(100000, 100000));
  image->SetWidth(4);
  image->SetHeight(4);
  EXPECT_FALSE(pack->CheckPictures());

  zt::test::SetBytes(image->DataStream(), "not a picture");
  EXPECT_FALSE(pack->CheckPictures());

  // Now the reverse: the data is a good 4 x 4 picture and only the fields are too large, so both
  // sources must be within the limits.
  zt::test::MakePng(image, 4, 4);
  image->SetWidth(100000);
  image->SetHeight(100000);
  EXPECT_FALSE(pack->CheckPictures());
}

TEST(ClockPack, MusicNamesThatCouldLeaveTheFolderFailTheCheck) {
  auto pack = rtl::MakeOwned<TXClockPack>(nullptr);
  FillSmallPack(pack.get(), u"../../.config/autostart/x.desktop");
  EXPECT_FALSE(pack->CheckSound());
  EXPECT_FALSE(pack->Check());
  // A path is no reason for refusal by itself: its last part, "tune.mid", is an acceptable name.
  pack->Sound()->Data()->SetFileName(u"..\\music\\tune.mid");
  EXPECT_TRUE(pack->Check());
  // A tune without a name is not written at all: the skin is silent, not refused.
  pack->Sound()->Data()->SetFileName(u"");
  EXPECT_TRUE(pack->Check());
}

}  // namespace
