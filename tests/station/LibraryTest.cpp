// The station serving a music library generated at test time, read through every reply
// as the player reads them.
#include <gtest/gtest.h>
#include <httplib.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/unsynchronizedlyricsframe.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <set>

#include "MusicFiles.h"
#include "ReplyText.h"
#include "station/Replies.h"
#include "station/Station.h"
#include "station/library/Library.h"

using namespace sorvane::station;
using namespace sorvane::station::reply_text;
using namespace sorvane::music_files;
namespace fs = std::filesystem;

namespace {

// GBK bytes of the texts the Chinese MP3 carries.
const std::string kGbkTitle = "\xDC\xD4\xC0\xF2\xBB\xA8"; // 茉莉花
const std::string kGbkArtist = "\xBD\xAD\xCB\xD5\xC3\xF1\xB8\xE8"; // 江苏民歌
const std::string kGbkGenre = "\xC1\xF7\xD0\xD0"; // 流行
const std::string kGbkName = "\xB8\xE8"; // 歌: the file is named in GBK bytes too

// A GBK lyric file: a header, an offset, a line with two tags, lines out of order, and
// 乚 whose second byte is "]".
const std::string kGbkLrc = "[ti:" + kGbkTitle
    + "]\r\n[offset:+500]\r\n"
      "[00:02.00][00:04.00]\xBA\xC3\xD2\xBB\xB6\xE4\xDC\xD4\xC0\xF2\xBB\xA8\r\n" // 好一朵茉莉花
      "[00:01.00]\x81\x5D\xD7\xD6\r\n" // 乚字
      "[00:03.00]\xC2\xFA\xD4\xB0\xBB\xA8\xB2\xDD\r\n"; // 满园花草
const std::string kGbkLrcNormalised
    = R"([00:00.50]乚字\r\n[00:01.50]好一朵茉莉花\r\n[00:02.50]满园花草\r\n[00:03.50]好一朵茉莉花\r\n)";

const std::string kFlacTitle = "𠮷野家"; // 𠮷 is four bytes in GB18030
constexpr size_t kSongs = 7;

TagLib::String latin1Bytes(const std::string &bytes)
{
    return TagLib::String(
        TagLib::ByteVector(bytes.data(), static_cast<unsigned>(bytes.size())), TagLib::String::Latin1);
}

TagLib::String utf8(const std::string &text)
{
    return TagLib::String(text, TagLib::String::UTF8);
}

void addLatin1Frame(TagLib::ID3v2::Tag &tag, const char *id, const std::string &bytes)
{
    auto *frame = new TagLib::ID3v2::TextIdentificationFrame(id, TagLib::String::Latin1);
    frame->setText(latin1Bytes(bytes));
    tag.addFrame(frame);
}

// The test library, made once for all tests of the file:
//   gbk/歌.mp3 (GBK bytes)    ID3v2.3, GBK bytes in Latin-1 frames, a Latin-1 album, APIC
//                             PNG; 歌.lrc in GBK
//   gbk/v1.mp3                ID3v1 with GBK title and artist; GBK lyrics in an ID3v2 USLT
//   flac/Four.flac            UTF-8 comments, a four-byte GB18030 character, a picture;
//                             Four.LRC in UTF-8 with BOM
//   plain/Ogg Artist - Ogg Title.ogg   no tags; folder.jpg beside it
//   plain/Caf\xE9.wav         no tags, a file name that is not UTF-8
//   plain/noise.mp3           random bytes
//   plain/outside.mp3         a link to a real MP3 outside the library
//   other/song.m4a            AAC with MP4 tags and a covr picture
//   other/song.opus           Opus with Vorbis comments in kana
//   loop                      a link to the library itself
class MusicLibrary : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        char pattern[] = "/tmp/sorvane-library-XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern));
        base_ = pattern;
        root_ = base_ / "music";
        for (const char *dir : { "gbk", "flac", "plain", "other" })
            fs::create_directories(root_ / dir);
        fs::create_directories(base_ / "outside");
        const fs::path wav = base_ / "tone.wav";
        writeWav(wav, 6.0);

