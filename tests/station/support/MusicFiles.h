#pragma once
// Making music files for tests and benchmarks: tones written as WAV here, encoded by
// the Debian tools (lame, flac, oggenc, ffmpeg); tags are written with TagLib by the
// callers. Nothing of it is checked in.

#include <filesystem>
#include <string>
#include <string_view>

namespace sorvane::music_files {

// A mono 16-bit 44.1 kHz WAV of a sine tone.
void writeWav(const std::filesystem::path &file, double seconds, double hz = 440.0);

// Runs a shell command with its output dropped; true when it exited with 0.
bool run(const std::string &command);
std::string quote(const std::filesystem::path &path);

// Encoders: true on success. The source is a WAV file.
bool encodeMp3(const std::filesystem::path &wav, const std::filesystem::path &mp3);
bool encodeFlac(const std::filesystem::path &wav, const std::filesystem::path &flac);
bool encodeOgg(const std::filesystem::path &wav, const std::filesystem::path &ogg);
// ffmpeg with these arguments (already quoted where needed), quiet, never asking.
bool ffmpeg(const std::string &arguments);
// A small solid-colour JPEG picture.
bool writeJpeg(const std::filesystem::path &jpeg, std::string_view colour = "red");

// A valid 1×1 PNG picture.
std::string pngBytes();

std::string readFile(const std::filesystem::path &file);
void writeFile(const std::filesystem::path &file, std::string_view bytes);

} // namespace sorvane::music_files
