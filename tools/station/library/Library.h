#pragma once
// A music library as a song source: the audio files under a folder, found by a scan
// that runs in background threads from construction on.
//
// - Files: see TagReader.h for the formats. Files of other extensions are passed over
//   silently; files of a music extension that cannot be read, are not audio or are
//   corrupt are skipped with one log line each. Symbolic links are followed only when
//   they lead to a place inside the folder; nothing outside the folder is ever served
//   (every file is checked again when it is served). File names may be any bytes.
// - Songs: title, artist, album, genre and year from the tags; without a title the
//   file name gives "Artist - Title", else the title is the file name. Ids are derived
//   from the path inside the folder, so they stay the same across restarts.
// - Covers: the embedded picture, else cover.*, folder.* or front.* (jpg, jpeg, png, any
//   case) in the song's folder, else none.
// - Lyrics: a sidecar LRC file with the song's base name (extension in any case), else
//   embedded lyrics; normalised as LyricText.h says.
// - Channels: the player's channels are filled as ChannelTable.h says; a channel without
//   songs plays the whole library and its name says so. Every channel is a shuffled
//   Rotation. Each artist has a channel of its own (an id from 1000 up), named by the
//   album page of each of its songs.
// - Scale: requests are answered as soon as the first songs are known; a playlist
//   request made before that waits for the first song (at most kFirstSongWait). The
//   index cache (IndexCache.h) makes a rescan read tags of new and changed files only.
//
// Threads: as SongSource. The log callback runs on the scan's threads.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "station/SongSource.h"

namespace sorvane::station::library {

inline constexpr std::chrono::seconds kFirstSongWait { 10 };

// The name suffix of a channel without songs of its kind, which plays the whole library.
inline constexpr std::string_view kWholeLibrarySuffix = "（没有这类歌曲，播放全部歌曲）";

struct LibraryOptions
{
    std::filesystem::path cacheDir; // empty: no index cache
    unsigned threads = 0; // tag readers; 0: one per core, at least two
    // One line per skipped file or folder, and one when the scan has ended.
    std::function<void(const std::string &)> log;
};

struct ScanProgress
{
    size_t songs = 0;
    size_t skipped = 0;
    size_t fromCache = 0; // songs and skipped files taken from the index cache
    bool done = false;
};

class Library : public SongSource
{
public:
    // Starts the scan of root at once.
    explicit Library(std::filesystem::path root, LibraryOptions options = {});
    // Stops the scan and waits for its threads.
    ~Library() override;

    ScanProgress progress() const;
    // Waits until the scan has ended; false when the limit passed first.
    bool waitUntilScanned(std::chrono::milliseconds limit) const;

    // False only when the scan has ended without a song.
    bool canServe() const override;
    std::vector<SongPtr> nextSongs(const std::string &channel) override;
    void resetRotations() override;
    std::optional<std::string> channelName(std::string_view id) const override;
    SongPtr findSid(std::string_view sid) const override;
    std::vector<SongPtr> albumSongs(std::string_view albumPath) const override;
    std::optional<std::string> lyric(const Song &song) const override;
    std::optional<Media> audio(const Song &song) const override;
    std::optional<Media> cover(const Song &song) const override;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace sorvane::station::library
