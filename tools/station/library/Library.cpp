/*
 * Builds an in-memory music library from a folder tree in a background scan and serves songs,
 * lyrics, audio and covers from it. The constructor starts run on its own thread. run loads the
 * index cache, starts tag-reader threads, and walks the tree with walkFolder. walkFolder publishes
 * files the cache knows and queues the rest for readTags; run then saves the index. publish is the
 * only place songs enter the shared tables, under Impl::mutex, bumping version and waking grew.
 * Lookups take the same mutex, and every file is checked to be inside the root again when served.
 */
#include "station/library/Library.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <unordered_map>

#include "station/Catalogue.h"
#include "station/Replies.h"
#include "station/library/ChannelTable.h"
#include "station/library/IndexCache.h"
#include "station/library/LyricText.h"
#include "station/library/Rotation.h"
#include "station/library/TagReader.h"
#include "station/library/TagText.h"

namespace sorvane::station::library {

namespace fs = std::filesystem;

namespace {

// Also the modulus of the collision probe in publish, so a moved sid keeps at most 12 digits.
constexpr uint64_t kSidRange = 1000000000000ull; // sids are 1-12 digits
constexpr uint64_t kAlbumRange = 1000000000ull;
// Before probing, an artist id lies between 1000 and 1000 + 999000000 − 1, that is, below 10^9.
constexpr uint64_t kFirstArtistChannel = 1000;
constexpr uint64_t kArtistChannelRange = 999000000ull;
// Sidecar LRC files larger than 1 MiB (1 << 20 bytes) are not read.
constexpr std::uintmax_t kMaxLyricFile = 1u << 20;
// walkFolder publishes cache hits in groups of this many, so each lock of mutex and wake of grew
// covers up to 64 songs.
constexpr size_t kPublishBatch = 64;
constexpr std::string_view kUnknownArtist = "未知艺术家";

// Sids, album paths, artist ids and ssids all derive from this hash, so changing it changes every
// id across restarts.
uint64_t fnv1a(std::string_view bytes, uint64_t h = 0xcbf29ce484222325ull)
{
    for (char c : bytes)
        h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
    return h;
}

std::string lower(std::string_view s)
{
    std::string out(s);
    // Goes through unsigned char so tolower never sees a negative char value.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// Splits "name.ext" into a base name and a lower-case extension.
void splitName(const std::string &name, std::string &stem, std::string &ext)
{
    const auto dot = name.rfind('.');
    // A leading dot keeps the whole name as the stem, so ".lrc" has no extension.
    if (dot == std::string::npos || dot == 0) {
        stem = name;
        ext.clear();
        return;
    }
    stem = name.substr(0, dot);
    // Only the extension is lower-cased: "Song.MP3" gives stem "Song" and ext "mp3", and stems
    // stay case-sensitive when lyrics are matched.
    ext = lower(std::string_view(name).substr(dot + 1));
}

// What the files of one folder share: sidecar lyrics and the folder's picture.
struct FolderInfo
{
    std::string url; // file:// URL of the folder
    std::unordered_map<std::string, fs::path> lyrics; // by base name
    // Best-ranked image found by walkFolder's cover/folder/front rank; empty when none ranked.
    fs::path cover;
    std::string coverExt;
};

// One music file waiting for its tags: all makeEntry needs, plus the size and mtime compared with
// and stored in the index cache.
struct Job
{
    std::string rel; // path inside the library
    fs::path file;
    std::string stem;
    std::uintmax_t size = 0;
    int64_t mtimeNs = 0;
    std::shared_ptr<const FolderInfo> folder;
    // Used in place of the album tag to group untagged songs by folder.
    std::string relFolder;
};

// A song as published; once in songs it is shared read-only, and its paths are what audio, cover
// and lyric open.
struct Entry
{
    Song song;
    fs::path file;
    int64_t mtimeNs = 0;
    uint64_t channels = 0; // bit i: the song belongs to channelTable()[i]
    bool embeddedCover = false;
    fs::path coverFile;
    fs::path lyricFile;
    bool embeddedLyrics = false;
};

// songs holds indices into Impl::songs.
struct Artist
{
    std::string id;
    std::string name;
    std::vector<uint32_t> songs;
};

// "file://" and the path, every byte but unreserved ones and "/" percent-encoded, so
// names in any bytes survive as ASCII.
std::string fileUrl(const std::string &path)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out = "file://";
    for (char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        // Only unreserved bytes and '/' stay as they are, so "a b/é" in UTF-8 becomes
        // "a%20b/%C3%A9".
        if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

// Builds the song from the tags and the job alone; sid collisions, ssid and artist channel are
// settled later in publish, under the lock.
std::unique_ptr<Entry> makeEntry(const Job &job, const FileTags &tags)
{
    auto entry = std::make_unique<Entry>();
    Song &song = entry->song;
    song.title = tags.title;
    song.artist = tags.artist;
    if (song.title.empty()) {
        // "Artist - Title.mp3", else the whole name is the title.
        const std::string name = anyBytesToUtf8(job.stem);
        const auto dash = name.find(" - ");
        // Needs text on both sides of the dash: "Band - Song" gives artist "Band" (only when the
        // tag had none) and title "Song", while " - x" and "x - " fall back to the whole name.
        if (dash != std::string::npos && dash > 0 && dash + 3 < name.size()) {
            if (song.artist.empty())
                song.artist = name.substr(0, dash);
            song.title = name.substr(dash + 3);
        } else {
            song.title = name;
        }
    }
    song.albumTitle = tags.album;
    // Albums group by artist plus album tag, or by folder when untagged; the 0x1f separator keeps
    // "ab"+"c" apart from "a"+"bc".
    const std::string albumKey
        = song.artist + '\x1f' + (tags.album.empty() ? "folder:" + job.relFolder : tags.album);
    // The page number is the key's hash modulo 10^9, so two album keys whose hashes collide share
    // one page.
    song.albumPath = "/subject/" + std::to_string(fnv1a(albumKey) % kAlbumRange) + "/";
    int kbps = tags.kbps;
    // Without a bitrate tag, the bitrate is estimated from the file size: 4000000 bytes over 200 s
    // gives 4000000*8/1000/200 = 160 kbps.
    if (kbps <= 0 && tags.lengthSeconds > 0)
        kbps = static_cast<int>(job.size * 8 / 1000 / static_cast<std::uintmax_t>(tags.lengthSeconds));
    song.kbps = std::to_string(std::max(kbps, 0));
    song.lengthSeconds = tags.lengthSeconds;
    std::string stem;
    // Only the lower-cased extension is kept; the stem here is discarded.
    splitName(job.file.filename().native(), stem, song.audioExt);
    song.audioFileSize = job.size;
    // This hash changes whenever the file's size or mtime does, so it marks a new version of the
    // same path.
    song.sha256 = sha256Hex(job.rel + '\0' + std::to_string(job.size) + '\0' + std::to_string(job.mtimeNs));
    // Depends only on the path inside the library; collisions are moved in publish, so which of
    // two colliding paths keeps the hashed sid depends on publish order.
    song.sid = std::to_string(fnv1a(job.rel) % kSidRange);

    // An embedded picture wins over the folder's image file.
    if (!tags.coverExt.empty()) {
        entry->embeddedCover = true;
        song.coverExt = tags.coverExt;
        song.coverOnDisk = true;
    } else if (!job.folder->cover.empty()) {
        entry->coverFile = job.folder->cover;
        song.coverExt = job.folder->coverExt;
        song.coverOnDisk = true;
    }
    if (auto it = job.folder->lyrics.find(job.stem); it != job.folder->lyrics.end())
        entry->lyricFile = it->second;
    entry->embeddedLyrics = tags.hasLyrics;

    entry->file = job.file;
    entry->mtimeNs = job.mtimeNs;
    song.folderUrl = job.folder->url;
    // Channel membership is decided once here, one bit per channelTable() row, from the script of
    // title and artist plus genre and year.
    const Script script = scriptOf(song.title + " " + song.artist);
    const auto table = channelTable();
    for (size_t i = 0; i < table.size(); ++i)
        if (matches(table[i], script, tags.genre, tags.year))
            entry->channels |= uint64_t(1) << i;
    return entry;
}

// The rule is installed once per process, however many Library objects are constructed.
void installRuleOnce()
{
    static std::once_flag once;
    std::call_once(once, installTagLibLatin1Rule);
}

} // namespace

struct Library::Impl
{
    fs::path root; // canonical
    // A path is inside the library only if its canonical form starts with this; the trailing '/'
    // stops "/music2" matching root "/music".
    std::string rootPrefix; // root + "/"
    LibraryOptions options;
    std::thread scan;
    // Set only by the destructor; every loop checks it to end early.
    std::atomic<bool> stopping { false };

    // The scan's work: files whose tags are to be read.
    std::mutex queueMutex;
    std::condition_variable queueWake;
    std::deque<Job> queue;
    // Guarded by queueMutex. It stays true while run walks the tree; readers exit once it is false
    // and the queue is empty.
    bool walking = true;

    // The index cache as loaded, and as it is to be saved.
    IndexMap cached;
    std::mutex freshMutex;
    // Every file seen in this scan, cache hits and fresh reads alike; saveIndex writes this, so
    // files gone from disk drop out of the index.
    IndexMap fresh;
    // Set when any tag was read afresh; run uses it to decide whether to save.
    bool indexChanged = false;

    mutable std::mutex mutex; // guards what follows
    mutable std::condition_variable grew;
    // Only ever appended, so indices into it stay valid and every table below stores them.
    std::vector<std::shared_ptr<const Entry>> songs;
    std::unordered_map<std::string, uint32_t> bySid;
    std::unordered_map<std::string, std::vector<uint32_t>> byAlbum;
    std::vector<uint32_t> all;
    std::vector<std::vector<uint32_t>> channelSongs;
    std::vector<Artist> artists;
    std::unordered_map<std::string, size_t> artistByName, artistById;
    uint64_t version = 0;
    std::vector<uint32_t> newest;
    // newest caches the Newest channel and is rebuilt when version moves; the all-ones start
    // forces the first build.
    uint64_t newestVersion = ~uint64_t(0);
    // One Rotation per channel id asked for, created on first use; std::less<> allows lookups by
    // string_view.
    std::map<std::string, Rotation, std::less<>> rotations;
    std::mt19937_64 random { std::random_device {}() };
    size_t skipped = 0, fromCache = 0;
    bool done = false;

    void log(const std::string &line)
    {
        if (options.log)
            options.log(line);
    }

    void skip(const std::string &rel, const std::string &reason)
    {
        // Logs before taking mutex, so the callback never runs under the library lock.
        log("skipped " + anyBytesToUtf8(rel) + ": " + reason);
        std::lock_guard lock(mutex);
        ++skipped;
    }

    bool inside(const fs::path &path) const
    {
        std::error_code ec;
        const fs::path real = fs::canonical(path, ec);
        // Resolves links and ".." each time a file is served, so a file swapped for a link out of
        // the library after the scan is refused; a missing file fails canonical and yields false.
        return !ec && real.native().starts_with(rootPrefix) && fs::is_regular_file(real, ec);
    }

    SongPtr pointer(uint32_t index) const
    {
        // The caller holds mutex; the result points at the Song but shares ownership of the Entry,
        // so it stays valid after the lock is released.
        const auto &entry = songs[index];
        return SongPtr(entry, &entry->song);
    }

    std::shared_ptr<const Entry> entryOf(std::string_view sid) const
    {
        std::lock_guard lock(mutex);
        // The shared_ptr is copied under the lock so callers can read the Entry without it.
        auto it = bySid.find(std::string(sid));
        return it == bySid.end() ? nullptr : songs[it->second];
    }

    // cachedCount is how many of the batch came from the index cache; it is added in the same
    // locked step, so progress() never sees the songs and the count out of step.
    void publish(std::vector<std::unique_ptr<Entry>> &batch, size_t cachedCount)
    {
        if (batch.empty())
            return;
        {
            std::lock_guard lock(mutex);
            for (auto &entry : batch) {
                Song &song = entry->song;
                // Two paths of one hash: the later one moves on to a free sid.
                uint64_t sid = std::stoull(song.sid);
                // Probes in steps of 7919: if sid 5 is taken, it tries 7924, then 15843, and so
                // on, wrapping at 10^12.
                while (bySid.count(song.sid)) {
                    sid = (sid + 7919) % kSidRange;
                    song.sid = std::to_string(sid);
                }
                char ssid[8];
                // The ssid is the top 16 bits of the sid's hash as four hex digits; the buffer
                // holds those and the terminator.
                std::snprintf(ssid, sizeof ssid, "%04x", static_cast<unsigned>(fnv1a(song.sid) >> 48));
                song.ssid = ssid;

                // The next free artists index is recorded only when the name is new; an empty
                // artist name is a key like any other and is shown as kUnknownArtist.
                auto [named, fresh] = artistByName.try_emplace(song.artist, artists.size());
                if (fresh) {
                    uint64_t id = kFirstArtistChannel + fnv1a(song.artist) % kArtistChannelRange;
                    // On a collision the id steps by one, so the first artist published keeps the
                    // hashed id.
                    while (artistById.count(std::to_string(id)))
                        ++id;
                    artists.push_back({ std::to_string(id),
                        song.artist.empty() ? std::string(kUnknownArtist) : song.artist, {} });
                    artistById.emplace(artists.back().id, artists.size() - 1);
                }
                Artist &artist = artists[named->second];
                song.channel = artist.id;

                // The index is taken before the push_back so every table refers to the slot this
                // entry is about to fill.
                const auto index = static_cast<uint32_t>(songs.size());
                bySid.emplace(song.sid, index);
                byAlbum[song.albumPath].push_back(index);
                all.push_back(index);
                artist.songs.push_back(index);
                for (size_t i = 0; i < channelSongs.size(); ++i)
                    if (entry->channels & (uint64_t(1) << i))
                        channelSongs[i].push_back(index);
                songs.push_back(std::shared_ptr<const Entry>(std::move(entry)));
            }
            fromCache += cachedCount;
            // Rotation::next and newestSongs compare against version to notice new songs.
            ++version;
        }
        batch.clear();
        // Waiters are woken after the lock is released.
        grew.notify_all();
    }

    // Cache hits pass changed = false, so an unchanged library is not rewritten.
    void remember(const std::string &rel, CachedFile file, bool changed)
    {
        std::lock_guard lock(freshMutex);
        fresh.insert_or_assign(rel, std::move(file));
        indexChanged = indexChanged || changed;
    }

    // Lists one folder: its music files go to the queue (or straight in, when the
    // index cache knows them), its subfolders come back.
    std::vector<std::pair<fs::path, std::string>> walkFolder(
        const fs::path &folder, const std::string &relFolder, std::set<std::pair<dev_t, ino_t>> &seen)
    {
        std::vector<std::pair<fs::path, std::string>> subfolders;
        std::error_code ec;
        fs::directory_iterator it(folder, ec);
        if (ec) {
            // For the root, relFolder is empty and the log names "/".
            skip(relFolder + "/", "cannot be read");
            return subfolders;
        }
        auto folderInfo = std::make_shared<FolderInfo>();
        folderInfo->url = fileUrl(folder.native() + "/");
        // Rank 3 means no image yet: "Folder.PNG" replaces "front.jpg" but not "cover.jpg", and
        // other image names never rank. On a tie, the first listed wins.
        int coverRank = 3;
        struct Candidate
        {
            fs::path path;
            std::string name, stem;
        };
        std::vector<Candidate> files;
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            // A failed step ends the listing; files gathered so far are still processed.
            if (ec)
                break;
            const fs::path &path = it->path();
            const std::string name = path.filename().native();
            const std::string rel = relFolder.empty() ? name : relFolder + "/" + name;
            std::string stem, ext;
            splitName(name, stem, ext);
            std::error_code statError;
            const bool link = it->is_symlink(statError);
            const fs::file_status target = it->status(statError);
            const bool isFolder = fs::is_directory(target);
            const bool music = !isFolder && isAudioExtension(ext);
            if (link) {
                const fs::path real = fs::canonical(path, statError);
                if (statError || !real.native().starts_with(rootPrefix)) {
                    // Links out of the library and broken links are never followed; only music
                    // files, folders and broken links are logged.
                    if (music || isFolder || statError)
                        skip(rel, statError ? "broken link" : "leads outside the library");
                    continue;
                }
            }
            if (isFolder) {
                struct stat st;
                // Folders are keyed by device and inode, so a link back up the tree, or two links
                // to one folder, is walked once; run seeds the root.
                if (::stat(path.c_str(), &st) == 0 && seen.insert({ st.st_dev, st.st_ino }).second)
                    subfolders.emplace_back(path, rel);
            } else if (!fs::is_regular_file(target)) {
                // Sockets, fifos and other non-regular entries are passed over.
                continue;
            } else if (ext == "lrc") {
                // Registered by stem, so "Song.LRC" serves "Song.mp3" but not "song.mp3".
                folderInfo->lyrics.emplace(stem, path);
            } else if (ext == "jpg" || ext == "jpeg" || ext == "png") {
                const std::string base = lower(stem);
                const int rank = base == "cover" ? 0 : base == "folder" ? 1 : base == "front" ? 2 : 3;
                if (rank < coverRank) {
                    coverRank = rank;
                    folderInfo->cover = path;
                    folderInfo->coverExt = ext;
                }
            } else if (music) {
                // Music is only collected during the listing and handled afterwards, so each song
                // sees all of its folder's lyrics and its final cover.
                files.push_back({ path, name, stem });
            }
        }

        // From here the folder info is frozen and shared by every job and entry of this folder.
        std::shared_ptr<const FolderInfo> shared = std::move(folderInfo);
        std::vector<std::unique_ptr<Entry>> batch;
        size_t batchFromCache = 0;
        for (const auto &candidate : files) {
            if (stopping)
                break;
            const std::string rel = relFolder.empty() ? candidate.name : relFolder + "/" + candidate.name;
            struct stat st;
            // A file removed since it was listed is skipped.
            if (::stat(candidate.path.c_str(), &st) != 0) {
                skip(rel, "cannot be read");
                continue;
            }
            Job job { rel, candidate.path, candidate.stem, static_cast<std::uintmax_t>(st.st_size),
                int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, shared, relFolder };
            auto known = cached.find(rel);
            // The cached record is reused only if both size and mtime match; any change sends the
            // file to the readers.
            if (known != cached.end() && known->second.size == job.size
                && known->second.mtimeNs == job.mtimeNs) {
                const CachedFile &file = known->second;
                // Recording the hit again keeps it in fresh, so the saved index still has it.
                remember(rel, file, false);
                if (file.audio) {
                    batch.push_back(makeEntry(job, file.tags));
                    ++batchFromCache;
                } else {
                    // A cached failure is skipped again without reading the file, and counts
                    // toward fromCache.
                    skip(rel, file.reason);
                    std::lock_guard lock(mutex);
                    ++fromCache;
                }
                if (batch.size() >= kPublishBatch) {
                    publish(batch, batchFromCache);
                    batchFromCache = 0;
                }
                continue;
            }
            {
                std::lock_guard lock(queueMutex);
                queue.push_back(std::move(job));
            }
            queueWake.notify_one();
        }
        // Publishes the remainder; publish does nothing when the batch is empty.
        publish(batch, batchFromCache);
        return subfolders;
    }

    // Each reader loops until stopped, or until the walk is over and the queue drained; it
    // publishes one song at a time, so each appears as soon as it is read.
    void readTags()
    {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(queueMutex);
                // Waking on !walking lets idle readers exit once the walk has ended.
                queueWake.wait(lock, [this] { return stopping || !queue.empty() || !walking; });
                // When stopping, jobs still queued are abandoned.
                if (stopping || queue.empty())
                    return;
                job = std::move(queue.front());
                queue.pop_front();
            }
            std::string reason;
            const auto tags = readFileTags(job.file, reason);
            // Failures are remembered with their reason, so an unchanged file is skipped from the
            // cache next time.
            CachedFile file { job.size, job.mtimeNs, tags.has_value(), reason, tags.value_or(FileTags {}) };
            remember(job.rel, std::move(file), true);
            if (!tags) {
                skip(job.rel, reason);
                continue;
            }
            std::vector<std::unique_ptr<Entry>> one;
            one.push_back(makeEntry(job, *tags));
            publish(one, 0);
        }
    }

