/*
 * Serves songs from one in-memory Catalogue through the SongSource interface. The catalogue is
 * moved into a shared_ptr at construction and never changed afterwards. nextSongs rotates through
 * the songs separately for each channel string, under the mutex. findSid, albumSongs, lyric, audio
 * and cover only read the catalogue and take no lock.
 */
#include "station/SongSource.h"

#include <cstdlib>
#include <map>
#include <mutex>

#include "station/Replies.h"

namespace sorvane::station {

struct CatalogueSource::Impl
{
    // Songs are handed out as pointers sharing ownership of the whole catalogue.
    std::shared_ptr<const Catalogue> catalogue;
    mutable std::mutex mutex;
    // Next song index per channel string. An entry is made on a channel's first request and
    // removed only by resetRotations.
    std::map<std::string, size_t> rotation;

    SongPtr pointer(const Song &song) const { return SongPtr(catalogue, &song); }
};

CatalogueSource::CatalogueSource(Catalogue catalogue)
    : m_impl(std::make_unique<Impl>())
{
    m_impl->catalogue = std::make_shared<const Catalogue>(std::move(catalogue));
}

CatalogueSource::~CatalogueSource() = default;

bool CatalogueSource::canServe() const
{
    return !m_impl->catalogue->songs().empty();
}

std::vector<SongPtr> CatalogueSource::nextSongs(const std::string &channel)
{
    const auto &songs = m_impl->catalogue->songs();
    const size_t n = songs.size();
    if (n == 0)
        return {};
    std::lock_guard lock(m_impl->mutex);
    auto [it, fresh] = m_impl->rotation.try_emplace(channel, 0);
    // A new channel that is a whole decimal number of up to 10 characters starts at |id| mod n, so
    // channel "-10" with 4 songs starts at song 2. "12abc" and any other name start at 0.
    if (fresh && !channel.empty() && channel.size() <= 10) {
        char *end = nullptr;
        const long id = std::strtol(channel.c_str(), &end, 10);
        if (*end == '\0')
            it->second = static_cast<size_t>(std::labs(id)) % n;
    }
    const size_t first = it->second;
    // Advances by one per call, so successive calls return overlapping pairs (0,1), (1,2), and so
    // on, wrapping at n. A one-song catalogue returns only that song.
    it->second = (first + 1) % n;
    std::vector<SongPtr> out { m_impl->pointer(songs[first]) };
    if (n > 1)
        out.push_back(m_impl->pointer(songs[(first + 1) % n]));
    return out;
}

void CatalogueSource::resetRotations()
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->rotation.clear();
}

std::optional<std::string> CatalogueSource::channelName(std::string_view id) const
{
    return station::channelName(id);
}

SongPtr CatalogueSource::findSid(std::string_view sid) const
{
    const Song *song = m_impl->catalogue->findSid(sid);
    return song ? m_impl->pointer(*song) : nullptr;
}

std::vector<SongPtr> CatalogueSource::albumSongs(std::string_view albumPath) const
{
    std::vector<SongPtr> out;
    for (const Song *song : m_impl->catalogue->albumSongs(albumPath))
        out.push_back(m_impl->pointer(*song));
    return out;
}

std::optional<std::string> CatalogueSource::lyric(const Song &song) const
{
    return song.lyric;
}

std::optional<Media> CatalogueSource::audio(const Song &song) const
{
    if (song.audio.empty())
        return std::nullopt;
    return Media { song.audio, {}, 0, song.audioExt };
}

std::optional<Media> CatalogueSource::cover(const Song &song) const
{
    if (song.cover.empty())
        return std::nullopt;
    return Media { song.cover, {}, 0, song.coverExt };
}

} // namespace sorvane::station
