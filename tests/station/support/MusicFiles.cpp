/*
 * Builds test audio and picture files on disk. A sine tone is rendered into an in-memory WAV
 * through the little-endian helpers and saved with writeFile. The encoder wrappers then turn such
 * a WAV into MP3, FLAC or Ogg by running command-line tools through run. Every path spliced into a
 * command goes through quote, and each tool is told to stay quiet, so only its exit status
 * matters.
 */
#include "MusicFiles.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace sorvane::music_files {

namespace {

// Little-endian, low byte first: 0x1234 appends 0x34 then 0x12.
void put16(std::string &out, uint16_t v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

void put32(std::string &out, uint32_t v)
{
    put16(out, static_cast<uint16_t>(v & 0xFFFF));
    put16(out, static_cast<uint16_t>(v >> 16));
}

} // namespace

void writeWav(const std::filesystem::path &file, double seconds, double hz)
{
    constexpr uint32_t rate = 44100;
    // Truncates toward zero. 0.5 s gives 22050 samples and 44100 data bytes, so the RIFF size
    // below is 44136, which is 36 header bytes plus the data.
    const auto samples = static_cast<uint32_t>(seconds * rate);
    std::string out = "RIFF";
    put32(out, 36 + samples * 2);
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, 1); // PCM
    put16(out, 1); // mono
    put32(out, rate);
    // Byte rate 88200, then block align 2 and 16 bits per sample, all following from one 2-byte
    // mono frame.
    put32(out, rate * 2);
    put16(out, 2);
    put16(out, 16);
    out += "data";
    put32(out, samples * 2);
    // The sine peaks at ±8000, inside the int16 range; casting through int16_t keeps the
    // two's-complement bits of negative samples.
    for (uint32_t i = 0; i < samples; ++i)
        put16(out, static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(2 * M_PI * hz * i / rate))));
    writeFile(file, out);
}

// Wraps the path in single quotes for a POSIX shell; each embedded quote becomes '\'' so a'b turns
// into 'a'\''b'.
std::string quote(const std::filesystem::path &path)
{
    std::string out = "'";
    for (char c : path.native()) {
        if (c == '\'')
            out += "'\\''";
        else
            out.push_back(c);
    }
    return out + "'";
}

bool run(const std::string &command)
{
    // Standard output and errors are both discarded; a zero exit status of the shell makes
    // std::system return 0.
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

bool encodeMp3(const std::filesystem::path &wav, const std::filesystem::path &mp3)
{
    return run("lame --quiet -b 128 " + quote(wav) + " " + quote(mp3));
}

bool encodeFlac(const std::filesystem::path &wav, const std::filesystem::path &flac)
{
    return run("flac --silent --force -o " + quote(flac) + " " + quote(wav));
}

bool encodeOgg(const std::filesystem::path &wav, const std::filesystem::path &ogg)
{
    return run("oggenc --quiet -o " + quote(ogg) + " " + quote(wav));
}

bool ffmpeg(const std::string &arguments)
{
    return run("ffmpeg -nostdin -loglevel error -y " + arguments);
}

bool writeJpeg(const std::filesystem::path &jpeg, std::string_view colour)
{
    return ffmpeg("-f lavfi -i color=c=" + std::string(colour) + ":s=16x16 -frames:v 1 " + quote(jpeg));
}

std::string pngBytes()
{
    static const unsigned char png[] = { 0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00,
        0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
        0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8,
        0xCF, 0xC0, 0xF0, 0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF, 0x89, 0x99, 0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00,
        0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82 };
    return std::string(reinterpret_cast<const char *>(png), sizeof png);
}

std::string readFile(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    // Reads every byte; a file that cannot be opened gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::filesystem::path &file, std::string_view bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace sorvane::music_files
