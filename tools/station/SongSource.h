#pragma once
// Where a station's songs come from: the fixed catalogue (demo and tests) or a music
// library scanned from a folder. The station's reply code reads songs only through this
// interface, so both sources answer with the same addresses and replies.
//
// Threads: every member may be called from any thread at once (the station serves on
// several). Songs are handed out as shared pointers; a song stays valid as long as
// someone holds it, even while a library grows.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "station/Catalogue.h"

namespace sorvane::station {

using SongPtr = std::shared_ptr<const Song>;

// The bytes of an audio or cover address: held in memory, or a file on disk served
// as it is read.
struct Media
{
    std::string bytes;
    std::filesystem::path file; // set instead of bytes for a file on disk
    std::uintmax_t size = 0; // the file's size when file is set
    std::string ext; // lower-case extension, names the content type
};

class SongSource
{
public:
    virtual ~SongSource() = default;

    // False when the source can never give a song (a station refuses to start on it).
    virtual bool canServe() const = 0;

    // The songs a playlist request for this channel gets, the next one first; moves
    // the channel's rotation on by one song. Empty when no song is known (yet).
    virtual std::vector<SongPtr> nextSongs(const std::string &channel) = 0;
    // Starts every channel's rotation afresh.
    virtual void resetRotations() = 0;

    // The name a channel-info reply gives, or nothing for a channel the source does
    // not know.
    virtual std::optional<std::string> channelName(std::string_view id) const = 0;

    virtual SongPtr findSid(std::string_view sid) const = 0;
    // The songs whose album page is this path.
    virtual std::vector<SongPtr> albumSongs(std::string_view albumPath) const = 0;

    // Lyric text of a song (LRC lines ended by "\n"), nothing when it has none.
    virtual std::optional<std::string> lyric(const Song &song) const = 0;
    // The song's audio or cover, nothing when there is none (or it went away).
    virtual std::optional<Media> audio(const Song &song) const = 0;
    virtual std::optional<Media> cover(const Song &song) const = 0;
};

// The fixed catalogue. Each channel id has its own rotation through the catalogue's
// songs in order; it starts at the song whose index is |id| modulo the number of songs
// (0 for ids that are not integers) and moves on by one song per request; a playlist
// holds the next two songs.
class CatalogueSource : public SongSource
{
public:
    explicit CatalogueSource(Catalogue catalogue);
    ~CatalogueSource() override;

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

} // namespace sorvane::station
