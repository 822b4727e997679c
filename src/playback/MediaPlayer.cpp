/*
 * Drives libmpv as an audio-only engine and turns its asynchronous events into a state machine
 * that is polled. start creates and configures the handle, possibly later than construction, and
 * then replays the requests recorded in early_ meanwhile. open and openLocalFile check the target,
 * and load starts it with loadfile and remembers its playlist entry id. processEvents runs at the
 * top of most commands and getters: it drains queued events into phase_ and the cache and duration
 * fields, ends a drain, and fails a stalled load. The wakeup slot links libmpv's callback to the
 * owner's callback under a mutex. Text getters convert UTF-8 into GbString.
 */
#include "playback/MediaPlayer.h"

#include "playback/MpvLibrary.h"

#include <mpv/client.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

namespace sorvane::playback {

namespace {

// The player's own texts, UTF-8 here and converted where they are handed out.
namespace texts {
constexpr const char *unknownTitle = "未知标题";
constexpr const char *unknownAuthor = "未知作者";
constexpr const char *unknownRights = "未知版权";
constexpr const char *unknownType = "未知类型";
// The only entry not shown to the user as words; mediaType returns it once a song is loaded.
constexpr const char *audioType = "audio";
constexpr const char *stopped = "已停止";
constexpr const char *paused = "已暂停";
constexpr const char *playing = "正在播放";
constexpr const char *buffering = "正在缓冲";
constexpr const char *mediaEnded = "播放结束";
constexpr const char *connecting = "正在连接";
constexpr const char *ready = "就绪";
} // namespace texts

// Userdata values that let property-change events tell the two observed properties apart.
constexpr std::uint64_t kPausedForCacheReply = 1;
constexpr std::uint64_t kDurationReply = 2;
// Tags come from the stream; a title or artist longer than this is cut.
constexpr std::size_t kMaxTagBytes = 1024;
// Longer addresses and paths are refused outright, not cut.
constexpr std::size_t kMaxAddressBytes = 8192;
// The buffered audio after the last decoded sample plays out in well under a second;
// if libmpv never reports going idle we call the song over after this.
constexpr std::chrono::seconds kMaxDrain { 3 };

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Returns a view into the same buffer, so the result lives no longer than the input.
std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

// Parses "a=b, c ,, d = e" into (a,b), (c,yes), (d,e). Empty items are skipped, a bare name means
// the flag "yes", and only the first '=' splits an item, so a value may contain '=' but never ','.
std::vector<std::pair<std::string, std::string>> splitMpvOptions(std::string_view list)
{
    std::vector<std::pair<std::string, std::string>> items;
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        const std::string_view item = trimmed(list.substr(0, comma));
        // npos marks the last item; comma + 1 would wrap round to 0 and read the whole list again.
        list = comma == std::string_view::npos ? std::string_view {} : list.substr(comma + 1);
        if (item.empty())
            continue;
        const std::size_t eq = item.find('=');
        if (eq == std::string_view::npos)
            items.emplace_back(std::string(item), "yes");
        else
            items.emplace_back(
                std::string(trimmed(item.substr(0, eq))), std::string(trimmed(item.substr(eq + 1))));
    }
    return items;
}

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Returns the address with its scheme in lower case, or "" when it is not a plain
// http(s) address. mpv reads many other schemes (file, fd, av, lavf, edl, memory, ...),
// and an address out of a reply must not reach any of them.
std::string checkedStreamAddress(std::string_view url)
{
    if (url.empty() || url.size() > kMaxAddressBytes)
        return {};
    // Any byte at or below space, DEL, or any byte above it rejects the whole address, so spaces
    // and non-ASCII must arrive already percent-encoded.
    for (const char c : url) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u >= 0x7F)
            return {};
    }
    const std::size_t sep = url.find("://");
    if (sep == std::string_view::npos)
        return {};
    std::string scheme(url.substr(0, sep));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), lowerAscii);
    if (scheme != "http" && scheme != "https")
        return {};
    const std::string_view rest = url.substr(sep + 3);
    if (rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#')
        return {}; // no host
    return scheme + "://" + std::string(rest);
}

