#include "web/TransferWorker.h"

#include "web/Curl.h"
#include "web/CurlGlobal.h"
#include "web/Limits.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

namespace sorvane::web {

namespace {

using Finished = std::function<void(detail::TransferReply)>;

// Longest sleep of the worker between two looks at its transfers. libcurl shortens it to
// its own next time-out while transfers run and curl_multi_wakeup ends it at once, so an
// idle worker only wakes this seldom.
constexpr int kPollMs = 60000;

// Idle connections kept for reuse. Each one also holds the server's side of it open, and a
// small server (such as the program's own local station) serves only a few at a time.
constexpr long kIdleConnections = 4;

struct Pending
{
    TransferWorker::Id id;
    detail::TransferSpec spec; // followRedirects off: the worker follows those on the site
    Finished done;
    long redirects = 0; // followed so far
};

// One transfer in the multi handle: taken out of it before its easy handle goes.
class Running
{
public:
    Running(CURLM *multi, Pending job)
        : m_multi(multi)
        , m_easy(curl_easy_init())
        , m_setup(std::make_unique<detail::TransferSetup>(m_easy.get(), job.spec))
        , m_job(std::move(job))
    {
        // An abort must not wait for a name lookup that hangs: libcurl then leaves its
        // resolver thread to end by itself instead of joining it.
        m_added = m_setup->error().empty()
            && curl_easy_setopt(m_easy.get(), CURLOPT_QUICK_EXIT, 1L) == CURLE_OK
            && curl_multi_add_handle(m_multi, m_easy.get()) == CURLM_OK;
    }
    ~Running()
    {
        if (m_added)
            curl_multi_remove_handle(m_multi, m_easy.get());
        m_setup.reset();
    }
    Running(const Running &) = delete;
    Running &operator=(const Running &) = delete;

    bool added() const { return m_added; }
    CURL *easy() const { return m_easy.get(); }
    detail::TransferReply finish(CURLcode result) { return m_setup->finish(m_added ? result : CURLE_OK); }
    // The job as it was started, its `done` handed over.
    Pending takeJob() { return std::move(m_job); }
    bool followsOnTheSite() const { return !m_job.spec.followRedirects; }

private:
    CURLM *m_multi;
    detail::EasyHandle m_easy;
    std::unique_ptr<detail::TransferSetup> m_setup;
    Pending m_job;
    bool m_added = false;
};

bool isRedirect(const detail::TransferReply &reply)
{
    return reply.complete && reply.status / 100 == 3 && !reply.redirectUrl.empty();
}

} // namespace

struct TransferWorker::Impl
{
    CurlGlobal curl; // first in, last out
    detail::MultiHandle multi { curl_multi_init() };

    // Shared with the callers, under `mutex`.
    std::mutex mutex;
    std::condition_variable wakeUp; // when there is no multi handle or polling failed
    Id nextId = 1;
    std::vector<Pending> toStart;
    std::unordered_set<Id> toAbort;
    Id abortBelow = 0; // every id below this one is aborted
    bool stopping = false;

    // The worker's own.
    std::map<Id, std::unique_ptr<Running>> running;

    std::thread thread; // last: starts once the rest exists

    Impl()
    {
        if (multi)
            curl_multi_setopt(multi.get(), CURLMOPT_MAXCONNECTS, kIdleConnections);
    }

    Id start(detail::TransferSpec spec, Finished done)
    {
        Id id = 0;
        {
            std::lock_guard lock(mutex);
            id = nextId++;
            toStart.push_back({ id, std::move(spec), std::move(done), 0 });
        }
        wake();
        return id;
    }

    void wake()
    {
        if (multi)
            curl_multi_wakeup(multi.get());
        std::lock_guard lock(mutex);
        wakeUp.notify_all();
    }

    // True, and the abort forgotten, when `id` was aborted since the worker last looked.
    bool abortedMeanwhile(Id id)
    {
        std::lock_guard lock(mutex);
        return id < abortBelow || toAbort.erase(id) > 0;
    }

    // Adds the transfer to the multi handle; one refused before any connection fails at once.
    void launch(Pending job)
    {
        const Id id = job.id;
        auto transfer = std::make_unique<Running>(multi.get(), std::move(job));
        Running &t = *transfer;
        running.insert_or_assign(id, std::move(transfer));
        if (!t.added())
            finish(id, t, CURLE_OK);
    }