    void run()
    {
        const auto start = std::chrono::steady_clock::now();
        const fs::path indexFile
            = options.cacheDir.empty() ? fs::path() : indexFileFor(options.cacheDir, root);
        if (!indexFile.empty())
            cached = loadIndex(indexFile);

        // 0 means one reader per core, with at least two even when hardware_concurrency reports 0
        // or 1.
        unsigned threads
            = options.threads ? options.threads : std::max(2u, std::thread::hardware_concurrency());
        std::vector<std::thread> readers;
        for (unsigned i = 0; i < threads; ++i)
            readers.emplace_back([this] { readTags(); });

        std::set<std::pair<dev_t, ino_t>> seen;
        struct stat st;
        if (::stat(root.c_str(), &st) == 0)
            seen.insert({ st.st_dev, st.st_ino });
        std::vector<std::pair<fs::path, std::string>> folders { { root, std::string() } };
        // Pops from the back: depth-first, last subfolder first.
        while (!folders.empty() && !stopping) {
            auto [folder, rel] = std::move(folders.back());
            folders.pop_back();
            auto more = walkFolder(folder, rel, seen);
            std::move(more.begin(), more.end(), std::back_inserter(folders));
        }
        {
            std::lock_guard lock(queueMutex);
            // Set under queueMutex, so a reader testing its wait predicate cannot miss the change
            // and sleep forever.
            walking = false;
        }
        queueWake.notify_all();
        for (auto &reader : readers)
            reader.join();

        // Not saved after a stop, since fresh then lacks files not yet reached. The size
        // comparison catches files deleted since the last scan, where nothing was read afresh.
        if (!indexFile.empty() && !stopping) {
            std::lock_guard lock(freshMutex);
            if (indexChanged || fresh.size() != cached.size())
                saveIndex(indexFile, fresh);
        }
        // The loaded index is no longer needed once the walk is over.
        cached.clear();
        std::string summary;
        {
            std::lock_guard lock(mutex);
            // done is set under mutex before waking grew, so waitUntilScanned and nextSongs see
            // it.
            done = true;
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - start);
            summary = "library scanned: " + std::to_string(songs.size()) + " songs, "
                + std::to_string(skipped) + " files skipped, " + std::to_string(fromCache)
                + " from the index cache, " + std::to_string(ms.count()) + " ms";
        }
        grew.notify_all();
        if (!stopping)
            log(summary);
    }

    const std::vector<uint32_t> &newestSongs()
    {
        // The caller holds mutex. partial_sort orders only the first n by newest mtime, so a large
        // library sorts just kNewestCount of its songs.
        if (newestVersion != version) {
            newest = all;
            const size_t n = std::min(kNewestCount, newest.size());
            std::partial_sort(newest.begin(), newest.begin() + static_cast<std::ptrdiff_t>(n), newest.end(),
                [this](uint32_t a, uint32_t b) { return songs[a]->mtimeNs > songs[b]->mtimeNs; });
            newest.resize(n);
            newestVersion = version;
        }
        return newest;
    }

    // The songs of a channel; guarded by mutex.
    const std::vector<uint32_t> &channelMembers(std::string_view id)
    {
        // A table row wins over an artist id. An unknown id, or a rules channel with no songs,
        // plays the whole library.
        const auto table = channelTable();
        for (size_t i = 0; i < table.size(); ++i) {
            if (table[i].id != id)
                continue;
            if (table[i].kind == ChannelKind::Newest)
                return newestSongs();
            if (table[i].kind == ChannelKind::Rules && !channelSongs[i].empty())
                return channelSongs[i];
            return all;
        }
        if (auto it = artistById.find(std::string(id)); it != artistById.end())
            return artists[it->second].songs;
        return all;
    }
};

