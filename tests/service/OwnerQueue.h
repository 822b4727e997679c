// The owning thread of a radio client in tests: the test thread runs what the client
// posts, as the GUI thread's event loop does in the program.
#pragma once

#include "service/RadioClient.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace sorvane::service::test {

using namespace std::chrono_literals;

// Waits, running nothing, until `condition` holds; false when `limit` passed first.
inline bool waitFor(const std::function<bool()> &condition, std::chrono::milliseconds limit = 5s)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// The owning thread's queue.
class OwnerQueue
{
public:
    RadioClient::Post post()
    {
        return [this](std::function<void()> f) {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(std::move(f));
            m_cv.notify_all();
        };
    }

    // Runs posted callables until `until` holds; false when `limit` passed first.
    bool runUntil(const std::function<bool()> &until, std::chrono::milliseconds limit = 10s)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!until()) {
            std::function<void()> next;
            {
                std::unique_lock lock(m_mutex);
                if (!m_cv.wait_until(lock, end, [this] { return !m_queue.empty(); }))
                    return until();
                next = std::move(m_queue.front());
                m_queue.pop_front();
            }
            next();
        }
        return true;
    }

    // Runs whatever is posted during `time`.
    void runFor(std::chrono::milliseconds time)
    {
        runUntil([] { return false; }, time);
    }

    // Waits, running nothing, until `count` callables wait.
    bool waitPosted(std::size_t count, std::chrono::milliseconds limit = 10s)
    {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, limit, [&] { return m_queue.size() >= count; });
    }

    // Runs what waits now.
    void drain()
    {
        std::deque<std::function<void()>> now;
        {
            std::lock_guard lock(m_mutex);
            now.swap(m_queue);
        }
        for (auto &f : now)
            f();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<std::function<void()>> m_queue;
};

// Asks through `ask` (which takes the `done` callable) and runs the queue until the
// answer came; the empty value when it did not come within 10 s.
template <class T, class Ask> T answerOf(OwnerQueue &queue, Ask ask)
{
    std::optional<T> got;
    ask([&got](T value) { got = std::move(value); });
    queue.runUntil([&] { return got.has_value(); });
    return got.value_or(T {});
}

} // namespace sorvane::service::test