bool isAbsoluteLocalPath(std::string_view path)
{
    // Unlike a stream address, a path may hold spaces and non-ASCII bytes; only control characters
    // and DEL are refused.
    if (path.empty() || path.front() != '/' || path.size() > kMaxAddressBytes)
        return false;
    return std::none_of(path.begin(), path.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
}

// Cuts `s` to at most `max` bytes without splitting a UTF-8 sequence.
void truncateUtf8(std::string &s, std::size_t max)
{
    if (s.size() <= max)
        return;
    // s[max] exists because s is longer than max. If it is a continuation byte (10xxxxxx), cutting
    // there would split a character, so end steps back to that character's lead byte and drops the
    // whole character. Example: max 4 on "ab" followed by a three-byte character at 2..4: s[4] and
    // s[3] are continuations and s[2] is the lead, so the result is "ab".
    std::size_t end = max;
    while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80)
        --end;
    s.resize(end);
}

// Reads a leading integer as a lenient text-to-number conversion does: blanks, an
// optional sign, then digits up to the first other character; nothing readable is 0.
int leadingInt(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    long value = 0;
    // Reading stops once value reaches 100000000, so value stays far below the int limit for the
    // cast. " -12:" gives -12, "x5" gives 0.
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9' && value < 100000000; ++i)
        value = value * 10 + (s[i] - '0');
    return static_cast<int>(negative ? -value : value);
}

std::string twoDigits(std::int64_t n)
{
    // Pads only to two digits: 5 gives "05", 125 stays "125".
    return (n <= 9 ? "0" : "") + std::to_string(n);
}

} // namespace

// Shared between libmpv, which calls call() from its own threads, and the owner. The mutex keeps
// the callback from being swapped or destroyed while it runs. pending starts true, so the first
// processEvents looks into the queue.
struct MediaPlayer::WakeupSlot
{
    std::mutex mutex;
    std::function<void()> callback;
    // Set by libmpv whenever it queues an event (or wakes us for no reason); cleared by
    // the reader before it drains the queue, so an empty queue is not asked again.
    std::atomic<bool> pending { true };

    static void call(void *data)
    {
        auto *slot = static_cast<WakeupSlot *>(data);
        // The flag is set before the lock is taken, so the reader sees new events even while a
        // slow callback holds the mutex.
        slot->pending.store(true);
        std::lock_guard lock(slot->mutex);
        if (slot->callback)
            slot->callback();
    }
};

void MediaPlayer::HandleDeleter::operator()(mpv_handle *handle) const
{
    // Brings down the player core and blocks until it is gone, so no further events or wakeups
    // come from this handle.
    mpv_terminate_destroy(handle);
}

std::string MediaPlayer::mpvOptionsFromEnvironment()
{
    const char *value = std::getenv("SORVANE_MPV_OPTIONS");
    // Unset gives an empty string, which splitMpvOptions turns into no options at all.
    return value ? value : "";
}

MediaPlayer::MediaPlayer()
    : MediaPlayer(Options {})
{
}

MediaPlayer::MediaPlayer(Options options)
    : wakeup_(std::make_unique<WakeupSlot>())
    , stallLimit_(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
          std::chrono::duration<double>(std::max(options.stallTimeoutSeconds, 0.1))))
    , options_(std::move(options))
{
    // With startLater, the handle is made only by an explicit start(). Until then, open, pause,
    // stop and setVolume just record into early_.
    if (!options_.startLater)
        start();
}

