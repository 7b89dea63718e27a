/*
 * Plays small sound files, built byte by byte, through TMediaPlayer and checks mode, position,
 * length and the notification at the end; it also checks the reckoning of MIDI lengths and the
 * search for and loading of the Qt Multimedia module. The fixture writes the bytes to a temporary
 * folder, opens a player and counts its notifications, which arrive only while the loop turns. The
 * output set by media::SetOutput outlives a player, so the fixture chooses SilentFast before each
 * test and goes back to Device after it. Tests that need another pace choose it before they open a
 * player.
 */
#include "platform/ui/media/mediaplayer.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/loop.h"
#include "platform/ui/media/backend.h"
#include "platform/ui/media/qtmodule.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace ui;

// Writes the lowest bytes of v with the highest first, as MIDI files want: Be(480, 2) gives 01 E0.
std::string Be(uint32_t v, int bytes) {
  std::string s;
  for (int i = bytes - 1; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

// A format-0 MIDI file: `notes` quarter notes of a wood block at 120 beats a minute (half a second each); the
// wood block dies away at once, so the tune ends with its last note.
std::string Tune(int notes) {
  // The length is passed because the bytes contain zeros, at which a string made from the bare
  // literal would end.
  std::string track("\x00\xC0\x73", 3);
  for (int i = 0; i < notes; ++i) {
    // The keys go from 60 to 71 and then begin again.
    track += std::string("\x00\x90", 2) + static_cast<char>(60 + i % 12) + '\x60';
    // The delta time is spread over two bytes of seven bits each: 3 * 128 + 96 = 480 ticks, one
    // quarter note.
    track += std::string("\x83\x60\x80", 3) + static_cast<char>(60 + i % 12) + '\x40';  // 480 ticks later
  }
  track += std::string("\x00\xFF\x2F\x00", 4);
  // The track length can be written only now that the track is complete. With 480 ticks to a
  // quarter note of 500 ms, Tune(8) lasts 4000 ms.
  return "MThd" + Be(6, 4) + Be(0, 2) + Be(1, 2) + Be(480, 2) + "MTrk" + Be(track.size(), 4) + track;
}

// A MIDI file of the given format and time division with these track bodies.
std::string Smf(int format, uint16_t division, const std::vector<std::string>& tracks) {
  // The number of tracks and their lengths are taken from the list, so the chunks agree with each
  // other and a test case can be wrong only in its events or its division.
  std::string file = "MThd" + Be(6, 4) + Be(format, 2) + Be(tracks.size(), 2) + Be(division, 2);
  for (const std::string& t : tracks) file += "MTrk" + Be(t.size(), 4) + t;
  return file;
}
std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}
// A delta time of up to 14 bits, then the event bytes.
std::string Ev(uint32_t delta, std::initializer_list<int> bytes) {
  // From 128 up the delta takes two bytes, the upper seven bits with the top bit set and then the
  // lower seven: 480 becomes 83 60. The largest delta that fits is 16383.
  std::string s = delta >= 0x80 ? Bytes({int(0x80 | (delta >> 7)), int(delta & 0x7F)}) : Bytes({int(delta)});
  return s + Bytes(bytes);
}
// Puts the microseconds for a quarter note into three bytes, highest first: 1000000 becomes 0F 42
// 40. Without such an event a quarter note lasts 500000.
std::string TempoEv(uint32_t delta, uint32_t usPerQuarter) {
  return Ev(delta, {0xFF, 0x51, 0x03, int(usPerQuarter >> 16), int((usPerQuarter >> 8) & 0xFF),
                    int(usPerQuarter & 0xFF)});
}
// Its delta is 0, so it closes a track without adding any time.
const std::string kEnd = Ev(0, {0xFF, 0x2F, 0x00});

// A mono 8-bit PCM WAV of silence.
std::string Wav(int ms) {
  // One byte a sample and one channel make n both the number of samples and of data bytes: 300 ms
  // give 2400.
  const uint32_t rate = 8000, n = rate * ms / 1000;
  auto le = [](uint32_t v, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
  };
  // The size after RIFF leaves out the first eight bytes, so it is the 44-byte header less 8, plus
  // the data. Samples of 8 bits are unsigned, so silence is their middle value 0x80 and not 0.
  return "RIFF" + le(36 + n, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(rate, 4) + le(rate, 4) +
         le(1, 2) + le(8, 2) + "data" + le(n, 4) + std::string(n, '\x80');
}

class MediaPlayerTest : public ::testing::Test {
 protected:
  MediaPlayerTest() { media::SetOutput(media::Output::SilentFast); }
  ~MediaPlayerTest() override { media::SetOutput(media::Output::Device); }

  rtl::String Write(const std::string& name, const std::string& bytes) {
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is handed out.
    std::ofstream(dir_.Path(name), std::ios::binary) << bytes;
    return dir_.RtlPath(name);
  }
  // Gives back an opened player that is stopped. Its handler holds this fixture, so the player
  // must not outlive the test; a test that needs other behaviour replaces the handler.
  rtl::Owned<TMediaPlayer> OpenPlayer(const rtl::String& file) {
    auto p = rtl::MakeOwned<TMediaPlayer>(nullptr);
    p->SetFileName(file);
    p->Open();
    p->SetOnNotify([this](rtl::TObject*) { ++notified_; });
    return p;
  }

  zt::test::TempDir dir_{"zt-media"};
  int notified_ = 0;
};

TEST_F(MediaPlayerTest, AMidiTunePlaysToItsEndAndNotifiesOnceForEachRequest) {
  auto player = OpenPlayer(Write("tune.mid", Tune(8)));
  EXPECT_EQ(player->Mode(), mpStopped);
  player->SetNotify(true);
  player->Play();
  ASSERT_TRUE(RunUntil([&] { return notified_ == 1; }, 10000));
  EXPECT_EQ(player->NotifyValue(), nvSuccessful);
  EXPECT_FALSE(player->Notify()) << "a delivered notification is not repeated unasked";
  EXPECT_EQ(player->Mode(), mpStopped);
  // Eight half-second notes: the synthesiser rendered (at least) four seconds of them.
  EXPECT_GE(player->Position(), 3900u);

  // Played again at the end, it starts from the beginning; without Notify nothing is reported.
  player->Play();
  ASSERT_TRUE(RunUntil([&] { return player->Mode() == mpStopped; }, 10000));
  RunUntilIdle();
  EXPECT_EQ(notified_, 1);

  // The repeat of a skin's music: the handler plays again and asks anew.
  player->SetOnNotify([&](rtl::TObject*) {
    // The count is 1 when this handler is set. The second and third notifications start the tune
    // again, the fourth does not, so it ends at 4. Here the request is made after Play, while
    // elsewhere it comes before; both have to work.
    if (++notified_ < 4) {
      player->Play();
      player->SetNotify(true);
    }
  });
  player->SetNotify(true);
  player->Play();
  ASSERT_TRUE(RunUntil([&] { return notified_ == 4; }, 20000));
}

TEST(MidiLength, FollowsTheTempoMapAcrossTracksAndRunningStatus) {
  // One quarter note, 500 ms at the default tempo. In the second case it takes 1000 ms, and the
  // two after the tempo change take 250 each, 1500 in all. In the third the tempo changes at tick
  // 960, so the longest track's three notes take 1000 + 1000 + 250 = 2250.
  const std::string note = Ev(0, {0x90, 60, 100}) + Ev(480, {0x80, 60, 64});
  // clang-format off
  const struct { const char* name; std::string file; uint64_t ms; } cases[] = {
    {"eight notes at the default tempo", Tune(8), 4000},
    {"tempo halved, then four times as fast",
     Smf(0, 480, {TempoEv(0, 1000000) + note + TempoEv(0, 250000) + note + note + kEnd}), 1500},
    {"tempo map in the first track, the longest track decides",
     Smf(1, 480, {TempoEv(0, 1000000) + TempoEv(960, 250000) + kEnd,
                  note + note + kEnd,
                  note + note + note + kEnd}), 2250},
    {"running status over notes, program changes and a meta event",
     Smf(0, 96, {Ev(0, {0xC0, 5}) + Ev(0, {7}) + Ev(0, {0x90, 60, 100}) + Ev(96, {60, 0}) +
                 Ev(0, {0xFF, 0x01, 0x02, 'h', 'i'}) + Ev(96, {62, 100}) + Ev(96, {62, 0}) + kEnd}), 1500},
    {"system exclusive with its length", Smf(0, 480, {Ev(480, {0xF0, 0x03, 1, 2, 0xF7}) + kEnd}), 500},
    {"a tempo change at the end changes nothing", Smf(0, 480, {note + TempoEv(0, 100) + kEnd}), 500},
    {"no end-of-track event: the last event ends it", Smf(0, 480, {note + note}), 1000},
    {"bytes after the end of the track are not read", Smf(0, 480, {note + kEnd + Bytes({0xF2, 0xF2})}), 500},
    {"SMPTE timing: 25 frames of 40 ticks a second", Smf(0, 0xE728, {Ev(2500, {0xFF, 0x2F, 0x00})}), 2500},
    {"SMPTE ignores tempo", Smf(0, 0xE728, {TempoEv(0, 100) + Ev(10000, {0x90, 1, 1}) + kEnd}), 10000},
    {"no events at all", Smf(0, 480, {""}), 0},
  };
  // clang-format on
  for (const auto& c : cases) {
    // Starts at 1, so that the case without events has to write its 0.
    uint64_t ms = 1;
    EXPECT_TRUE(media::MidiLengthMs(c.file, ms)) << c.name;
    EXPECT_EQ(ms, c.ms) << c.name;
  }
}

TEST(MidiLength, RefusesDamagedEvents) {
  // clang-format off
  const struct { const char* name; std::string file; } cases[] = {
    {"a data byte before any status", Smf(0, 480, {Ev(0, {60, 100}) + kEnd})},
    {"a delta time of five bytes", Smf(0, 480, {Bytes({0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 60, 1}) + kEnd})},
    {"a meta event longer than its track", Smf(0, 480, {Ev(0, {0xFF, 0x01, 0x40, 'x'})})},
    {"a note cut by the end of the track", Smf(0, 480, {Ev(0, {0x90, 60})})},
    {"a delta time without its event", Smf(0, 480, {Ev(0, {0x90, 60, 1}) + Bytes({0x10})})},
    {"a system common message", Smf(0, 480, {Ev(0, {0xF2, 0, 0}) + kEnd})},
    {"SMPTE without ticks per frame", Smf(0, 0xE700, {kEnd})},
    {"damaged chunks", Tune(2).substr(0, 30)},
  };
  // clang-format on
  for (const auto& c : cases) {
    // One sound event before the damage does not help: the whole file is refused. The last case
    // keeps 30 bytes, of which 22 are the header chunk and the track's own head, so only 8 of the
    // 25 announced track bytes are there.
    uint64_t ms = 0;
    EXPECT_FALSE(media::MidiLengthMs(c.file, ms)) << c.name;
  }
}

TEST_F(MediaPlayerTest, WithoutADeviceATuneEndsByTheClockAtItsLengthAndCanRepeat) {
  // Unlike the fixture's SilentFast, this output follows the loop's clock, so the virtual clock
  // made next sets the pace.
  media::SetOutput(media::Output::Silent);
  VirtualClock clock;
  auto player = OpenPlayer(Write("tune.mid", Tune(8)));
  EXPECT_EQ(player->Length(), 4000u);
  player->SetOnNotify([&](rtl::TObject*) {
    ++notified_;
    player->Play();
    player->SetNotify(true);
  });
  player->SetNotify(true);
  player->Play();
  clock.Advance(1500);
  EXPECT_EQ(player->Position(), 1500u);
  EXPECT_EQ(player->Mode(), mpPlaying);
  player->Pause();
  clock.Advance(60000);
  EXPECT_EQ(player->Position(), 1500u) << "paused time does not count";
  EXPECT_EQ(player->Mode(), mpPaused);
  player->Play();
  // 1500 ms were played before the pause, so this reaches 3999 of 4000 and the next millisecond
  // ends the tune.
  clock.Advance(2499);
  EXPECT_EQ(notified_, 0);
  clock.Advance(1);
  EXPECT_EQ(notified_, 1) << "the end is reported when the tune's time is up";
  EXPECT_EQ(player->Mode(), mpPlaying) << "played again from the start";
  EXPECT_EQ(player->Position(), 0u);
  clock.Advance(4000);
  EXPECT_EQ(notified_, 2);
  // The handler had started the tune a third time and asked for a notification again. Stop drops
  // that request, so the count stays at 2.
  player->Stop();
  clock.Advance(10000);
  EXPECT_EQ(notified_, 2);
  EXPECT_EQ(player->Position(), 0u);
}

TEST_F(MediaPlayerTest, PauseKeepsThePositionAndStopRewindsAndDropsTheNotification) {
  media::SetOutput(media::Output::Silent);  // paced in real time, so that it is still playing when asked
  // 120 notes last a minute, far longer than the test needs, so the tune does not reach its end by
  // itself.
  auto player = OpenPlayer(Write("long.mid", Tune(120)));
  player->SetNotify(true);
  player->Play();
  EXPECT_EQ(player->Mode(), mpPlaying);
  ASSERT_TRUE(RunUntil([&] { return player->Position() > 0; }, 5000));
  player->Pause();
  const uint64_t at = player->Position();
  EXPECT_GT(at, 0u);
  EXPECT_EQ(player->Mode(), mpPaused);
  player->Play();
  EXPECT_EQ(player->Mode(), mpPlaying);
  ASSERT_TRUE(RunUntil([&] { return player->Position() > at; }, 5000));
  player->Stop();
  EXPECT_EQ(player->Mode(), mpStopped);
  EXPECT_EQ(player->Position(), 0u);
  RunUntilIdle();
  EXPECT_EQ(notified_, 0);
  player->Close();
  EXPECT_EQ(player->Mode(), mpNotReady);
}

TEST_F(MediaPlayerTest, FilesThatCannotBePlayedAreRefusedAtOpen) {
  std::string truncated = Tune(4);
  // The track's announced length stays as it was, so the file ends five bytes before the track
  // should.
  truncated.resize(truncated.size() - 5);
  std::string twoTracksOneThere = Tune(4);
  // Byte 11 is the low byte of the number of tracks, after four letters, a four-byte length, the
  // two-byte format and the high byte. The header now announces two tracks while one follows.
  twoTracksOneThere[11] = 2;
  std::filesystem::create_directory(dir_.Path("folder"));
  {
    // The inner block closes the stream, so the tune is on disk before the file is resized.
    std::ofstream big(dir_.Path("big.mid"), std::ios::binary);
    big << Tune(1);
  }
  // One byte more than 64 MiB. The file begins with a whole, valid tune, so its size is what has
  // to be refused.
  std::filesystem::resize_file(dir_.Path("big.mid"), (64ull << 20) + 1);
  // clang-format off
  const struct { const char* name; rtl::String file; } cases[] = {
    {"missing", dir_.RtlPath("none.mid")},
    {"empty name", u""},
    {"a folder", dir_.RtlPath("folder")},
    {"truncated track", Write("cut.mid", truncated)},
    {"fewer tracks than announced", Write("two.mid", twoTracksOneThere)},
    {"larger than any sound file", dir_.RtlPath("big.mid")},
  };
  // clang-format on
  for (const auto& c : cases) {
    auto player = rtl::MakeOwned<TMediaPlayer>(nullptr);
    player->SetFileName(c.file);
    EXPECT_THROW(player->Open(), EMCIDeviceError) << c.name;
    // A failed Open leaves the player as it was before, and Play then throws too instead of doing
    // nothing.
    EXPECT_EQ(player->Mode(), mpNotReady) << c.name;
    EXPECT_THROW(player->Play(), EMCIDeviceError) << c.name;
  }
}

TEST_F(MediaPlayerTest, WithoutASoundDeviceTheTuneStillPlaysAndTheLogSaysSoAtMostOnce) {
  media::SetOutput(media::Output::Device);
  auto file = Write("short.mid", Tune(1));
  // Capturing begins before the first player is opened, so the line it may write is counted; the
  // second player must not add another. A machine with a sound device may write none, hence at
  // most one.
  testing::internal::CaptureStderr();
  {
    auto player = OpenPlayer(file);
    player->SetNotify(true);
    player->Play();
    ASSERT_TRUE(RunUntil([&] { return notified_ == 1; }, 10000));
  }
  auto again = OpenPlayer(file);
  again->Play();
  EXPECT_EQ(again->Mode(), mpPlaying);
  again->Stop();
  const std::string log = testing::internal::GetCapturedStderr();
  size_t lines = 0;
  for (char c : log) lines += c == '\n';
  EXPECT_LE(lines, 1u) << log;
}

TEST_F(MediaPlayerTest, OtherFormatsWithoutASoundDevicePlaySilentlyAndNeverEnd) {
  auto player = OpenPlayer(Write("beep.wav", Wav(300)));
  player->SetNotify(true);
  player->Play();
  EXPECT_EQ(player->Mode(), mpPlaying);
  // 400 lies beyond the file's 300 ms, so the position has run past its end and the mode shows
  // that nothing stopped the player.
  ASSERT_TRUE(RunUntil([&] { return player->Position() >= 400; }, 5000));
  EXPECT_EQ(player->Mode(), mpPlaying) << "its length is not known without a decoder";
  EXPECT_EQ(notified_, 0);
  player->Stop();
  EXPECT_EQ(player->Mode(), mpStopped);
}

TEST_F(MediaPlayerTest, AHandlerMayFreeThePlayerThatNotifiesIt) {
  auto player = OpenPlayer(Write("tune.mid", Tune(1)));
  std::string said;
  // words belongs to the handler itself. Reading it after player.reset() works only if the player
  // keeps the running handler alive until it returns.
  player->SetOnNotify([&, words = std::string("the end of the tune")](rtl::TObject*) {
    player.reset();
    said = words;
  });
  player->SetNotify(true);
  player->Play();
  ASSERT_TRUE(RunUntil([&] { return !player; }, 10000));
  EXPECT_EQ(said, "the end of the tune");
}

TEST_F(MediaPlayerTest, FreeingAPlayingPlayerStopsIt) {
  media::SetOutput(media::Output::Silent);
  auto player = OpenPlayer(Write("long.mid", Tune(120)));
  player->SetNotify(true);
  player->Play();
  // Freed while playing and with a notification asked for; turning the loop afterwards must not
  // bring one.
  player.reset();
  RunUntilIdle();
  EXPECT_EQ(notified_, 0);
}

TEST(QtMediaModule, IsLookedForBesideTheInstalledProgramAndInTheBuildTreeOnlyFromIt) {
  // The place beside the installed program comes first: ../lib/zentick from the program's folder.
  // The built module is added only for a program within /src/build, compared by whole folder names
  // and after ".." is resolved, so /src/build/../zentick counts as /src/zentick. A relative or
  // empty program path gives no candidates.
  const std::string built = "/src/build/platform/libzt_qtmedia.so";
  // clang-format off
  const struct { const char* name; std::string program; std::vector<std::string> files; } cases[] = {
    {"installed", "/opt/zt/bin/zentick", {"/opt/zt/lib/zentick/libzt_qtmedia.so"}},
    {"in the build tree", "/src/build/clock/zentick",
     {"/src/build/lib/zentick/libzt_qtmedia.so", built}},
    {"a folder that only starts like the build tree", "/src/build2/zentick",
     {"/src/lib/zentick/libzt_qtmedia.so"}},
    {"climbing out of the build tree", "/src/build/../zentick", {"/lib/zentick/libzt_qtmedia.so"}},
    {"a relative program path", "bin/zentick", {}},
    {"no program path", "", {}},
  };
  // clang-format on
  for (const auto& c : cases)
    EXPECT_EQ(media::QtMediaModuleFiles(c.program, "../lib/zentick", "/src/build", built), c.files) << c.name;
}

// The test program lives in the build tree: it takes the module built beside it, which loads and opens a
// sound file (silently when the machine has no sound device).
TEST_F(MediaPlayerTest, TheBuiltQtMediaModuleLoadsAndOpensASoundFile) {
  const std::string module = media::QtMediaModule();
  ASSERT_TRUE(std::filesystem::is_regular_file(module)) << module;
  const std::string wav = rtl::StringToUtf8(Write("beep.wav", Wav(300)));
  std::unique_ptr<media::Backend> backend = media::OpenQtMediaModule(module, wav);
  ASSERT_TRUE(backend);
  backend->Play();
  // Play and Pause show in Playing at once, without a turn of the loop between.
  EXPECT_TRUE(backend->Playing());
  backend->Pause();
  EXPECT_FALSE(backend->Playing());
}

TEST_F(MediaPlayerTest, WithoutAUsableQtMediaModuleTheFileIsRefusedAndTheLogSaysWhyOnce) {
  const std::string wav = rtl::StringToUtf8(Write("beep.wav", Wav(300)));
  // The file name is right but the content is text, so this case gets past the search for the file
  // and fails at loading.
  const std::string notALibrary = rtl::StringToUtf8(Write("libzt_qtmedia.so", "not a library"));
  Dl_info libc{};
  // Finds the path of the library that holds fflush. It is a real library that loads but lacks the
  // module's entry point.
  ASSERT_TRUE(dladdr(reinterpret_cast<void*>(&std::fflush), &libc) && libc.dli_fname);
  // clang-format off
  const struct { const char* name; std::string module; } cases[] = {
    {"missing", dir_.Path("none/libzt_qtmedia.so")},
    {"not a library", notALibrary},
    {"a library without the entry point (another version)", libc.dli_fname},
    {"a bare name, which the library path would find", "libzt_qtmedia.so"},
    {"a path from the current folder", "./libzt_qtmedia.so"},
    {"unknown", ""},
  };
  // clang-format on
  testing::internal::CaptureStderr();
  // Each case must end in the same error for the user. The reason goes to the log for the first
  // failure alone, so the missing file has to stay first: its path is looked for below.
  for (const auto& c : cases) {
    try {
      media::OpenQtMediaModule(c.module, wav);
      ADD_FAILURE() << c.name << ": opened";
    } catch (const EMCIDeviceError& e) {
      EXPECT_EQ(e.Message(), u"The sound file cannot be played") << c.name;
    }
  }
  const std::string log = testing::internal::GetCapturedStderr();
  // Six refusals, one line.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  EXPECT_NE(log.find(dir_.Path("none/libzt_qtmedia.so")), std::string::npos) << log;
}

}  // namespace