    void finish(Id id, Running &transfer, CURLcode result)
    {
        detail::TransferReply reply = transfer.finish(result);
        const bool onTheSite = transfer.followsOnTheSite();
        Pending job = transfer.takeJob();
        running.erase(id); // out of the multi handle before anything else runs
        if (onTheSite && isRedirect(reply)) {
            // Followed only to the same scheme, host and port, never off the site.
            if (job.redirects < kMaxRedirects && detail::sameOrigin(reply.redirectUrl, job.spec.url)) {
                job.spec.url = std::move(reply.redirectUrl);
                ++job.redirects;
                launch(std::move(job));
                return;
            }
            reply = {};
            reply.error = "redirect off the site or too many redirects";
        }
        if (!abortedMeanwhile(id))
            job.done(std::move(reply));
    }

    void run()
    {
        for (;;) {
            std::vector<Pending> starts;
            std::unordered_set<Id> aborts;
            Id below = 0;
            {
                std::unique_lock lock(mutex);
                if (!multi)
                    wakeUp.wait(lock, [this] { return stopping || !toStart.empty() || !toAbort.empty(); });
                if (stopping)
                    break;
                starts.swap(toStart);
                aborts.swap(toAbort);
                below = abortBelow;
            }
            for (Id id : aborts)
                running.erase(id);
            std::erase_if(running, [below](const auto &entry) { return entry.first < below; });

            for (Pending &job : starts)
                launch(std::move(job));
            if (!multi)
                continue;

            int active = 0;
            curl_multi_perform(multi.get(), &active);
            int queued = 0;
            while (CURLMsg *msg = curl_multi_info_read(multi.get(), &queued)) {
                if (msg->msg != CURLMSG_DONE)
                    continue;
                const auto it = std::find_if(running.begin(), running.end(),
                    [easy = msg->easy_handle](const auto &entry) { return entry.second->easy() == easy; });
                if (it != running.end())
                    finish(it->first, *it->second, msg->data.result);
            }
            if (curl_multi_poll(multi.get(), nullptr, 0, kPollMs, nullptr) != CURLM_OK) {
                // Waiting on the sockets failed: look again a little later rather than spin.
                std::unique_lock lock(mutex);
                wakeUp.wait_for(lock, std::chrono::milliseconds(10), [this] { return stopping; });
            }
        }
        running.clear();
    }
};

TransferWorker::TransferWorker()
    : m_impl(std::make_unique<Impl>())
{
    m_impl->thread = std::thread([impl = m_impl.get()] { impl->run(); });
    // Named for those who read the program's threads (top -H, /proc/PID/task/*/comm).
    pthread_setname_np(m_impl->thread.native_handle(), "web transfers");
}

TransferWorker::~TransferWorker()
{
    {
        std::lock_guard lock(m_impl->mutex);
        m_impl->stopping = true;
    }
    m_impl->wake();
    m_impl->thread.join();
}

TransferWorker::Id TransferWorker::getText(std::string url, TextDone done)
{
    return m_impl->start(
        detail::plainGet(std::move(url)), [done = std::move(done)](detail::TransferReply reply) {
            if (!reply.complete || reply.status < 200 || reply.status > 299)
                done(std::nullopt);
            else
                done(detail::replyText(reply));
        });
}

TransferWorker::Id TransferWorker::download(std::string url, BytesDone done, Redirects redirects)
{
    detail::TransferSpec spec = detail::downloadGet(std::move(url));
    spec.followRedirects = redirects == Redirects::Anywhere;
    return m_impl->start(std::move(spec), [done = std::move(done)](detail::TransferReply reply) {
        done(detail::downloadedBody(std::move(reply)));
    });
}

void TransferWorker::abort(Id id)
{
    Finished dropped; // destroyed outside the lock
    {
        std::lock_guard lock(m_impl->mutex);
        auto &pending = m_impl->toStart;
        const auto it
            = std::find_if(pending.begin(), pending.end(), [id](const Pending &p) { return p.id == id; });
        if (it != pending.end()) {
            dropped = std::move(it->done);
            pending.erase(it);
            return;
        }
        if (id == 0 || id >= m_impl->nextId || id < m_impl->abortBelow)
            return;
        m_impl->toAbort.insert(id);
    }
    m_impl->wake();
}

void TransferWorker::abortAll()
{
    std::vector<Pending> dropped; // destroyed outside the lock
    {
        std::lock_guard lock(m_impl->mutex);
        dropped.swap(m_impl->toStart);
        m_impl->abortBelow = m_impl->nextId;
        m_impl->toAbort.clear();
    }
    m_impl->wake();
}

} // namespace sorvane::web
