/*
 * Parses the score line by line into one event list per voice, each event at its absolute tick,
 * and then writes the lists out as MIDI chunks. Pitch and Length turn note text into numbers,
 * ScoreToMidi advances the tick of the latest track, and TrackChunk sorts the events and turns
 * their ticks into the differences the format stores. Title, tempo and meter are single values for
 * the whole tune, so their events are made only after the last line is read. A fault found in the
 * text throws, so no half-made file is returned.
 */
#include "tools/skinart/score.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace skinart {

namespace {

// Divisible by 8, so that a sixteenth (120 ticks) and its dotted form (180) stay whole numbers.
constexpr int kTicksPerQuarter = 480;

struct Event {
  uint32_t tick;
  // Rank within a tick: 0 for meta events and note-offs, 1 for the program change, 2 for note-ons,
  // 3 for the message that silences the voice.
  int order;  // note-offs before note-ons at one tick
  std::string bytes;
};

struct Track {
  std::string name;
  int program = 0, channel = 0, velocity = 80;
  uint32_t tick = 0;
  std::vector<Event> events;
};

[[noreturn]] void Fail(int line, const std::string& what) {
  throw std::runtime_error("score line " + std::to_string(line) + ": " + what);
}

// MIDI's variable-length number: seven bits a byte, highest group first, with the top bit set on
// all bytes but the last. 480 is 3 * 128 + 96 and becomes 83 60 in hex; 0 still takes one byte.
std::string VarLen(uint32_t v) {
  std::string out(1, static_cast<char>(v & 0x7F));
  while (v >>= 7) out.insert(out.begin(), static_cast<char>(0x80 | (v & 0x7F)));
  return out;
}

std::string Be(uint32_t v, int bytes) {
  std::string s;
  for (int i = bytes - 1; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

int Pitch(const std::string& name, int line) {
  static const std::map<char, int> steps = {{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5},
                                            {'G', 7}, {'A', 9}, {'B', 11}};
  if (name.empty() || !steps.count(static_cast<char>(std::toupper(name[0])))) Fail(line, "no pitch: " + name);
  int semis = steps.at(static_cast<char>(std::toupper(name[0])));
  size_t i = 1;
  // Bb3 starts from 11, loses 1 for the flat and gets (3 + 1) * 12 for the octave, which makes 58.
  for (; i < name.size() && (name[i] == '#' || name[i] == 'b'); ++i) semis += name[i] == '#' ? 1 : -1;
  // The octave is a single digit that must end the name, so C10 and C-1 are refused.
  if (i + 1 != name.size() || !std::isdigit(static_cast<unsigned char>(name[i])))
    Fail(line, "no octave: " + name);
  const int midi = (name[i] - '0' + 1) * 12 + semis;
  if (midi < 0 || midi > 127) Fail(line, "out of range: " + name);
  return midi;
}

uint32_t Length(const std::string& len, int line) {
  static const std::map<char, uint32_t> values = {{'w', 4 * kTicksPerQuarter},
                                                  {'h', 2 * kTicksPerQuarter},
                                                  {'q', kTicksPerQuarter},
                                                  {'e', kTicksPerQuarter / 2},
                                                  {'s', kTicksPerQuarter / 4}};
  if (len.empty() || !values.count(len[0]) || len.size() > 2 || (len.size() == 2 && len[1] != '.'))
    Fail(line, "no length: " + len);
  const uint32_t v = values.at(len[0]);
  return len.size() == 2 ? v + v / 2 : v;
}

std::string TrackChunk(std::vector<Event> events) {
  // The list is not in time order, because each note's off event is pushed before the next chord
  // tone's on event. Stable sorting keeps events of equal tick and rank in score order.
  std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
    return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
  });
  std::string body;
  uint32_t at = 0;
  for (const Event& e : events) {
    body += VarLen(e.tick - at) + e.bytes;
    at = e.tick;
  }
  // The length is passed because the end-of-track event contains a zero byte, where a plain C
  // string would stop.
  body += VarLen(0) + std::string("\xFF\x2F\x00", 3);
  return "MTrk" + Be(static_cast<uint32_t>(body.size()), 4) + body;
}

std::string Meta(int type, const std::string& data) {
  return std::string(1, '\xFF') + static_cast<char>(type) + VarLen(static_cast<uint32_t>(data.size())) + data;
}

}  // namespace