        // The Chinese MP3.
        const fs::path mp3 = root_ / "gbk" / (kGbkName + ".mp3");
        ASSERT_TRUE(encodeMp3(wav, mp3));
        {
            TagLib::MPEG::File file(mp3.c_str());
            auto *tag = file.ID3v2Tag(true);
            addLatin1Frame(*tag, "TIT2", kGbkTitle);
            addLatin1Frame(*tag, "TPE1", kGbkArtist);
            addLatin1Frame(*tag, "TALB", "Caf\xE9"); // Latin-1 in the same file
            addLatin1Frame(*tag, "TCON", kGbkGenre);
            addLatin1Frame(*tag, "TYER", "1985");
            auto *picture = new TagLib::ID3v2::AttachedPictureFrame;
            picture->setMimeType("image/png");
            picture->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
            const std::string png = pngBytes();
            picture->setPicture(TagLib::ByteVector(png.data(), static_cast<unsigned>(png.size())));
            tag->addFrame(picture);
            ASSERT_TRUE(file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers, TagLib::ID3v2::v3));
        }
        writeFile(root_ / "gbk" / (kGbkName + ".lrc"), kGbkLrc);

        const fs::path v1 = root_ / "gbk" / "v1.mp3";
        ASSERT_TRUE(encodeMp3(wav, v1));
        {
            TagLib::MPEG::File file(v1.c_str());
            auto *tag = file.ID3v1Tag(true);
            tag->setTitle(latin1Bytes("\xD4\xB6\xB7\xBD")); // 远方
            tag->setArtist(latin1Bytes(kGbkArtist));
            ASSERT_TRUE(file.save(TagLib::MPEG::File::ID3v1, TagLib::File::StripOthers));
        }
        {
            // Beside the ID3v1 tag, an ID3v2 tag with nothing but GBK lyrics in a Latin-1 USLT.
            TagLib::MPEG::File file(v1.c_str());
            auto *lyrics = new TagLib::ID3v2::UnsynchronizedLyricsFrame(TagLib::String::Latin1);
            lyrics->setText(latin1Bytes("[ar:x]\n[00:01.00]\xD4\xB6\xB7\xBD\n"));
            file.ID3v2Tag(true)->addFrame(lyrics);
            ASSERT_TRUE(file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone, TagLib::ID3v2::v3));
        }

        // The FLAC with UTF-8 comments.
        const fs::path flac = root_ / "flac" / "Four.flac";
        ASSERT_TRUE(encodeFlac(wav, flac));
        {
            TagLib::FLAC::File file(flac.c_str());
            auto *comment = file.xiphComment(true);
            comment->setTitle(utf8(kFlacTitle));
            comment->setArtist(utf8("Björk"));
            comment->setAlbum(utf8("Début"));
            comment->setGenre(utf8("Jazz"));
            comment->setYear(1993);
            auto *picture = new TagLib::FLAC::Picture;
            picture->setType(TagLib::FLAC::Picture::FrontCover);
            picture->setMimeType("image/png");
            const std::string png = pngBytes() + "flac";
            picture->setData(TagLib::ByteVector(png.data(), static_cast<unsigned>(png.size())));
            file.addPicture(picture);
            ASSERT_TRUE(file.save());
        }
        writeFile(root_ / "flac" / "Four.LRC", "\xEF\xBB\xBF[ar:Björk]\n[00:00.00]Début\n[00:02.00]𠮷\n");

        ASSERT_TRUE(encodeOgg(wav, root_ / "plain" / "Ogg Artist - Ogg Title.ogg"));
        ASSERT_TRUE(writeJpeg(root_ / "plain" / "folder.jpg"));
        fs::copy_file(wav, root_ / "plain" / "Caf\xE9.wav");
        std::string noise(20000, '\0');
        for (size_t i = 0; i < noise.size(); ++i)
            noise[i] = static_cast<char>((i * 2654435761u) >> 13);
        writeFile(root_ / "plain" / "noise.mp3", noise);
        ASSERT_TRUE(encodeMp3(wav, base_ / "outside" / "real.mp3"));
        fs::create_symlink(base_ / "outside" / "real.mp3", root_ / "plain" / "outside.mp3");
        fs::create_symlink(root_, root_ / "loop");

        writeFile(base_ / "cover.png", pngBytes());
        ASSERT_TRUE(ffmpeg("-i " + quote(wav) + " -i " + quote(base_ / "cover.png")
            + " -map 0:a -map 1:v -c:a aac -b:a 96k -c:v copy -disposition:v attached_pic"
              " -metadata title='M4A Song' -metadata artist='Mp4 Artist' -metadata genre='Bossa Nova' "
            + quote(root_ / "other" / "song.m4a")));
        ASSERT_TRUE(ffmpeg("-i " + quote(wav)
            + " -c:a libopus -metadata title='Opus Song' -metadata artist='オーパス' "
            + quote(root_ / "other" / "song.opus")));
    }

    static void TearDownTestSuite()
    {
        std::error_code ec;
        fs::remove_all(base_, ec);
    }

    void SetUp() override
    {
        library::LibraryOptions options;
        options.cacheDir = base_ / "cache";
        options.log = [this](const std::string &line) {
            std::lock_guard lock(logMutex_);
            log_.push_back(line);
        };
        library_ = std::make_shared<library::Library>(root_, std::move(options));
        ASSERT_TRUE(library_->waitUntilScanned(std::chrono::seconds(60)));
        station_ = std::make_unique<Station>(library_);
        ASSERT_TRUE(station_->start());
        client_ = std::make_unique<httplib::Client>("127.0.0.1", station_->port());
        client_->set_read_timeout(20);
    }

    std::string body(const std::string &target)
    {
        auto res = client_->Get(target.c_str());
        return res ? res->body : std::string();
    }
    std::string playlist(const std::string &channel)
    {
        return body("/j/v2/playlist?channel=" + channel
            + "&kbps=128&client=s%3Amainsite%7Cy%3A3.0&app_name=radio_website&version=100&type=n");
    }
    std::string local(const std::string &url)
    {
        const std::string base = station_->baseUrl();
        return url.starts_with(base) ? url.substr(base.size()) : "not local: " + url;
    }

    // The first song of a playlist: title → every value the player reads.
    struct Read
    {
        std::map<std::string, std::string> v;
        std::string operator[](const std::string &key) const { return v.count(key) ? v.at(key) : ""; }
    };
    Read firstSong(const std::string &reply)
    {
        Read r;
        const std::pair<const char *, const char *> keys[] = { { "albumtitle", "url" }, { "title", "sid" },
            { "artist", "is_royal" }, { "url", "file_ext" }, { "picture", "update_time" },
            { "sid", "sha256" }, { "ssid", "title" }, { "kbps", "available_formats" }, { "album", "ssid" } };
        for (const auto &[key, next] : keys)
            r.v[key] = unescape(quotedValue(reply, key, next));
        r.v["folder"] = unescape(between(reply, "\"folder\":\"", "\"}"));
        return r;
    }
    // Every song of the library by title, from one round of the whole library.
    std::map<std::string, Read> everySong()
    {
        std::map<std::string, Read> songs;
        for (size_t i = 0; i < kSongs; ++i) {
            Read r = firstSong(playlist("-10"));
            songs[r["title"]] = r;
        }
        return songs;
    }

    static inline fs::path base_, root_;
    std::shared_ptr<library::Library> library_;
    std::unique_ptr<Station> station_;
    std::unique_ptr<httplib::Client> client_;
    std::mutex logMutex_;
    std::vector<std::string> log_;
};

