/*
 * Reads tags, embedded covers and embedded lyrics from audio files through TagLib. open chooses
 * the TagLib file type from the lowercased extension. id3v2Of, xiphOf and mp4Of find the tag kind
 * a file holds by downcasting, and return null otherwise. coverOf, lyricsOf and holdsLyrics search
 * those tag kinds in a fixed order. readFileTags combines the generic tag with audio properties, a
 * WAV INFO tag, the cover's extension and a lyric presence check, while readEmbeddedCover and
 * readEmbeddedLyrics open the file without audio properties.
 */
#include "station/library/TagReader.h"

#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/synchronizedlyricsframe.h>
#include <taglib/unsynchronizedlyricsframe.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include <algorithm>
#include <memory>

#include "station/library/LyricText.h"
#include "station/library/TagText.h"

namespace sorvane::station::library {

namespace fs = std::filesystem;

namespace {

enum class Format { None, Mpeg, Flac, Vorbis, Opus, Mp4, Wav };

std::string lowerExtension(const fs::path &file)
{
    // extension() includes the dot, which is dropped here: "Song.MP3" gives "mp3", and a name
    // without an extension gives an empty string, which formatOf maps to None.
    std::string ext = file.extension().string();
    if (!ext.empty())
        ext.erase(0, 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}

Format formatOf(std::string_view ext)
{
    if (ext == "mp3")
        return Format::Mpeg;
    if (ext == "flac")
        return Format::Flac;
    if (ext == "ogg" || ext == "oga")
        return Format::Vorbis;
    if (ext == "opus")
        return Format::Opus;
    if (ext == "m4a" || ext == "mp4")
        return Format::Mp4;
    if (ext == "wav")
        return Format::Wav;
    return Format::None;
}

std::unique_ptr<TagLib::File> open(const fs::path &file, bool properties)
{
    // Fast asks TagLib to read as little of the file as it can for audio properties, and a false
    // properties argument skips reading them at all.
    const auto style = TagLib::AudioProperties::Fast;
    const char *name = file.c_str();
    switch (formatOf(lowerExtension(file))) {
    case Format::Mpeg:
        return std::make_unique<TagLib::MPEG::File>(name, properties, style);
    case Format::Flac:
        return std::make_unique<TagLib::FLAC::File>(name, properties, style);
    case Format::Vorbis:
        return std::make_unique<TagLib::Ogg::Vorbis::File>(name, properties, style);
    case Format::Opus:
        return std::make_unique<TagLib::Ogg::Opus::File>(name, properties, style);
    case Format::Mp4:
        return std::make_unique<TagLib::MP4::File>(name, properties, style);
    case Format::Wav:
        return std::make_unique<TagLib::RIFF::WAV::File>(name, properties, style);
    case Format::None:
        break;
    }
    // An unknown extension gives null, which readFileTags reports as not a music file.
    return nullptr;
}

std::string utf8(const TagLib::String &s)
{
    // to8Bit(true) yields UTF-8. NUL, CR and LF then become spaces and the outer spaces are
    // trimmed, so "Title\n" gives "Title" and an all-space string gives an empty one.
    std::string out = s.to8Bit(true);
    // Tags sometimes carry line breaks or NULs where one line is meant.
    std::replace_if(
        out.begin(), out.end(), [](char c) { return c == '\0' || c == '\r' || c == '\n'; }, ' ');
    const auto b = out.find_first_not_of(' ');
    const auto e = out.find_last_not_of(' ');
    return b == std::string::npos ? std::string() : out.substr(b, e - b + 1);
}

std::string pictureExt(const TagLib::String &mime, const TagLib::ByteVector &data)
{
    // The PNG signature or a MIME type containing "png" gives png; everything else is reported as
    // jpg.
    if (data.startsWith("\x89PNG") || mime.find("png") != -1)
        return "png";
    return "jpg";
}

// The ID3v2 tag of an MP3 or WAV file, or null.
TagLib::ID3v2::Tag *id3v2Of(TagLib::File *file)
{
    if (auto *mpeg = dynamic_cast<TagLib::MPEG::File *>(file))
        return mpeg->hasID3v2Tag() ? mpeg->ID3v2Tag() : nullptr;
    if (auto *wav = dynamic_cast<TagLib::RIFF::WAV::File *>(file))
        return wav->hasID3v2Tag() ? wav->ID3v2Tag() : nullptr;
    return nullptr;
}

TagLib::Ogg::XiphComment *xiphOf(TagLib::File *file)
{
    if (auto *flac = dynamic_cast<TagLib::FLAC::File *>(file))
        return flac->hasXiphComment() ? flac->xiphComment() : nullptr;
    // Vorbis and Opus files return their comment unconditionally, while a FLAC file must pass
    // hasXiphComment first.
    if (auto *vorbis = dynamic_cast<TagLib::Ogg::Vorbis::File *>(file))
        return vorbis->tag();
    if (auto *opus = dynamic_cast<TagLib::Ogg::Opus::File *>(file))
        return opus->tag();
    return nullptr;
}

TagLib::MP4::Tag *mp4Of(TagLib::File *file)
{
    auto *mp4 = dynamic_cast<TagLib::MP4::File *>(file);
    return mp4 && mp4->hasMP4Tag() ? mp4->tag() : nullptr;
}

const char *const kLyricFields[] = { "LYRICS", "UNSYNCEDLYRICS" };
const char *const kMp4Lyrics = "\251lyr";

std::optional<Picture> coverOf(TagLib::File *file)
{
    if (auto *id3 = id3v2Of(file)) {
        const auto &frames = id3->frameListMap()["APIC"];
        const TagLib::ID3v2::AttachedPictureFrame *chosen = nullptr;
        for (auto *frame : frames) {
            auto *picture = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame *>(frame);
            // The first non-empty picture is taken and any later front cover replaces it, so
            // frames [back, front A, front B] yield front B.
            if (picture && !picture->picture().isEmpty()
                && (!chosen || picture->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover))
                chosen = picture;
        }
        if (chosen)
            return Picture { std::string(chosen->picture().data(), chosen->picture().size()),
                pictureExt(chosen->mimeType(), chosen->picture()) };
    }
    TagLib::List<TagLib::FLAC::Picture *> pictures;
    if (auto *flac = dynamic_cast<TagLib::FLAC::File *>(file))
        pictures = flac->pictureList();
    // Xiph pictures are looked at only when a FLAC file has no picture blocks, or for Vorbis and
    // Opus files, whose list starts empty.
    if (pictures.isEmpty())
        if (auto *xiph = xiphOf(file))
            pictures = xiph->pictureList();
    const TagLib::FLAC::Picture *chosen = nullptr;
    for (auto *picture : pictures)
        if (!picture->data().isEmpty() && (!chosen || picture->type() == TagLib::FLAC::Picture::FrontCover))
            chosen = picture;
    if (chosen)
        return Picture { std::string(chosen->data().data(), chosen->data().size()),
            pictureExt(chosen->mimeType(), chosen->data()) };
    // MP4 cover art carries no picture type, so the first non-empty one is taken; its declared
    // format decides PNG, and otherwise the bytes are sniffed.
    if (auto *mp4 = mp4Of(file); mp4 && mp4->contains("covr")) {
        for (const auto &art : mp4->item("covr").toCoverArtList()) {
            if (art.data().isEmpty())
                continue;
            const bool png = art.format() == TagLib::MP4::CoverArt::PNG;
            return Picture { std::string(art.data().data(), art.data().size()),
                png ? std::string("png") : pictureExt("", art.data()) };
        }
    }
    return std::nullopt;
}

std::optional<std::string> lyricsOf(TagLib::File *file)
{
    if (auto *id3 = id3v2Of(file)) {
        // Only SYLT frames with absolute millisecond stamps and some text are used; the first such
        // frame wins and becomes LRC through timedLinesToLrc.
        for (auto *frame : id3->frameListMap()["SYLT"]) {
            auto *sylt = dynamic_cast<TagLib::ID3v2::SynchronizedLyricsFrame *>(frame);
            if (!sylt
                || sylt->timestampFormat() != TagLib::ID3v2::SynchronizedLyricsFrame::AbsoluteMilliseconds
                || sylt->synchedText().isEmpty())
                continue;
            std::vector<std::pair<uint32_t, std::string>> lines;
            for (const auto &line : sylt->synchedText())
                lines.emplace_back(line.time, utf8(line.text));
            return timedLinesToLrc(lines);
        }
        for (auto *frame : id3->frameListMap()["USLT"]) {
            auto *uslt = dynamic_cast<TagLib::ID3v2::UnsynchronizedLyricsFrame *>(frame);
            if (!uslt || uslt->text().isEmpty())
                continue;
            const TagLib::String &text = uslt->text();
            // Latin-1 lyrics pass the installed handler in this TagLib; should they come
            // as raw bytes (every character below 256), the rule is applied here.
            const bool raw = std::all_of(text.begin(), text.end(), [](wchar_t c) { return c < 256; });
            // For a Latin-1 frame whose characters all fit in one byte, the bytes are rebuilt and
            // passed to latin1OrGb18030, which keeps ASCII as it is, prefers GB18030 text that
            // holds CJK characters, and falls back to Latin-1.
            if (uslt->textEncoding() == TagLib::String::Latin1 && raw) {
                const TagLib::ByteVector bytes = text.data(TagLib::String::Latin1);
                return latin1OrGb18030({ bytes.data(), bytes.size() });
            }
            // Any other encoding is taken as TagLib decoded it.
            return text.to8Bit(true);
        }
    }
    if (auto *xiph = xiphOf(file)) {
        const auto &fields = xiph->fieldListMap();
        // LYRICS is tried before UNSYNCEDLYRICS, and only the first value of each field is used.
        for (const char *key : kLyricFields)
            if (fields.contains(key) && !fields[key].isEmpty() && !fields[key].front().isEmpty())
                return fields[key].front().to8Bit(true);
    }
    if (auto *mp4 = mp4Of(file); mp4 && mp4->contains(kMp4Lyrics)) {
        const auto list = mp4->item(kMp4Lyrics).toStringList();
        if (!list.isEmpty() && !list.front().isEmpty())
            return list.front().to8Bit(true);
    }
    return std::nullopt;
}

bool holdsLyrics(TagLib::File *file)
{
    if (auto *id3 = id3v2Of(file)) {
        const auto &frames = id3->frameListMap();
        // Only the presence of a frame or field is checked, not its content, so hasLyrics can be
        // true where readEmbeddedLyrics returns nothing, such as with an empty USLT frame or a
        // SYLT frame in another timestamp format.
        if (frames.contains("SYLT") || frames.contains("USLT"))
            return true;
    }
    if (auto *xiph = xiphOf(file))
        for (const char *key : kLyricFields)
            if (xiph->contains(key))
                return true;
    if (auto *mp4 = mp4Of(file))
        return mp4->contains(kMp4Lyrics);
    return false;
}

} // namespace

bool isAudioExtension(std::string_view lowerExt)
{
    return formatOf(lowerExt) != Format::None;
}

std::optional<FileTags> readFileTags(const fs::path &path, std::string &reason)
{
    // Audio properties are needed here for the validity check, the length and the bitrate.
    auto file = open(path, true);
    if (!file) {
        reason = "not a music file";
        return std::nullopt;
    }
    if (!file->isOpen()) {
        reason = "cannot be read";
        return std::nullopt;
    }
    const TagLib::AudioProperties *properties = file->audioProperties();
    // A file that opens but has no properties, no sample rate or no channels counts as corrupt.
    if (!file->isValid() || !properties || properties->sampleRate() <= 0 || properties->channels() <= 0) {
        reason = "not audio or corrupt";
        return std::nullopt;
    }
    FileTags tags;
    // Missing fields come back from TagLib as empty strings, and a year of 0 means none.
    if (const TagLib::Tag *tag = file->tag()) {
        tags.title = utf8(tag->title());
        tags.artist = utf8(tag->artist());
        tags.album = utf8(tag->album());
        tags.genre = utf8(tag->genre());
        tags.year = static_cast<int>(tag->year());
    }
    // A WAV file's tag() is its ID3v2 tag only; its RIFF INFO tag fills what that lacks.
    if (auto *wav = dynamic_cast<TagLib::RIFF::WAV::File *>(file.get()); wav && wav->hasInfoTag()) {
        const TagLib::RIFF::Info::Tag *info = wav->InfoTag();
        // INFO values fill only the fields the ID3v2 tag left empty, so ID3v2 wins wherever both
        // have a value.
        for (auto [field, value] :
            { std::pair { &tags.title, info->title() }, { &tags.artist, info->artist() },
                { &tags.album, info->album() }, { &tags.genre, info->genre() } })
            if (field->empty())
                *field = utf8(value);
        if (tags.year == 0)
            tags.year = static_cast<int>(info->year());
    }
    tags.lengthSeconds = properties->lengthInSeconds();
    tags.kbps = properties->bitrate();
    // The whole picture is extracted here only to learn its extension.
    if (auto cover = coverOf(file.get()))
        tags.coverExt = cover->ext;
    tags.hasLyrics = holdsLyrics(file.get());
    return tags;
}

std::optional<Picture> readEmbeddedCover(const fs::path &path)
{
    auto file = open(path, false);
    // Without audio properties, a file is accepted once TagLib reports it valid; no sample rate or
    // channel check is made here.
    if (!file || !file->isValid())
        return std::nullopt;
    return coverOf(file.get());
}

std::optional<std::string> readEmbeddedLyrics(const fs::path &path)
{
    auto file = open(path, false);
    if (!file || !file->isValid())
        return std::nullopt;
    return lyricsOf(file.get());
}

} // namespace sorvane::station::library
