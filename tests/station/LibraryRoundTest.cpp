// The program's own client and reply readers against a station serving a music library:
// the Chinese texts of a GBK-tagged file, its lyric lines and its links arrive as the
// player reads them.

#include <gtest/gtest.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>
#include <unistd.h>

#include "MusicFiles.h"
#include "lyrics/LyricLookup.h"
#include "service/Extract.h"
#include "service/Replies.h"
#include "service/Song.h"
#include "service/Urls.h"
#include "station/Station.h"
#include "station/library/Library.h"
#include "text/Encoding.h"
#include "web/CurlGlobal.h"
#include "web/Download.h"
#include "web/HttpRequest.h"

using namespace sorvane;
using text::utf8ToGb;
namespace fs = std::filesystem;

namespace {

// Kept at namespace scope for the whole run, ahead of every request and download made below.
const web::CurlGlobal curlGlobal;

void addLatin1Frame(TagLib::ID3v2::Tag &tag, const char *id, const std::string &bytes)
{
    // The bytes go into a frame marked Latin-1 as they are, so the GBK title and artist end up in
    // the tag unchanged. The tag takes ownership of the frame once it is added.
    auto *frame = new TagLib::ID3v2::TextIdentificationFrame(id, TagLib::String::Latin1);
    frame->setText(TagLib::String(
        TagLib::ByteVector(bytes.data(), static_cast<unsigned>(bytes.size())), TagLib::String::Latin1));
    tag.addFrame(frame);
}

TEST(LibraryRound, GbkSongFromPlaylistToSimilarSongs)
{
    char pattern[] = "/tmp/sorvane-library-round-XXXXXX";
    // mkdtemp replaces the XXXXXX with a unique name and creates the folder, so runs do not
    // collide.
    ASSERT_TRUE(mkdtemp(pattern));
    const fs::path base = pattern, root = base / "music";
    fs::create_directories(root / "民歌");
    const fs::path wav = base / "tone.wav", mp3 = root / "民歌" / "molihua.mp3";
    music_files::writeWav(wav, 4.0);
    ASSERT_TRUE(music_files::encodeMp3(wav, mp3));
    {
        // The file sits in its own block so it is closed, with the new tag written, before the
        // station reads the folder.
        TagLib::MPEG::File file(mp3.c_str());
        // ID3v2Tag(true) creates the tag if the file has none; the second call then finds it.
        addLatin1Frame(*file.ID3v2Tag(true), "TIT2", "\xDC\xD4\xC0\xF2\xBB\xA8"); // 茉莉花
        addLatin1Frame(*file.ID3v2Tag(), "TPE1", "\xBD\xAD\xCB\xD5\xC3\xF1\xB8\xE8"); // 江苏民歌
        // Only an ID3v2.3 tag is saved, and any other tags are stripped, so the Latin-1 frames are
        // what the library reads.
        ASSERT_TRUE(file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers, TagLib::ID3v2::v3));
    }
    // GBK, with 乚 (whose second byte is "]") and 乕 (whose second byte is "[").
    music_files::writeFile(root / "民歌" / "molihua.lrc",
        "[offset:+500]\n[00:01.50][00:03.50]\x81\x5D\xD7\xD6\n[00:02.50]\x81\x5B\xD7\xD6\n");
    ASSERT_TRUE(music_files::writeJpeg(root / "民歌" / "cover.jpg"));

    // The library is the station's only source, so every channel below can only offer this one
    // song.
    auto library = std::make_shared<station::library::Library>(root);
    station::Station station(library);
    ASSERT_TRUE(station.start());
    web::HttpRequest http;
    // Each call blocks until the reply arrives and returns its body as text.
    auto request = [&](const std::string &url) {
        http.open(url);
        http.send();
        return http.responseText();
    };
    const std::string serviceBase = station.baseUrl();

    const service::Song song = service::parseSong(request(service::playlistUrl(serviceBase, "1")));
    EXPECT_EQ(song.title, utf8ToGb("茉莉花"));
    EXPECT_EQ(song.artist, utf8ToGb("江苏民歌"));
    EXPECT_TRUE(service::hasAlbumPage(song.album)) << song.album;
    // Both the audio link and the picture link serve the files' bytes unchanged.
    EXPECT_EQ(web::download(song.url), music_files::readFile(mp3));
    EXPECT_EQ(web::download(song.picture), music_files::readFile(root / "民歌" / "cover.jpg"));
    EXPECT_EQ(
        service::parseChannelName(request(service::channelInfoUrl(serviceBase, "1"))), utf8ToGb("华语"));

    // The lyric line of each second, as the playback tick asks for it.
    const lyrics::LyricLookup lyric(request(service::lyricUrl(serviceBase, song.sid, song.ssid)));
    const struct
    {
        const char *position;
        std::optional<std::string> line;
    } ticks[] = {
        { "00:00", std::nullopt },
        { "00:01", "乚字" },
        { "00:02", "乕字" },
        { "00:03", "乚字" },
        { "00:04", std::nullopt },
    };
    for (const auto &t : ticks)
        EXPECT_EQ(lyric.tick(t.position), t.line ? std::optional(utf8ToGb(*t.line)) : std::nullopt)
            << t.position;

    // Similar songs: the album page names the artist's channel, whose name is the artist's.
    const auto albumUrl = service::albumPageUrl(station.musicBaseUrl(), song.album);
    ASSERT_TRUE(albumUrl);
    const auto page = web::download(*albumUrl);
    ASSERT_TRUE(page);
    // The album page arrives as UTF-8 and is converted to GB before parsing, as the player reads
    // it.
    const auto channel = service::parseSimilarChannelId(text::toGb(*page, "utf-8"));
    EXPECT_EQ(service::parseChannelName(request(service::channelInfoUrl(serviceBase, channel))),
        utf8ToGb("江苏民歌"));
    // The artist's channel, asked for a playlist, gives back the same song by its sid.
    EXPECT_EQ(service::parseSong(request(service::playlistUrl(serviceBase, channel))).sid, song.sid);

    station.stop();
    // Removes the generated folder, since mkdtemp leaves cleanup to the caller.
    fs::remove_all(base);
}

} // namespace