TEST_F(MusicLibrary, SongsReadFromTagsAndNames)
{
    const auto songs = everySong();
    ASSERT_EQ(songs.size(), kSongs) << "one round of the whole library holds every song once";
    const struct
    {
        std::string title, artist, album;
        int kbps; // 0: not checked
    } expected[] = {
        { "茉莉花", "江苏民歌", "Café", 128 }, // GBK frames and a Latin-1 one in one file
        { "远方", "江苏民歌", "", 128 }, // ID3v1
        { kFlacTitle, "Björk", "Début", 0 },
        { "Ogg Title", "Ogg Artist", "", 0 }, // from the file name
        { "Café", "", "", 706 }, // the name's bytes are Latin-1; 16-bit mono 44.1 kHz
        { "M4A Song", "Mp4 Artist", "", 0 },
        { "Opus Song", "オーパス", "", 0 },
    };
    for (const auto &e : expected) {
        ASSERT_TRUE(songs.count(e.title)) << e.title;
        const Read &r = songs.at(e.title);
        EXPECT_EQ(r["artist"], e.artist) << e.title;
        EXPECT_EQ(r["albumtitle"], e.album) << e.title;
        // TagLib reads MP3 bit rates from the first frames: an estimate.
        if (e.kbps) {
            EXPECT_NEAR(std::stoi(r["kbps"]), e.kbps, 2) << e.title;
        }
        EXPECT_GT(std::stoi(r["kbps"]), 0) << e.title;
        EXPECT_TRUE(r["album"].starts_with("/subject/")) << e.title;
        EXPECT_FALSE(r["sid"].empty());
    }
    // The folder of each song as a file:// URL, its bytes percent-encoded.
    const std::string root = "file://" + fs::canonical(root_).string();
    EXPECT_EQ(songs.at("茉莉花")["folder"], root + "/gbk/");
    EXPECT_EQ(songs.at("Ogg Title")["folder"], root + "/plain/");
    EXPECT_EQ(songs.at("茉莉花")["url"].substr(songs.at("茉莉花")["url"].rfind('.')), ".mp3");
    EXPECT_EQ(songs.at(kFlacTitle)["url"].substr(songs.at(kFlacTitle)["url"].rfind('.')), ".flac");

    // The broken file and the link leading outside never play, and each made one log line.
    std::lock_guard lock(logMutex_);
    int noise = 0, outside = 0;
    for (const auto &line : log_) {
        noise += line.find("noise.mp3") != std::string::npos;
        outside += line.find("outside.mp3") != std::string::npos;
    }
    EXPECT_EQ(noise, 1);
    EXPECT_EQ(outside, 1);
}