Library::Library(fs::path root, LibraryOptions options)
    : m_impl(std::make_unique<Impl>())
{
    installRuleOnce();
    std::error_code ec;
    fs::path real = fs::canonical(root, ec);
    // If canonical fails, the root is kept as given; "/" already ends with '/', so its prefix
    // stays "/".
    m_impl->root = ec ? root : real;
    m_impl->rootPrefix = m_impl->root.native();
    if (!m_impl->rootPrefix.ends_with('/'))
        m_impl->rootPrefix += '/';
    m_impl->options = std::move(options);
    // Must be sized before the scan thread starts, because publish indexes it by table row.
    m_impl->channelSongs.resize(channelTable().size());
    // The thread gets the raw Impl pointer; the destructor joins it before m_impl is destroyed.
    m_impl->scan = std::thread([impl = m_impl.get()] { impl->run(); });
}

Library::~Library()
{
    m_impl->stopping = true;
    // Taking each lock once orders the flag before any waiter's next look at it.
    {
        std::lock_guard lock(m_impl->queueMutex);
    }
    m_impl->queueWake.notify_all();
    {
        std::lock_guard lock(m_impl->mutex);
    }
    m_impl->grew.notify_all();
    // run joins the readers, so joining scan waits for every scan thread.
    m_impl->scan.join();
}

