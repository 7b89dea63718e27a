// A tune written as a readable score, turned into a standard MIDI file.
//
// The score is text, one statement a line, "#" starting a comment:
//   title TEXT                  the tune's name (a meta event of the first track)
//   tempo N                     quarter notes a minute
//   meter N/D                   beats in a bar and the beat's note value
//   track NAME program P channel C velocity V
//                               starts a voice: General MIDI program P (0-127), channel C (0-15)
//   | NOTE:LEN NOTE:LEN ... |   notes of the current track; "|" marks bar lines, and each bar is checked to
//                               hold exactly one bar of the meter
// NOTE is a pitch such as C4, F#5 or Bb3 (C4 is middle C), several joined by "+" for a chord, or "r" for a
// rest. LEN is w, h, q, e or s (whole to sixteenth), a "." after it adding half its value. Each voice is
// silenced where its notes end, so a closing rest is the pause before the tune repeats.
#pragma once

#include <string>

namespace skinart {

// The MIDI file (format 1: a tempo track, then one track per voice) of a score; raises std::runtime_error
// naming the line of the first fault.
std::string ScoreToMidi(const std::string& score);

}  // namespace skinart