TEST_F(MusicLibrary, CoversEmbeddedOrFromTheFolder)
{
    const auto songs = everySong();
    auto cover = [&](const std::string &title) {
        const std::string url = songs.at(title)["picture"];
        return url.empty() ? std::string("none") : body(local(url));
    };
    EXPECT_EQ(cover("茉莉花"), pngBytes());
    EXPECT_EQ(cover(kFlacTitle), pngBytes() + "flac");
    EXPECT_EQ(cover("Ogg Title"), readFile(root_ / "plain" / "folder.jpg"));
    EXPECT_EQ(cover("Café"), readFile(root_ / "plain" / "folder.jpg"));
    EXPECT_EQ(cover("M4A Song"), pngBytes());
    EXPECT_EQ(cover("远方"), "none");
    EXPECT_EQ(cover("Opus Song"), "none");
}

TEST_F(MusicLibrary, LyricsAsThePlayerReadsThem)
{
    const auto songs = everySong();
    auto lyric = [&](const std::string &title) {
        const Read &r = songs.at(title);
        return quotedValue(body("/j/v2/lyric?sid=" + r["sid"] + "&ssid=" + r["ssid"]), "lyric", "name");
    };
    EXPECT_EQ(lyric("茉莉花"), kGbkLrcNormalised);
    EXPECT_EQ(lyric(kFlacTitle), R"([00:00.00]Début\r\n[00:02.00]𠮷\r\n)");
    EXPECT_EQ(lyric("远方"), R"([00:01.00]远方\r\n)"); // embedded
    EXPECT_EQ(lyric("Ogg Title"), std::string(kNoLyricText));
    EXPECT_EQ(body("/j/v2/lyric?sid=" + songs.at("Ogg Title")["sid"] + "&ssid=zzzz"), kNoLyricReply);
}

