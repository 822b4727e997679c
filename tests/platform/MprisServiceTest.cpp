/*
 * Tests MprisService as a desktop media widget sees it over the session bus. The fixture registers
 * the service on the main thread, and Client opens a second named bus connection whose blocking
 * D-Bus calls run on a worker thread while the main thread keeps processing events so the service
 * can answer. Properties are read through the standard Properties Get call, methods are checked
 * for a plain reply, and ChangeRecorder collects PropertiesChanged signals so tests can count and
 * order what the service announced. The last two tests build their own services to cover an
 * unreachable bus and a name that another connection already holds.
 */
#include "platform/MprisService.h"

#include "GuiTestApp.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>

using sorvane::platform::MprisService;
using sorvane::platform::PlaybackStatus;
using sorvane::platform::TrackMetadata;
using sorvane::platform::test::guiApp;
using sorvane::platform::test::processEventsUntil;

namespace {

// The well-known bus name the service must claim and the object path every call goes to; the
// interface names are the MPRIS root, player and standard properties interfaces.
const QString service = QStringLiteral("org.mpris.MediaPlayer2.sorvane");
const QString path = QStringLiteral("/org/mpris/MediaPlayer2");
const QString rootInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// Collects PropertiesChanged as a desktop widget would see it.
class ChangeRecorder : public QObject
{
    Q_OBJECT
public:
    // Each entry holds the interface name and the changed-properties map of one PropertiesChanged
    // signal, in arrival order; the invalidated list is ignored.
    QList<QPair<QString, QVariantMap>> changes;

public Q_SLOTS:
    void onChanged(const QString &interface, const QVariantMap &changed, const QStringList &)
    {
        changes.append({ interface, changed });
    }
};

// The media-widget side: its own bus connection, driven from a thread of its own because
// its calls block until the service, which lives on this thread, has answered.
class Client
{
public:
    // A named connection separate from the service's own, so calls and signals really cross the
    // bus; the destructor disconnects by the same name.
    Client()
        : m_bus(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("mpris-test-client")))
    {
    }
    ~Client() { QDBusConnection::disconnectFromBus(QStringLiteral("mpris-test-client")); }

    QDBusConnection &bus() { return m_bus; }

    // Starts work on a new thread and returns its result; result starts default-constructed and is
    // captured by reference, and the thread is joined before it is returned. The event loop runs
    // meanwhile so the service on this thread can answer.
    template <typename Work> auto run(Work work)
    {
        decltype(work()) result {};
        std::unique_ptr<QThread> thread(QThread::create([&] { result = work(); }));
        thread->start();
        EXPECT_TRUE(processEventsUntil([&] { return thread->isFinished(); }));
        thread->wait();
        return result;
    }

    // Gives an invalid QVariant when the Get call fails, so a missing property compares unequal to
    // any expected value.
    QVariant property(const QString &interface, const QString &name)
    {
        return run([&] {
            QDBusInterface properties(service, path, propertiesInterface, m_bus);
            const QDBusReply<QDBusVariant> reply = properties.call(QStringLiteral("Get"), interface, name);
            return reply.isValid() ? reply.value().variant() : QVariant();
        });
    }

    // Metadata comes as a D-Bus dictionary wrapped in QDBusArgument and must be demarshalled with
    // qdbus_cast before keys can be looked up.
    QVariantMap metadata()
    {
        const QVariant raw = property(playerInterface, QStringLiteral("Metadata"));
        return qdbus_cast<QVariantMap>(raw.value<QDBusArgument>());
    }

    // Empty string on success, otherwise the error text, so a failed call prints its reason in the
    // test output.
    QString call(const QString &interface, const QString &method)
    {
        return run([&] {
            QDBusInterface object(service, path, interface, m_bus);
            const QDBusMessage reply = object.call(method);
            return reply.type() == QDBusMessage::ReplyMessage ? QString() : reply.errorMessage();
        });
    }

    // The value is wrapped in QDBusVariant because Properties Set takes a variant; true means the
    // service replied without error.
    bool setVolume(double volume)
    {
        return run([&] {
            QDBusInterface properties(service, path, propertiesInterface, m_bus);
            const QDBusMessage reply = properties.call(QStringLiteral("Set"), playerInterface,
                QStringLiteral("Volume"), QVariant::fromValue(QDBusVariant(volume)));
            return reply.type() == QDBusMessage::ReplyMessage;
        });
    }

private:
    QDBusConnection m_bus;
};

class MprisServiceTest : public ::testing::Test
{
protected:
    // Fails with a hint when no session bus is reachable; the service then registers on the
    // default session bus.
    void SetUp() override
    {
        guiApp();
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
        ASSERT_TRUE(m_service.registerOn());
    }