void MediaPlayer::start()
{
    if (started_)
        return;
    // started_ is set before anything can fail. A failed mpv_create or mpv_initialize therefore
    // leaves handle_ null for good, and every later call returns early instead of retrying.
    started_ = true;
    const Options &options = options_;
    mpv_handle *handle = mpv_create();
    if (!handle)
        return;
    handle_.reset(handle);

    char timeout[32];
    // network-timeout gets the same 0.1 s floor as the stall limit; for example, 7.5 becomes
    // "7.500".
    std::snprintf(timeout, sizeof timeout, "%.3f", std::max(options.networkTimeoutSeconds, 0.1));
    // No user configuration, scripts, key bindings, terminal or video: the player is an
    // audio engine behind our own window, and nothing from the outside may extend it.
    // access-references=no keeps a reply that is a playlist from leading mpv to other
    // addresses; tls-verify=yes checks https certificates against the system store.
    const std::pair<const char *, std::string> settings[] = {
        { "config", "no" },
        { "load-scripts", "no" },
        { "ytdl", "no" },
        { "osc", "no" },
        { "load-stats-overlay", "no" },
        { "load-osd-console", "no" },
        { "load-auto-profiles", "no" },
        { "input-default-bindings", "no" },
        { "input-vo-keyboard", "no" },
        { "input-terminal", "no" },
        { "terminal", "no" },
        { "vid", "no" },
        { "audio-display", "no" },
        { "autoload-files", "no" },
        { "access-references", "no" },
        { "idle", "yes" },
        { "keep-open", "no" },
        { "network-timeout", timeout },
        { "user-agent", "Sorvane/" SORVANE_VERSION },
        { "tls-verify", "yes" },
        { "demuxer-max-bytes", "32MiB" },
        { "demuxer-max-back-bytes", "8MiB" },
    };
    for (const auto &[name, value] : settings)
        mpv_set_option_string(handle, name, value.c_str());
    // User options are set after the fixed settings and before initialisation, so they can change
    // any of them. A rejected option is reported on stderr and skipped.
    for (const auto &[name, value] : splitMpvOptions(options.mpvOptions)) {
        const int error = mpv_set_option_string(handle, name.c_str(), value.c_str());
        if (error < 0)
            std::fprintf(stderr, "sorvane: mpv option %s=%s ignored: %s\n", name.c_str(), value.c_str(),
                mpv_error_string(error));
    }
    // On a failed initialisation the handle is destroyed, and the player stays inert with handle_
    // null.
    if (mpv_initialize(handle) < 0) {
        handle_.reset();
        return;
    }
    mpv_observe_property(handle, kPausedForCacheReply, "paused-for-cache", MPV_FORMAT_FLAG);
    // The length is read on every playback tick but changes about once a song: kept
    // from its change events instead of asking the player's core each time.
    mpv_observe_property(handle, kDurationReply, "duration", MPV_FORMAT_DOUBLE);
    mpv_set_wakeup_callback(handle, &WakeupSlot::call, wakeup_.get());

    // early_ is emptied before the replay, so the replayed calls, now with started_ set, go to mpv
    // instead of back into early_. The order is open, then pause, then volume.
    const EarlyRequests early = std::exchange(early_, {});
    if (early.opened) {
        if (early.localFile)
            openLocalFile(early.target);
        else
            open(early.target);
        if (early.paused)
            pause();
    }
    if (early.volume)
        setVolume(*early.volume);
}

MediaPlayer::~MediaPlayer()
{
    // The wakeup callback is detached first, so libmpv does not call into the slot while the
    // handle is torn down.
    if (handle_)
        mpv_set_wakeup_callback(handle_.get(), nullptr, nullptr);
    handle_.reset();
}

void MediaPlayer::setWakeupCallback(std::function<void()> callback)
{
    std::lock_guard lock(wakeup_->mutex);
    // Swapping under the lock means call() runs either the old callback or the new one, never one
    // that is half assigned.
    std::swap(wakeup_->callback, callback);
    // the old callback is destroyed after the lock is released
}

void MediaPlayer::open(std::string_view url)
{
    // Before start the address is only recorded. After a failed start it is ignored. An address
    // that checkedStreamAddress refuses turns the song into Failed and never reaches mpv.
    if (!started_) {
        early_.open(url, false);
        return;
    }
    if (!handle_)
        return;
    std::string address = checkedStreamAddress(url);
    if (address.empty()) {
        fail();
        return;
    }
    load(std::move(address));
}

void MediaPlayer::openLocalFile(std::string_view absolutePath)
{
    if (!started_) {
        early_.open(absolutePath, true);
        return;
    }
    if (!handle_)
        return;
    if (!isAbsoluteLocalPath(absolutePath)) {
        fail();
        return;
    }
    load(std::string(absolutePath));
}

