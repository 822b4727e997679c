#include "service/RadioClient.h"

#include "service/Replies.h"
#include "service/Urls.h"
#include "web/TransferWorker.h"

#include <any>
#include <unordered_map>
#include <utility>

namespace sorvane::service {

struct RadioClient::Impl
{
    // The `done` of every live ticket, kept and run on the owning thread only. Results
    // posted to that thread hold it too, since they may run after the client is gone.
    struct Live
    {
        web::TransferWorker::Id transfer = 0; // 0 when no transfer runs for it
        std::any done; // std::function<void(T)> for the request's result type T
    };
    using LiveTickets = std::unordered_map<Ticket, Live>;

    const Endpoints endpoints;
    const Post post;
    const std::shared_ptr<LiveTickets> live = std::make_shared<LiveTickets>();
    Ticket lastTicket = 0;
    web::TransferWorker worker; // last: joined before the rest goes

    Impl(Endpoints e, Post p)
        : endpoints(std::move(e))
        , post(std::move(p))
    {
    }

    template <class T> Ticket track(std::function<void(T)> done)
    {
        const Ticket ticket = ++lastTicket;
        (*live)[ticket].done = std::move(done);
        return ticket;
    }

    // Any thread: hands `result` of `ticket` to the owning thread, where its `done` runs
    // unless the ticket was cancelled meanwhile.
    template <class T> void deliver(Ticket ticket, T result) const
    {
        post([live = live, ticket, result = std::move(result)]() mutable {
            const auto it = live->find(ticket);
            if (it == live->end())
                return;
            auto done = std::any_cast<std::function<void(T)>>(std::move(it->second.done));
            live->erase(it);
            done(std::move(result));
        });
    }

    // A service request whose reply text (empty on failure) `read` turns into the result.
    template <class T, class Read>
    Ticket request(const std::string &url, std::function<void(T)> done, Read read)
    {
        const Ticket ticket = track(std::move(done));
        (*live)[ticket].transfer
            = worker.getText(url, [this, ticket, read](std::optional<text::GbString> reply) {
                  deliver<T>(ticket, read(reply.value_or(text::GbString())));
              });
        return ticket;
    }

    // The result without any request.
    template <class T> Ticket answer(std::function<void(T)> done, T result)
    {
        const Ticket ticket = track(std::move(done));
        deliver<T>(ticket, std::move(result));
        return ticket;
    }
};

RadioClient::RadioClient(Endpoints endpoints, Post post)
    : m_impl(std::make_unique<Impl>(std::move(endpoints), std::move(post)))
{
}

RadioClient::~RadioClient()
{
    // The callers' callables go here, on the owning thread; results still on their way
    // find no ticket. The worker is joined when m_impl goes.
    m_impl->live->clear();
}

const Endpoints &RadioClient::endpoints() const
{
    return m_impl->endpoints;
}

RadioClient::Ticket RadioClient::channelName(
    const text::GbString &channelId, std::function<void(text::GbString)> done)
{
    return m_impl->request(channelInfoUrl(m_impl->endpoints.serviceBase, channelId), std::move(done),
        [](const text::GbString &reply) { return parseChannelName(reply); });
}

RadioClient::Ticket RadioClient::firstSong(const text::GbString &channelId, std::function<void(Song)> done)
{
    return m_impl->request(playlistUrl(m_impl->endpoints.serviceBase, channelId), std::move(done),
        [](const text::GbString &reply) { return parseSong(reply); });
}

RadioClient::Ticket RadioClient::lyrics(
    const text::GbString &sid, const text::GbString &ssid, std::function<void(text::GbString)> done)
{
    if (sid.empty())
        return m_impl->answer(std::move(done), text::GbString());
    return m_impl->request(lyricUrl(m_impl->endpoints.serviceBase, sid, ssid), std::move(done),
        [](const text::GbString &reply) { return reply; });
}

RadioClient::Ticket RadioClient::shareLink(
    const text::GbString &sid, const text::GbString &ssid, std::function<void(std::string)> done)
{
    return m_impl->request(songPageUrl(m_impl->endpoints.serviceBase, sid, ssid), std::move(done),
        [base = m_impl->endpoints.serviceBase, sid](const text::GbString &reply) {
            return service::shareLink(base, parseShareChannelId(reply), sid);
        });
}

RadioClient::Ticket RadioClient::similarChannel(
    const text::GbString &albumLink, std::function<void(text::GbString)> done)
{
    Impl &d = *m_impl;
    const std::optional<std::string> page = albumPageUrl(d.endpoints.musicBase, albumLink);
    if (!page)
        return d.answer(std::move(done), text::GbString());
    const Ticket ticket = d.track(std::move(done));
    // Redirects stay on the music site: only its own page names the channel.
    d.live->at(ticket).transfer = d.worker.download(
        *page,
        [&d, ticket](std::optional<std::string> bytes) {
            d.deliver<text::GbString>(
                ticket, bytes ? parseSimilarChannelId(text::toGb(*bytes, "utf-8")) : text::GbString());
        },
        web::TransferWorker::Redirects::SameSite);
    return ticket;
}

RadioClient::Ticket RadioClient::cover(const text::GbString &address, std::function<void(std::string)> done)
{
    Impl &d = *m_impl;
    if (!isWebAddress(address))
        return d.answer(std::move(done), std::string());
    const Ticket ticket = d.track(std::move(done));
    d.live->at(ticket).transfer = d.worker.download(address, [&d, ticket](std::optional<std::string> bytes) {
        d.deliver<std::string>(ticket, bytes.value_or(std::string()));
    });
    return ticket;
}

void RadioClient::cancel(Ticket ticket)
{
    const auto it = m_impl->live->find(ticket);
    if (it == m_impl->live->end())
        return;
    const web::TransferWorker::Id transfer = it->second.transfer;
    m_impl->live->erase(it);
    if (transfer != 0)
        m_impl->worker.abort(transfer);
}

void RadioClient::cancelAll()
{
    m_impl->live->clear();
    m_impl->worker.abortAll();
}

} // namespace sorvane::service