    // Declared before m_client, so the client and its connection are destroyed first.
    MprisService m_service;
    Client m_client;
};

} // namespace

TEST_F(MprisServiceTest, AnnouncesItselfAndWhatItCanDo)
{
    EXPECT_TRUE(m_client.bus().interface()->isServiceRegistered(service).value());
    // The defaults before the program feeds anything in: stopped, full volume, position zero, and
    // only Next, Play and Pause among the transport actions.
    const struct
    {
        const QString &interface;
        const char *name;
        QVariant expected;
    } cases[] = {
        { rootInterface, "Identity", QStringLiteral("Sorvane") },
        { rootInterface, "DesktopEntry", QStringLiteral("io.github.sorvane.Sorvane") },
        { rootInterface, "CanQuit", true },
        { rootInterface, "CanRaise", true },
        { playerInterface, "PlaybackStatus", QStringLiteral("Stopped") },
        { playerInterface, "CanGoNext", true },
        { playerInterface, "CanPlay", true },
        { playerInterface, "CanPause", true },
        { playerInterface, "CanControl", true },
        { playerInterface, "CanSeek", false },
        { playerInterface, "CanGoPrevious", false },
        { playerInterface, "Volume", 1.0 },
        { playerInterface, "Position", qlonglong(0) },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m_client.property(c.interface, QString::fromLatin1(c.name)), c.expected);
    }
    // With no track set, the track id is the NoTrack path that MPRIS reserves for that case.
    EXPECT_EQ(m_client.metadata().value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(),
        QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));
}

TEST_F(MprisServiceTest, ShowsTheStateTheProgramFeedsIn)
{
    // MPRIS lengths are in microseconds, so 269,000,000 is a song of 269 seconds.
    m_service.setMetadata({ QStringLiteral("晴天"), QStringLiteral("周杰伦"), QStringLiteral("叶惠美"),
        QStringLiteral("https://img.example/cover.jpg"), 269'000'000 });
    m_service.setPlaybackStatus(PlaybackStatus::Paused);
    m_service.setVolume(0.37);
    // Position is read through this callback when a client asks; 61,900,000 microseconds is 61.9
    // seconds.
    m_service.setPositionProvider([] { return qint64(61'900'000); });

    const QVariantMap meta = m_client.metadata();
    EXPECT_EQ(meta.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("晴天"));
    EXPECT_EQ(
        meta.value(QStringLiteral("xesam:artist")).toStringList(), QStringList { QStringLiteral("周杰伦") });
    EXPECT_EQ(meta.value(QStringLiteral("xesam:album")).toString(), QStringLiteral("叶惠美"));
    EXPECT_EQ(meta.value(QStringLiteral("mpris:artUrl")).toString(),
        QStringLiteral("https://img.example/cover.jpg"));
    // mpris:length must travel as a 64-bit integer, so its type is checked and not just its value.
    EXPECT_EQ(meta.value(QStringLiteral("mpris:length")).metaType().id(), QMetaType::LongLong);
    EXPECT_EQ(meta.value(QStringLiteral("mpris:length")).toLongLong(), 269'000'000);
    const QString firstTrack = meta.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path();
    // The track id must be an object path of its own once a track is set, not NoTrack.
    EXPECT_TRUE(firstTrack.startsWith(QLatin1Char('/')));
    EXPECT_NE(firstTrack, QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));

    EXPECT_EQ(m_client.property(playerInterface, QStringLiteral("PlaybackStatus")), QStringLiteral("Paused"));
    EXPECT_EQ(m_client.property(playerInterface, QStringLiteral("Volume")), 0.37);
    EXPECT_EQ(m_client.property(playerInterface, QStringLiteral("Position")), qlonglong(61'900'000));

    // The next song: a fresh track id; what the service did not send is left out.
    m_service.setMetadata({ QStringLiteral("无题"), {}, {}, QStringLiteral("javascript:alert(1)"), 0 });
    const QVariantMap next = m_client.metadata();
    EXPECT_NE(next.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(), firstTrack);
    EXPECT_EQ(next.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("无题"));
    for (const char *absent : { "xesam:artist", "xesam:album", "mpris:artUrl", "mpris:length" })
        EXPECT_FALSE(next.contains(QString::fromLatin1(absent))) << absent;

    // The cover arrives later for the same track; an unsafe address removes it again.
    const QString trackId = next.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path();
    // setArtUrl changes only the cover; the track id stays the same.
    m_service.setArtUrl(QStringLiteral("file:///home/a/.cache/sorvane/cover-a.jpg"));
    QVariantMap withCover = m_client.metadata();
    EXPECT_EQ(withCover.value(QStringLiteral("mpris:artUrl")).toString(),
        QStringLiteral("file:///home/a/.cache/sorvane/cover-a.jpg"));
    EXPECT_EQ(withCover.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(), trackId);
    // A URL the service refuses removes the cover key instead of keeping the previous one.
    m_service.setArtUrl(QStringLiteral("javascript:alert(1)"));
    EXPECT_FALSE(m_client.metadata().contains(QStringLiteral("mpris:artUrl")));
}