void MediaPlayer::load(std::string target)
{
    mpv_handle *h = handle_.get();
    // Resets the per-song state for the new song. On success, load records the playlist entry id
    // that handleEvent uses to ignore events left from earlier songs.
    processEvents(); // settle what the previous song left behind first
    paused_ = false;
    waitingForCache_ = false;
    bufferingCount_ = 0;
    durationKnown_ = false;
    // Unpauses mpv, so a pause left from the previous song does not carry over into this one.
    mpv_set_property_string(h, "pause", "no");

    const char *command[] = { "loadfile", target.c_str(), "replace", nullptr };
    mpv_node result;
    if (mpv_command_ret(h, command, &result) < 0) {
        fail();
        return;
    }
    std::int64_t entry = -1;
    // loadfile answers with a map; only an int64 playlist_entry_id is taken. For example,
    // {playlist_entry_id: 7} makes entry_ 7.
    if (result.format == MPV_FORMAT_NODE_MAP) {
        const mpv_node_list *map = result.u.list;
        for (int i = 0; i < map->num; ++i) {
            if (std::string_view(map->keys[i]) == "playlist_entry_id"
                && map->values[i].format == MPV_FORMAT_INT64)
                entry = map->values[i].u.int64;
        }
    }
    mpv_free_node_contents(&result);
    if (entry < 0) {
        // "replace" leaves our entry as the only one in the playlist
        if (mpv_get_property(h, "playlist/0/id", MPV_FORMAT_INT64, &entry) < 0)
            entry = -1;
    }
    if (entry < 0) {
        fail();
        return;
    }
    entry_ = entry;
    lastTarget_ = std::move(target);
    phase_ = Phase::Loading;
    // Starts the stall clock that processEvents checks against stallLimit_.
    waitStart_ = std::chrono::steady_clock::now();
}

void MediaPlayer::fail()
{
    // mpv is told to stop only when a song of ours may still be in it; the phase becomes Failed
    // either way. lastTarget_ is cleared here, so play() after this kind of failure does not
    // reload. An end-file error in handleEvent keeps lastTarget_, and there play() retries.
    if (phase_ == Phase::Loading || phase_ == Phase::Loaded || phase_ == Phase::Playing
        || phase_ == Phase::Draining) {
        const char *command[] = { "stop", nullptr };
        mpv_command(handle_.get(), command);
    }
    phase_ = Phase::Failed;
    entry_ = -1;
    lastTarget_.clear();
    paused_ = false;
    // Let an owner that waits for wakeups notice the failure without its next poll.
    mpv_wakeup(handle_.get());
}

void MediaPlayer::processEvents()
{
    mpv_handle *h = handle_.get();
    if (!h)
        return;
    // Each look into libmpv's queue takes its locks and a timed wait; the wakeup flag
    // says whether there is anything to read at all.
    for (bool more = wakeup_->pending.exchange(false); more;) {
        const mpv_event *event = mpv_wait_event(h, 0);
        // A zero timeout makes mpv_wait_event return at once; MPV_EVENT_NONE means the queue is
        // empty.
        if (event->event_id == MPV_EVENT_NONE)
            break;
        handleEvent(*event);
    }

    const auto now = std::chrono::steady_clock::now();
    // A song that reached end of file stays Draining until mpv reports idle-active or kMaxDrain (3
    // s) has passed, so its buffered tail is not cut off.
    if (phase_ == Phase::Draining) {
        int idle = 0;
        if ((mpv_get_property(h, "idle-active", MPV_FORMAT_FLAG, &idle) >= 0 && idle)
            || now - drainStart_ > kMaxDrain)
            phase_ = Phase::Ended;
    }

    // A server that keeps the connection open but sends (almost) nothing would hold the
    // song in loading or buffering for ever, and the playback tick only moves on from
    // a finished or failed song.
    const bool waiting = !paused_
        && (phase_ == Phase::Loading || phase_ == Phase::Loaded
            || (phase_ == Phase::Playing && waitingForCache_));
    // The stall clock runs only while the song is unpaused and either still loading or playing but
    // waiting for the cache; at every other call it is restarted. Example: with a 10 s limit, a
    // stream still in Loading more than 10 s after the last call that found it not waiting is
    // failed.
    if (!waiting)
        waitStart_ = now;
    else if (now - waitStart_ > stallLimit_)
        fail();
}