ScanProgress Library::progress() const
{
    std::lock_guard lock(m_impl->mutex);
    return { m_impl->songs.size(), m_impl->skipped, m_impl->fromCache, m_impl->done };
}

bool Library::waitUntilScanned(std::chrono::milliseconds limit) const
{
    std::unique_lock lock(m_impl->mutex);
    return m_impl->grew.wait_for(lock, limit, [this] { return m_impl->done; });
}

bool Library::canServe() const
{
    std::lock_guard lock(m_impl->mutex);
    return !m_impl->done || !m_impl->songs.empty();
}

std::vector<SongPtr> Library::nextSongs(const std::string &channel)
{
    auto &d = *m_impl;
    std::unique_lock lock(d.mutex);
    // Waits up to kFirstSongWait only while nothing has been published; it returns empty if there
    // is still nothing.
    d.grew.wait_for(lock, kFirstSongWait, [&] { return !d.songs.empty() || d.done || d.stopping; });
    if (d.songs.empty())
        return {};
    auto [rotation, fresh] = d.rotations.try_emplace(channel);
    const auto first = rotation->second.next(d.channelMembers(channel), d.version, d.random);
    std::vector<SongPtr> out;
    if (!first)
        return out;
    out.push_back(d.pointer(*first));
    if (const auto second = rotation->second.peek())
        out.push_back(d.pointer(*second));
    return out;
}