TEST_F(MusicLibrary, AudioServedWithRangesAndNothingOutside)
{
    const auto songs = everySong();
    const std::string mp3 = readFile(root_ / "gbk" / (kGbkName + ".mp3"));
    const std::string target = local(songs.at("茉莉花")["url"]);
    EXPECT_EQ(body(target), mp3);
    auto res = client_->Get(target.c_str(), { httplib::make_range_header({ { 100, 1123 } }) });
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 206);
    EXPECT_EQ(res->body, mp3.substr(100, 1024));
    EXPECT_EQ(res->get_header_value("Content-Type"), "audio/mpeg");

    // Every address names a song by its id only; paths never reach the file system.
    for (const char *bad : { "/audio/..%2F..%2Foutside%2Freal.mp3", "/audio/../outside/real.mp3",
             "/cover/1.jpg", "/audio/", "/music/subject/1/" }) {
        auto r = client_->Get(bad);
        ASSERT_TRUE(r) << bad;
        EXPECT_EQ(r->status, 404) << bad;
    }
}

TEST_F(MusicLibrary, AlbumPageNamesTheArtistsChannel)
{
    const auto songs = everySong();
    const Read &song = songs.at("茉莉花");
    const std::string page = body("/music" + song["album"]);
    const std::string channel = between(page, "cid=", "&amp");
    ASSERT_FALSE(channel.empty()) << page;
    EXPECT_GT(std::stol(channel), 257); // above the fixed channels
    EXPECT_EQ(quotedValue(body("/j/v2/channel_info?id=" + channel), "name", "cover"), "江苏民歌");
    // The song page's related channel is the same.
    EXPECT_EQ(
        between(body("/j/v2/song/" + song["sid"] + "g" + song["ssid"] + "/"), "jpg\",\"id\":", ",\"name"),
        channel);
    // The artist's channel plays the artist's two songs only.
    std::set<std::string> titles;
    for (int i = 0; i < 6; ++i)
        titles.insert(firstSong(playlist(channel))["title"]);
    EXPECT_EQ(titles, (std::set<std::string> { "茉莉花", "远方" }));
}

TEST_F(MusicLibrary, ChannelsPlayTheirOwnSongsOrSayTheyPlayAll)
{
    const struct
    {
        const char *id;
        std::set<std::string> titles; // empty: the whole library
    } cases[] = {
        { "194", { "茉莉花" } }, // 流行 from a GBK genre
        { "13", { kFlacTitle } }, // Jazz
        { "32", { kFlacTitle, "M4A Song" } }, // 咖啡, by the mood table
        { "189", { "M4A Song" } }, // 拉丁: Bossa Nova
        { "17", { "Opus Song" } }, // 日语: kana
        { "4", { "茉莉花" } }, // 80s
        { "5", { kFlacTitle } }, // 90s
        { "1", { "茉莉花", "远方", kFlacTitle } }, // 华语: Han in title or artist, no kana or Hangul
        { "2", { "Ogg Title", "Café", "M4A Song" } }, // 欧美: Latin letters only
        { "27", {} }, // 古典: none of its kind
    };
    for (const auto &c : cases) {
        std::set<std::string> titles;
        for (size_t i = 0; i < kSongs + 1; ++i)
            titles.insert(firstSong(playlist(c.id))["title"]);
        const std::string name
            = quotedValue(body(std::string("/j/v2/channel_info?id=") + c.id), "name", "cover");
        if (c.titles.empty()) {
            EXPECT_EQ(titles.size(), kSongs) << c.id;
            EXPECT_TRUE(name.ends_with(library::kWholeLibrarySuffix)) << name;
        } else {
            EXPECT_EQ(titles, c.titles) << c.id;
            EXPECT_EQ(name, *channelName(c.id));
        }
    }
}