void MediaPlayer::handleEvent(const mpv_event &event)
{
    // activeEntry_ records which playlist entry mpv is working on. FILE_LOADED and
    // PLAYBACK_RESTART are matched through it, so they only move our own entry forward.
    switch (event.event_id) {
    case MPV_EVENT_START_FILE:
        activeEntry_ = static_cast<const mpv_event_start_file *>(event.data)->playlist_entry_id;
        break;
    case MPV_EVENT_FILE_LOADED:
        if (activeEntry_ == entry_ && phase_ == Phase::Loading) {
            phase_ = Phase::Loaded;
            durationKnown_ = false; // read afresh; change events follow from here on
        }
        break;
    case MPV_EVENT_PLAYBACK_RESTART:
        if (activeEntry_ == entry_ && (phase_ == Phase::Loading || phase_ == Phase::Loaded))
            phase_ = Phase::Playing;
        break;
    case MPV_EVENT_END_FILE: {
        const auto *end = static_cast<const mpv_event_end_file *>(event.data);
        // An END_FILE for an older song still clears activeEntry_ when that song was the active
        // one. Only the end of our own entry in a live phase changes phase_.
        if (end->playlist_entry_id == activeEntry_)
            activeEntry_ = -1;
        if (end->playlist_entry_id != entry_
            || !(phase_ == Phase::Loading || phase_ == Phase::Loaded || phase_ == Phase::Playing))
            break;
        // EOF drains rather than ends. An error fails the song but keeps lastTarget_. A redirect
        // goes through fail() so mpv is stopped from following it. Any other reason, such as a
        // stop, counts as Stopped.
        switch (end->reason) {
        case MPV_END_FILE_REASON_EOF:
            phase_ = Phase::Draining;
            drainStart_ = std::chrono::steady_clock::now();
            break;
        case MPV_END_FILE_REASON_ERROR:
            phase_ = Phase::Failed;
            break;
        case MPV_END_FILE_REASON_REDIRECT:
            // The reply was a playlist; mpv would go on to play its entries.
            fail();
            break;
        default:
            phase_ = Phase::Stopped;
            break;
        }
        break;
    }
    case MPV_EVENT_PROPERTY_CHANGE:
        if (event.reply_userdata == kPausedForCacheReply) {
            const auto *property = static_cast<const mpv_event_property *>(event.data);
            const bool waiting = property->format == MPV_FORMAT_FLAG && *static_cast<int *>(property->data);
            // Only rising edges while Playing are counted: a flag going from false to true adds
            // one, a repeated true adds nothing, and waiting during Loading is not counted.
            if (waiting && !waitingForCache_ && phase_ == Phase::Playing)
                ++bufferingCount_;
            waitingForCache_ = waiting;
        } else if (event.reply_userdata == kDurationReply && songLoaded()) {
            const auto *property = static_cast<const mpv_event_property *>(event.data);
            duration_ = property->format == MPV_FORMAT_DOUBLE ? *static_cast<double *>(property->data) : 0;
            durationKnown_ = true;
        }
        break;
    default:
        break;
    }
}

void MediaPlayer::play()
{
    // Before start only the recorded pause is cleared. After a song has ended, stopped or failed,
    // play reloads lastTarget_ from the start. While Draining it does nothing, since the phase is
    // about to become Ended.
    if (!started_)
        early_.paused = false;
    if (!handle_)
        return;
    processEvents();
    switch (phase_) {
    case Phase::Loading:
    case Phase::Loaded:
    case Phase::Playing:
        if (mpv_set_property_string(handle_.get(), "pause", "no") >= 0)
            paused_ = false;
        break;
    case Phase::Ended:
    case Phase::Stopped:
    case Phase::Failed:
        if (!lastTarget_.empty())
            load(lastTarget_);
        break;
    case Phase::NotOpened:
    case Phase::Draining:
        break;
    }
}

void MediaPlayer::pause()
{
    // Before start a pause is recorded only when an open is already recorded, so an early pause
    // with nothing opened is dropped.
    if (!started_)
        early_.paused = early_.opened;
    if (!handle_)
        return;
    processEvents();
    if (phase_ == Phase::Loading || phase_ == Phase::Loaded || phase_ == Phase::Playing) {
        if (mpv_set_property_string(handle_.get(), "pause", "yes") >= 0)
            paused_ = true;
    }
}

void MediaPlayer::stop()
{
    // Before start it forgets the recorded song. Unlike fail(), stop keeps lastTarget_, so a later
    // play() reloads the same song from the start.
    if (!started_)
        early_.forgetSong();
    if (!handle_ || phase_ == Phase::NotOpened)
        return;
    const char *command[] = { "stop", nullptr };
    mpv_command(handle_.get(), command);
    phase_ = Phase::Stopped;
    entry_ = -1;
    paused_ = false;
}

void MediaPlayer::setPlayCount(int count)
{
    if (!handle_ || phase_ == Phase::NotOpened || count < 1)
        return;
    // mpv's loop-file counts repeats, not plays: count 1 gives "no", count 3 gives "2". Counts
    // below 1 are ignored.
    const std::string loops = count == 1 ? "no" : std::to_string(count - 1);
    mpv_set_property_string(handle_.get(), "loop-file", loops.c_str());
}