TEST_F(MprisServiceTest, RemoteCallsBecomeRequests)
{
    // Each remote method must raise exactly one request signal on the service.
    const struct
    {
        const QString &interface;
        const char *method;
        void (MprisService::*signal)();
    } cases[] = {
        { rootInterface, "Raise", &MprisService::raiseRequested },
        { rootInterface, "Quit", &MprisService::quitRequested },
        { playerInterface, "Next", &MprisService::nextRequested },
        { playerInterface, "Pause", &MprisService::pauseRequested },
        { playerInterface, "Play", &MprisService::playRequested },
        { playerInterface, "PlayPause", &MprisService::playPauseRequested },
        { playerInterface, "Stop", &MprisService::stopRequested },
    };
    // One spy per signal, so each call can be checked to emit its own signal and no other; spies
    // are cleared after every case.
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (const auto &c : cases)
        spies.push_back(std::make_unique<QSignalSpy>(&m_service, c.signal));

    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].method);
        EXPECT_EQ(m_client.call(cases[i].interface, QString::fromLatin1(cases[i].method)), QString());
        for (size_t j = 0; j < spies.size(); ++j)
            EXPECT_EQ(spies[j]->count(), j == i ? 1 : 0) << cases[j].method;
        for (auto &spy : spies)
            spy->clear();
    }
    // Previous is answered without error yet raises no signal, while CanGoPrevious reads false.
    EXPECT_EQ(m_client.call(playerInterface, QStringLiteral("Previous")), QString());
    for (auto &spy : spies)
        EXPECT_EQ(spy->count(), 0);
}

TEST_F(MprisServiceTest, VolumeFromAClientIsAskedForClampedAndShownOnlyOnceTheProgramSetsIt)
{
    QSignalSpy requests(&m_service, &MprisService::volumeRequested);
    const struct
    {
        double sent;
        double requested;
    } cases[] = { { 0.5, 0.5 }, { 1.7, 1.0 }, { -0.2, 0.0 } };
    // Values outside 0 to 1 are clamped before volumeRequested is emitted: 1.7 is asked for as 1.0
    // and -0.2 as 0.0.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sent);
        ASSERT_TRUE(m_client.setVolume(c.sent));
        ASSERT_EQ(requests.count(), 1);
        EXPECT_EQ(requests.takeFirst().at(0).toDouble(), c.requested);
    }
    // Volume still reads the default 1.0 because a client's Set only emits a request; only the
    // program's own setVolume changes it.
    EXPECT_EQ(m_client.property(playerInterface, QStringLiteral("Volume")), 1.0);
}

TEST_F(MprisServiceTest, EveryChangeIsAnnouncedOnce)
{
    ChangeRecorder recorder;
    // QDBusConnection::connect takes the slot by its signature string, which must match
    // onChanged's parameters or no signal arrives.
    ASSERT_TRUE(m_client.bus().connect(service, path, propertiesInterface,
        QStringLiteral("PropertiesChanged"), &recorder, SLOT(onChanged(QString, QVariantMap, QStringList))));

    m_service.setPlaybackStatus(PlaybackStatus::Playing);
    // Setters compare with the current value and send nothing when it is unchanged.
    m_service.setPlaybackStatus(PlaybackStatus::Playing); // no change, no signal
    m_service.setVolume(0.5);
    m_service.setVolume(0.5);
    m_service.setMetadata({ QStringLiteral("晴天"), QStringLiteral("周杰伦"), {}, {}, 1 });
    m_service.setPlaybackStatus(PlaybackStatus::Paused);

    // Signals keep their order on the bus: once the last change is in, so is any
    // duplicate that should not have been sent.
    const QVariantMap last { { QStringLiteral("PlaybackStatus"), QStringLiteral("Paused") } };
    // Bus signals keep their order, so waiting for Paused as the last entry means every earlier
    // signal has arrived.
    ASSERT_TRUE(processEventsUntil(
        [&] { return !recorder.changes.isEmpty() && recorder.changes.last().second == last; }));
    // Four signals: Playing, Volume 0.5, Metadata and Paused; the repeated setters added none.
    ASSERT_EQ(recorder.changes.size(), 4);
    for (const auto &change : std::as_const(recorder.changes))
        EXPECT_EQ(change.first, playerInterface);
    EXPECT_EQ(recorder.changes[0].second,
        (QVariantMap { { QStringLiteral("PlaybackStatus"), QStringLiteral("Playing") } }));
    EXPECT_EQ(recorder.changes[1].second, (QVariantMap { { QStringLiteral("Volume"), 0.5 } }));
    // The Metadata value inside the changed map is still a QDBusArgument and must be demarshalled
    // like a Get reply.
    const QVariantMap meta
        = qdbus_cast<QVariantMap>(recorder.changes[2].second.value(QStringLiteral("Metadata")));
    EXPECT_EQ(meta.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("晴天"));
}