void Library::resetRotations()
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->rotations.clear();
}

std::optional<std::string> Library::channelName(std::string_view id) const
{
    auto &d = *m_impl;
    std::lock_guard lock(d.mutex);
    const auto table = channelTable();
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i].id != id)
            continue;
        std::string name = station::channelName(id).value_or(std::string(id));
        // The suffix is added when a rules channel has no songs, or when any other table channel
        // is asked for while the library is empty.
        const bool empty = table[i].kind == ChannelKind::Rules ? d.channelSongs[i].empty() : d.songs.empty();
        if (empty)
            name += kWholeLibrarySuffix;
        return name;
    }
    if (auto it = d.artistById.find(std::string(id)); it != d.artistById.end())
        return d.artists[it->second].name;
    return std::nullopt;
}

SongPtr Library::findSid(std::string_view sid) const
{
    // entryOf takes the lock itself, so this needs none.
    const auto entry = m_impl->entryOf(sid);
    return entry ? SongPtr(entry, &entry->song) : nullptr;
}

std::vector<SongPtr> Library::albumSongs(std::string_view albumPath) const
{
    std::lock_guard lock(m_impl->mutex);
    std::vector<SongPtr> out;
    if (auto it = m_impl->byAlbum.find(std::string(albumPath)); it != m_impl->byAlbum.end())
        for (uint32_t index : it->second)
            out.push_back(m_impl->pointer(index));
    return out;
}