void MediaPlayer::toggleMute()
{
    if (!handle_ || phase_ == Phase::NotOpened)
        return;
    int muted = 0;
    // Reads the current flag and writes its inverse; when the read fails nothing changes.
    if (mpv_get_property(handle_.get(), "mute", MPV_FORMAT_FLAG, &muted) < 0)
        return;
    int flipped = muted ? 0 : 1;
    mpv_set_property(handle_.get(), "mute", MPV_FORMAT_FLAG, &flipped);
}

void MediaPlayer::setVolume(int volume)
{
    // Before start the latest value is recorded for replay. Otherwise it is clamped to 0..100 (150
    // becomes 100), and it has no effect until a song has been opened.
    if (!started_)
        early_.volume = volume;
    if (!handle_ || phase_ == Phase::NotOpened)
        return;
    double value = std::clamp(volume, 0, 100);
    mpv_set_property(handle_.get(), "volume", MPV_FORMAT_DOUBLE, &value);
}

int MediaPlayer::volume() const
{
    double value = 0;
    if (!handle_ || mpv_get_property(handle_.get(), "volume", MPV_FORMAT_DOUBLE, &value) < 0)
        return 0;
    // Rounds mpv's double to the nearest integer, so 49.6 gives 50. The result is 0 when there is
    // no handle or the read fails.
    return static_cast<int>(std::lround(value));
}

void MediaPlayer::setCurrentPosition(double seconds)
{
    processEvents();
    // Ignored unless a song is loaded, and ignored for NaN and infinities. Negative times seek to
    // 0.
    if (!songLoaded() || !std::isfinite(seconds))
        return;
    double target = std::max(seconds, 0.0);
    mpv_set_property(handle_.get(), "time-pos", MPV_FORMAT_DOUBLE, &target);
}

int MediaPlayer::playState()
{
    // Before start, a recorded open reports transitioning (or paused), as Loading will once
    // started. Draining maps to mediaEnded, so the caller sees the end while the tail plays out,
    // then stopped; Failed maps to ready.
    if (!started_ && early_.opened)
        return early_.paused ? playstate::paused : playstate::transitioning;
    if (!handle_)
        return playstate::undefined;
    processEvents();
    switch (phase_) {
    case Phase::NotOpened:
        return playstate::undefined;
    case Phase::Loading:
        return paused_ ? playstate::paused : playstate::transitioning;
    case Phase::Loaded:
        return paused_ ? playstate::paused : playstate::buffering;
    case Phase::Playing:
        if (paused_)
            return playstate::paused;
        return waitingForCache_ ? playstate::buffering : playstate::playing;
    case Phase::Draining:
        return playstate::mediaEnded;
    case Phase::Ended:
    case Phase::Stopped:
        return playstate::stopped;
    case Phase::Failed:
        return playstate::ready;
    }
    return playstate::undefined;
}

text::GbString MediaPlayer::status()
{
    // The text for each state is converted from UTF-8 on every call; undefined gives an empty
    // text.
    switch (playState()) {
    case playstate::stopped:
        return text::utf8ToGb(texts::stopped);
    case playstate::paused:
        return text::utf8ToGb(texts::paused);
    case playstate::playing:
        return text::utf8ToGb(texts::playing);
    case playstate::buffering:
        return text::utf8ToGb(texts::buffering);
    case playstate::mediaEnded:
        return text::utf8ToGb(texts::mediaEnded);
    case playstate::transitioning:
        return text::utf8ToGb(texts::connecting);
    case playstate::ready:
        return text::utf8ToGb(texts::ready);
    default:
        return {};
    }
}

double MediaPlayer::currentPosition()
{
    processEvents();
    double seconds = 0;
    if (!songLoaded() || mpv_get_property(handle_.get(), "time-pos", MPV_FORMAT_DOUBLE, &seconds) < 0)
        return 0;
    // NaN, infinite, zero and negative positions are all reported as 0.
    return std::isfinite(seconds) && seconds > 0 ? seconds : 0;
}

double MediaPlayer::duration()
{
    processEvents();
    if (!songLoaded())
        return 0;
    // The observed property keeps duration_ current. Only when no change event has come since the
    // song loaded is it read directly, once; a failed read is cached as 0 until the next change
    // event.
    if (!durationKnown_) {
        if (mpv_get_property(handle_.get(), "duration", MPV_FORMAT_DOUBLE, &duration_) < 0)
            duration_ = 0;
        durationKnown_ = true;
    }
    return std::isfinite(duration_) && duration_ > 0 ? duration_ : 0;
}