std::string ScoreToMidi(const std::string& score) {
  std::string title;
  int tempo = 120, beats = 4, beatValue = 4;
  std::vector<Track> tracks;
  std::istringstream in(score);
  std::string raw;
  int line = 0;
  // The tick of the latest bar line. A new track clears inBar, as its first bar line has no bar
  // before it to check.
  uint32_t barStart = 0;
  bool inBar = false;
  while (std::getline(in, raw)) {
    ++line;
    if (auto hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
    std::istringstream words(raw);
    std::string word;
    if (!(words >> word)) continue;
    if (word == "title") {
      std::getline(words >> std::ws, title);
    } else if (word == "tempo") {
      // The lower limit also keeps the tempo event within its three bytes: 60000000 / 20 is
      // 3000000, below 2^24.
      if (!(words >> tempo) || tempo < 20 || tempo > 400) Fail(line, "tempo out of range");
    } else if (word == "meter") {
      char slash = 0;
      if (!(words >> beats >> slash >> beatValue) || slash != '/' || beats < 1 || beats > 16 ||
          (beatValue != 2 && beatValue != 4 && beatValue != 8))
        Fail(line, "meter is N/D with D 2, 4 or 8");
    } else if (word == "track") {
      Track t;
      if (!(words >> t.name)) Fail(line, "track without a name");
      std::string key;
      while (words >> key) {
        int value = -1;
        if (!(words >> value)) Fail(line, "no value for " + key);
        // Keys may come in any order and omitted ones keep their defaults. Velocity 0 is refused
        // because MIDI reads a note-on with velocity 0 as a note-off.
        if (key == "program" && value >= 0 && value < 128)
          t.program = value;
        else if (key == "channel" && value >= 0 && value < 16)
          t.channel = value;
        else if (key == "velocity" && value > 0 && value < 128)
          t.velocity = value;
        else
          Fail(line, "bad " + key);
      }
      t.events.push_back({0, 0, Meta(0x03, t.name)});
      t.events.push_back(
          {0, 1, std::string(1, static_cast<char>(0xC0 | t.channel)) + static_cast<char>(t.program)});
      tracks.push_back(std::move(t));
      inBar = false;
    } else if (word[0] == '|') {
      if (tracks.empty()) Fail(line, "notes before the first track");
      Track& t = tracks.back();
      // In ticks: 6/8 gives 6 * 4 * 480 / 8 = 1440.
      const uint32_t bar =
          static_cast<uint32_t>(beats) * 4 * kTicksPerQuarter / static_cast<uint32_t>(beatValue);
      // Goes back so that the leading bar line passes through the loop too; seekg also clears the
      // end-of-file state left by a line holding only "|".
      words.seekg(0);
      while (words >> word) {
        if (word == "|") {
          // A line may start with the bar line that ended the one before.
          if (inBar && t.tick != barStart && t.tick - barStart != bar)
            Fail(line, "a bar does not add up to the meter");
          barStart = t.tick;
          inBar = true;
          continue;
        }
        const size_t colon = word.find(':');
        if (colon == std::string::npos) Fail(line, "a note is PITCH:LENGTH, not " + word);
        const uint32_t len = Length(word.substr(colon + 1), line);
        const std::string pitches = word.substr(0, colon);
        if (pitches != "r") {
          std::istringstream chord(pitches);
          std::string p;
          while (std::getline(chord, p, '+')) {
            const char key = static_cast<char>(Pitch(p, line));
            // Notes sound slightly shorter than written, so repeated notes are heard apart.
            const uint32_t sounding = len - len / 16;
            t.events.push_back(
                {t.tick, 2,
                 std::string(1, static_cast<char>(0x90 | t.channel)) + key + static_cast<char>(t.velocity)});
            // A quarter begun at tick 480 sounds for 480 - 30 = 450 ticks and ends at 930, before
            // a repeat of it starts at 960.
            t.events.push_back(
                {t.tick + sounding, 0, std::string(1, static_cast<char>(0x80 | t.channel)) + key + '\x40'});
          }
        }
        // Moves on once for the whole chord, whose notes share one start; a rest does nothing but
        // this.
        t.tick += len;
      }
    } else {
      Fail(line, "unknown statement " + word);
    }
  }
  if (tracks.empty()) throw std::runtime_error("score without a track");

  std::vector<Event> head;
  if (!title.empty()) head.push_back({0, 0, Meta(0x03, title)});
  const uint32_t usPerQuarter = 60000000u / static_cast<uint32_t>(tempo);
  head.push_back({0, 0, Meta(0x51, Be(usPerQuarter, 3))});
  // The time signature event stores the denominator as a power of two, so 8 is written as 3.
  const char denominatorPower = beatValue == 2 ? 1 : beatValue == 4 ? 2 : 3;
  head.push_back({0, 0, Meta(0x58, std::string{static_cast<char>(beats), denominatorPower, 24, 8})});

  std::string midi = "MThd" + Be(6, 4) + Be(1, 2) + Be(static_cast<uint32_t>(tracks.size() + 1), 2) +
                     Be(kTicksPerQuarter, 2) + TrackChunk(head);
  for (Track& t : tracks) {
    // The voice falls silent where its score ends, so that the written rests, not the instruments' ringing,
    // decide the pause before the tune starts again.
    t.events.push_back({t.tick, 3, std::string(1, static_cast<char>(0xB0 | t.channel)) + '\x78' + '\x00'});
    midi += TrackChunk(std::move(t.events));
  }
  return midi;
}

}  // namespace skinart