std::optional<std::string> Library::lyric(const Song &song) const
{
    const auto entry = m_impl->entryOf(song.sid);
    if (!entry)
        return std::nullopt;
    std::error_code ec;
    // The sidecar is read only while it resolves inside the library and is at most kMaxLyricFile
    // bytes; if it yields no text, embedded lyrics are tried.
    if (!entry->lyricFile.empty() && m_impl->inside(entry->lyricFile)
        && fs::file_size(entry->lyricFile, ec) <= kMaxLyricFile && !ec) {
        std::ifstream in(entry->lyricFile, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (auto text = normaliseLrc(lyricFileToUtf8(bytes)))
            return text;
    }
    if (entry->embeddedLyrics && m_impl->inside(entry->file))
        if (auto text = readEmbeddedLyrics(entry->file))
            return normaliseLrc(*text);
    return std::nullopt;
}

std::optional<Media> Library::audio(const Song &song) const
{
    const auto entry = m_impl->entryOf(song.sid);
    std::error_code ec;
    if (!entry || !m_impl->inside(entry->file))
        return std::nullopt;
    // The size is taken now, not from the scan, so a file rewritten since then is served at its
    // current length.
    const auto size = fs::file_size(entry->file, ec);
    if (ec)
        return std::nullopt;
    return Media { {}, entry->file, size, entry->song.audioExt };
}

std::optional<Media> Library::cover(const Song &song) const
{
    const auto entry = m_impl->entryOf(song.sid);
    if (!entry)
        return std::nullopt;
    if (entry->embeddedCover) {
        if (!m_impl->inside(entry->file))
            return std::nullopt;
        // The embedded picture is read from the audio file again on each request and returned as
        // bytes.
        auto picture = readEmbeddedCover(entry->file);
        if (!picture)
            return std::nullopt;
        return Media { std::move(picture->bytes), {}, 0, entry->song.coverExt };
    }
    std::error_code ec;
    if (entry->coverFile.empty() || !m_impl->inside(entry->coverFile))
        return std::nullopt;
    const auto size = fs::file_size(entry->coverFile, ec);
    if (ec)
        return std::nullopt;
    return Media { {}, entry->coverFile, size, entry->song.coverExt };
}

} // namespace sorvane::station::library
