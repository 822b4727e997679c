#pragma once
// What the library reads from one music file through TagLib.
//
// Formats by extension (any case): mp3 (ID3v1, ID3v2.3/2.4), flac, ogg (Vorbis), opus,
// m4a/mp4 (AAC), wav. Texts come back as UTF-8; Latin-1 texts of ID3 tags follow the
// rule of TagText.h once installTagLibLatin1Rule() has run.
//
// Threads: the readers may run on several threads at once (each opens its own file).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sorvane::station::library {

struct FileTags
{
    std::string title, artist, album, genre;
    int year = 0;
    int lengthSeconds = 0;
    int kbps = 0;
    std::string coverExt; // "jpg" or "png" when the file holds a picture, else empty
    bool hasLyrics = false; // unsynchronised or synchronised lyrics in the tags
};

// Whether a file name's extension names a format the library reads.
bool isAudioExtension(std::string_view lowerExt);

// The file's tags, or nothing with the reason when it is not a readable audio file
// (unreadable, another format, corrupt).
std::optional<FileTags> readFileTags(const std::filesystem::path &file, std::string &reason);

struct Picture
{
    std::string bytes;
    std::string ext; // "jpg" or "png"
};
// The embedded picture (the front cover when several): ID3v2 APIC, FLAC picture,
// Vorbis METADATA_BLOCK_PICTURE, MP4 covr.
std::optional<Picture> readEmbeddedCover(const std::filesystem::path &file);

// Embedded lyrics as text (LRC when they are synchronised): ID3v2 SYLT (times in
// milliseconds) before USLT, Vorbis LYRICS/UNSYNCEDLYRICS, MP4 ©lyr.
std::optional<std::string> readEmbeddedLyrics(const std::filesystem::path &file);

} // namespace sorvane::station::library