std::string MediaPlayer::tag(const char *key)
{
    processEvents();
    if (!songLoaded())
        return {};
    // For example, key "title" reads metadata/by-key/title. A missing key gives an empty text, and
    // mpv's allocated copy is freed before the result is cut to kMaxTagBytes.
    const std::string name = std::string("metadata/by-key/") + key;
    char *value = nullptr;
    if (mpv_get_property(handle_.get(), name.c_str(), MPV_FORMAT_STRING, &value) < 0 || !value)
        return {};
    std::string utf8(value);
    mpv_free(value);
    truncateUtf8(utf8, kMaxTagBytes);
    return utf8;
}

text::GbString MediaPlayer::tagOr(const char *key, const text::GbString &fallback)
{
    const std::string value = tag(key);
    // An empty tag counts as missing, so a stream whose title is "" shows the fallback.
    return value.empty() ? fallback : text::utf8ToGb(value);
}

text::GbString MediaPlayer::title()
{
    return tagOr("title", text::utf8ToGb(texts::unknownTitle));
}

text::GbString MediaPlayer::author()
{
    return tagOr("artist", text::utf8ToGb(texts::unknownAuthor));
}

text::GbString MediaPlayer::rightsText()
{
    return tagOr("copyright", text::utf8ToGb(texts::unknownRights));
}

text::GbString MediaPlayer::mediaType()
{
    processEvents();
    return text::utf8ToGb(songLoaded() ? texts::audioType : texts::unknownType);
}

text::GbString MediaPlayer::bitrate()
{
    processEvents();
    double bitsPerSecond = 0;
    // A rate is reported only for a loaded song that mpv has a value for; everything else becomes
    // 0 kbit/sec through bitrateText.
    if (!songLoaded()
        || mpv_get_property(handle_.get(), "audio-bitrate", MPV_FORMAT_DOUBLE, &bitsPerSecond) < 0)
        bitsPerSecond = 0;
    return bitrateText(bitsPerSecond);
}

text::GbString MediaPlayer::bufferingCount()
{
    processEvents();
    // Before any song has been opened the text is empty, which keeps that case apart from "0".
    if (!handle_ || phase_ == Phase::NotOpened)
        return {};
    return std::to_string(bufferingCount_);
}

text::GbString MediaPlayer::bufferingProgress()
{
    processEvents();
    if (!handle_ || phase_ == Phase::NotOpened)
        return {};
    std::int64_t percent = 0;
    if (!songLoaded()
        || mpv_get_property(handle_.get(), "cache-buffering-state", MPV_FORMAT_INT64, &percent) < 0)
        percent = 0;
    // mpv's percentage is clamped to 0..100 before it is turned into text.
    return std::to_string(std::clamp<std::int64_t>(percent, 0, 100));
}

text::GbString MediaPlayer::formatTime(std::int64_t seconds)
{
    const std::int64_t n = std::max<std::int64_t>(seconds, 0);
    // Minutes are never folded into hours: 3725 s gives "62:05". Negative input gives "00:00".
    return twoDigits(n / 60) + ":" + twoDigits(n % 60);
}

int MediaPlayer::parseTime(std::string_view text)
{
    std::size_t end = 0;
    // Only the first five characters are read, counted with text::charLength so multi-byte
    // characters are never split. "03:25" gives 205 and "3:7x" gives 187; text without ':' gives
    // 0.
    for (int chars = 0; chars < 5 && end < text.size(); ++chars)
        end += text::charLength(text, end);
    // ':' never occurs inside a multi-byte GB18030 character, so a byte search is safe
    const std::string_view head = text.substr(0, end);
    const std::size_t colon = head.find(':');
    if (colon == std::string_view::npos)
        return 0;
    const std::string_view rest = head.substr(colon + 1);
    return leadingInt(head.substr(0, colon)) * 60 + leadingInt(rest.substr(0, rest.find(':')));
}

text::GbString MediaPlayer::bitrateText(double bitsPerSecond)
{
    std::int64_t kbits = 0;
    // Non-positive, NaN and very large rates (1e15 or more) give 0. Otherwise the bits are
    // truncated to whole kbit, so 128900 gives "128 kbit/sec".
    if (bitsPerSecond > 0 && bitsPerSecond < 1e15)
        kbits = static_cast<std::int64_t>(bitsPerSecond) / 1000;
    return std::to_string(kbits) + " kbit/sec";
}

} // namespace sorvane::playback