TEST_F(MusicLibrary, RotationPlaysEverySongBeforeAnyAgain)
{
    std::string last;
    for (int round = 0; round < 6; ++round) {
        std::set<std::string> seen;
        for (size_t i = 0; i < kSongs; ++i) {
            const std::string sid = firstSong(playlist("-10"))["sid"];
            EXPECT_TRUE(seen.insert(sid).second) << "round " << round;
            if (i == 0) {
                EXPECT_NE(sid, last) << "round " << round;
            }
            last = sid;
        }
    }
}

TEST_F(MusicLibrary, AnswersWhileTheScanRuns)
{
    // Started at once on a fresh scan: the first playlist waits for the first song.
    auto scanning = std::make_shared<library::Library>(root_);
    Station station(scanning);
    ASSERT_TRUE(station.start());
    httplib::Client client("127.0.0.1", station.port());
    client.set_read_timeout(20);
    auto res = client.Get("/j/v2/playlist?channel=-10");
    ASSERT_TRUE(res);
    EXPECT_FALSE(quotedValue(res->body, "sid", "sha256").empty()) << res->body;
}

TEST_F(MusicLibrary, RestartReadsTheIndexCacheAndKeepsTheIds)
{
    const auto before = everySong();
    library::Library again(root_, { base_ / "cache", 0, {} });
    ASSERT_TRUE(again.waitUntilScanned(std::chrono::seconds(60)));
    const auto progress = again.progress();
    EXPECT_EQ(progress.songs, kSongs);
    EXPECT_EQ(progress.fromCache, kSongs + 1); // every song and the noise
    for (const auto &[title, song] : before) {
        const SongPtr same = again.findSid(song["sid"]);
        ASSERT_TRUE(same) << title;
        EXPECT_EQ(same->title, title);
    }
}

// A file whose size or time changed is read again; the others come from the cache.
TEST(LibraryIndexCache, ChangedFilesAreReadAgain)
{
    char pattern[] = "/tmp/sorvane-library-cache-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    const fs::path base = pattern, root = base / "music";
    fs::create_directories(root);
    auto tagged = [&](const char *name, const TagLib::String &title) {
        TagLib::RIFF::WAV::File file((root / name).c_str());
        file.InfoTag()->setTitle(title);
        ASSERT_TRUE(file.save());
    };
    writeWav(root / "one.wav", 0.5);
    writeWav(root / "two.wav", 0.5);
    tagged("one.wav", "One");
    tagged("two.wav", "Two");
    auto titles = [&](size_t expectedFromCache) {
        library::Library library(root, { base / "cache", 0, {} });
        EXPECT_TRUE(library.waitUntilScanned(std::chrono::seconds(30)));
        EXPECT_EQ(library.progress().fromCache, expectedFromCache);
        std::set<std::string> out;
        for (int i = 0; i < 2; ++i)
            out.insert(library.nextSongs("-10").front()->title);
        return out;
    };
    EXPECT_EQ(titles(0), (std::set<std::string> { "One", "Two" }));
    tagged("one.wav", "Uno, a longer title");
    EXPECT_EQ(titles(1), (std::set<std::string> { "Uno, a longer title", "Two" }));
    fs::remove(root / "two.wav");
    EXPECT_EQ(titles(1), (std::set<std::string> { "Uno, a longer title" }));
    fs::remove_all(base);
}

} // namespace