TEST_F(MprisServiceTest, CapabilitiesThatChangeAreAnnouncedTogether)
{
    ChangeRecorder recorder;
    ASSERT_TRUE(m_client.bus().connect(service, path, propertiesInterface,
        QStringLiteral("PropertiesChanged"), &recorder, SLOT(onChanged(QString, QVariantMap, QStringList))));

    // Only flags that differ from the current values are sent, all in one signal: this call
    // changes just CanPause, the repeat sends nothing, and the third turns off CanPlay and
    // CanGoNext together.
    m_service.setCapabilities({ true, false, true }); // nothing plays: nothing to pause
    m_service.setCapabilities({ true, false, true });
    m_service.setCapabilities({ false, false, false });
    m_service.setVolume(0.25); // a marker: every signal before it has arrived with it

    ASSERT_TRUE(processEventsUntil([&] {
        return !recorder.changes.isEmpty()
            && recorder.changes.last().second.contains(QStringLiteral("Volume"));
    }));
    // Three signals in all: two for capabilities and the volume marker.
    ASSERT_EQ(recorder.changes.size(), 3);
    EXPECT_EQ(recorder.changes[0].second, (QVariantMap { { QStringLiteral("CanPause"), false } }));
    EXPECT_EQ(recorder.changes[1].second,
        (QVariantMap { { QStringLiteral("CanPlay"), false }, { QStringLiteral("CanGoNext"), false } }));
    EXPECT_EQ(m_client.property(playerInterface, QStringLiteral("CanPlay")), false);
    EXPECT_EQ(m_client.property(playerInterface, QStringLiteral("CanGoNext")), false);
    // CanSeek stays false whatever setCapabilities was given.
    EXPECT_EQ(m_client.property(playerInterface, QStringLiteral("CanSeek")), false);
}

TEST(MprisServiceWithoutBus, RegistrationFailsQuietlyAndTheSettersStillWork)
{
    guiApp();
    // A socket path that doesn't exist, so this connection never connects.
    const QDBusConnection none = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("mpris-no-bus"));
    MprisService mpris;
    // registerOn returns false on a disconnected bus, yet the setters and getters still keep the
    // service's own state.
    EXPECT_FALSE(mpris.registerOn(none));
    mpris.setPlaybackStatus(PlaybackStatus::Playing);
    mpris.setMetadata({ QStringLiteral("晴天"), {}, {}, {}, 0 });
    mpris.setVolume(0.2);
    EXPECT_EQ(mpris.playbackStatus(), PlaybackStatus::Playing);
    EXPECT_EQ(mpris.volume(), 0.2);
    QDBusConnection::disconnectFromBus(QStringLiteral("mpris-no-bus"));
}

TEST(MprisServiceWithoutBus, NameHeldByAnotherConnectionRefusesTheSecond)
{
    guiApp();
    MprisService first;
    ASSERT_TRUE(first.registerOn());
    // A second session connection under its own name has its own unique bus name, so it competes
    // with the first service for the well-known name.
    QDBusConnection other
        = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("mpris-other"));
    {
        MprisService second;
        // Claiming the name fails while first holds it, and the service reports itself
        // unregistered.
        EXPECT_FALSE(second.registerOn(other));
        EXPECT_FALSE(second.isRegistered());
    }
    // The refused one left the first one's name and object alone.
    EXPECT_TRUE(other.interface()->isServiceRegistered(service).value());
    // The bus processes the release after unregister returns, so the check waits until the other
    // connection sees the name gone.
    first.unregister();
    EXPECT_TRUE(processEventsUntil([&] { return !other.interface()->isServiceRegistered(service).value(); }));
    QDBusConnection::disconnectFromBus(QStringLiteral("mpris-other"));
}

#include "MprisServiceTest.moc"
