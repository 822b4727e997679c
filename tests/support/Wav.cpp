/*
 * Builds a RIFF WAVE file in memory: a fmt chunk, an optional LIST/INFO chunk with the tags, and a
 * data chunk of sine samples, all nested in one RIFF chunk whose size putChunk computes from the
 * finished body.
 */
#include "support/Wav.h"

#include <cmath>
#include <cstdint>

namespace sorvane::support {

namespace {

// Little-endian, least significant byte first; 44100 with 4 bytes gives AC 44 reversed, 44 AC 00
// 00.
void putLe(std::string &out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void putChunk(std::string &out, const char *id, const std::string &body)
{
    out += id;
    putLe(out, static_cast<std::uint32_t>(body.size()), 4);
    out += body;
    // Chunks are word-aligned: an odd body gets a pad byte that its size field does not count.
    if (body.size() % 2)
        out += '\0';
}

} // namespace

std::string makeWav(double seconds, const std::string &title, const std::string &artist)
{
    std::string fmt;
    putLe(fmt, 1, 2); // PCM
    putLe(fmt, 1, 2); // mono
    putLe(fmt, kWavSampleRate, 4);
    // Byte rate and block align for one channel of 16-bit samples, 2 bytes each.
    putLe(fmt, kWavSampleRate * 2, 4);
    putLe(fmt, 2, 2);
    putLe(fmt, 16, 2);

    std::string info = "INFO";
    if (!title.empty())
        putChunk(info, "INAM", title + '\0');
    if (!artist.empty())
        putChunk(info, "IART", artist + '\0');

    std::string pcm;
    // Truncated toward zero: 1.5 s gives 66150 samples.
    const int samples = static_cast<int>(seconds * kWavSampleRate);
    for (int i = 0; i < samples; ++i) {
        const double v = 8000 * std::sin(2 * M_PI * 440.0 * i / kWavSampleRate);
        // The round trip through int16_t keeps the two's-complement bits of negative samples.
        putLe(pcm, static_cast<std::uint16_t>(static_cast<std::int16_t>(v)), 2);
    }

    std::string body = "WAVE";
    putChunk(body, "fmt ", fmt);
    // Larger than the bare "INFO" only when at least one tag was added.
    if (info.size() > 4)
        putChunk(body, "LIST", info);
    putChunk(body, "data", pcm);
    std::string wav;
    putChunk(wav, "RIFF", body);
    return wav;
}

} // namespace sorvane::support
