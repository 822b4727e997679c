// WAV files for tests: real audio that libmpv decodes, made in memory.
#pragma once

#include <string>

namespace sorvane::support {

constexpr int kWavSampleRate = 44100;

// A mono 16-bit PCM WAV of `seconds` of a 440 Hz tone at 44.1 kHz; a non-empty title and
// artist go into a LIST/INFO chunk (INAM, IART), as tags that the player reads.
std::string makeWav(double seconds, const std::string &title = {}, const std::string &artist = {});

} // namespace sorvane::support
