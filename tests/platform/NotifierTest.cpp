/*
 * Tests Notifier against a real dunst server, started for each test with a generated config, and
 * reads back what was displayed through dunstctl's history. The tests that expect a notification
 * call guiApp, start Dunst so the notification bus name is taken, then build a Notifier. They wait
 * on its shown or failed signal with processEventsUntil before reading the history. Dunst::shown
 * closes everything first, because dunst lists only closed notifications, and reverses the history
 * so the oldest entry comes first. The markup setting chosen per test decides whether the body
 * comes back escaped or exactly as sent.
 */
#include "platform/Notifier.h"

#include "GuiTestApp.h"

#include <QDBusConnectionInterface>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

using sorvane::platform::Notifier;
using sorvane::platform::SongNotification;
using sorvane::platform::test::guiApp;
using sorvane::platform::test::processEventsUntil;

namespace {

// Whether this name is registered on the session bus is how the helpers tell that dunst has come
// up or gone away.
const QString notificationsService = QStringLiteral("org.freedesktop.Notifications");

bool serverOnBus()
{
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(notificationsService);
}

// A real notification server, dunst, on the test's X server and session bus.
class Dunst
{
public:
    // `markup`: dunst's "markup" setting, "full" or "no".
    explicit Dunst(const char *markup)
    {
        // The config lives in the temporary directory, so it is removed together with the Dunst
        // object.
        const QString config = m_dir.filePath(QStringLiteral("dunstrc"));
        QFile file(config);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The history_length setting keeps enough closed notifications around for shown() to read
        // back.
        file.write(QByteArray("[global]\n    markup = ") + markup + "\n    history_length = 50\n");
        file.close();
        // dunst's errors go to the test log, while its standard output is thrown away.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start(QStringLiteral("dunst"), { QStringLiteral("-config"), config });
        EXPECT_TRUE(m_process.waitForStarted());
        // Notifications sent before dunst owns the name would not reach it, so construction spins
        // the event loop until the name appears.
        EXPECT_TRUE(processEventsUntil(serverOnBus)) << "dunst did not take the bus name";
    }
    ~Dunst()
    {
        // Waiting for the bus name to disappear keeps the next test's Dunst from seeing this
        // instance's name still registered.
        m_process.terminate();
        m_process.waitForFinished(5000);
        EXPECT_TRUE(processEventsUntil([] { return !serverOnBus(); }));
    }

    // What dunst showed, oldest first: it lists a notification once it is closed.
    QList<QJsonObject> shown()
    {
        // close-all moves every open notification into the history, which is the only place
        // shown() can read from.
        run({ QStringLiteral("close-all") });
        QList<QJsonObject> entries;
        const QJsonDocument history = QJsonDocument::fromJson(run({ QStringLiteral("history") }));
        // The entries sit under data[0], newest first; prepending each one turns them into oldest
        // first.
        for (const QJsonValue &entry : history[QStringLiteral("data")][0].toArray())
            entries.prepend(entry.toObject());
        return entries;
    }

private:
    // Runs dunstctl to completion with a 5 second limit and returns its standard output; a timeout
    // is recorded as a failed expectation and whatever output exists is still returned.
    static QByteArray run(const QStringList &arguments)
    {
        QProcess ctl;
        ctl.start(QStringLiteral("dunstctl"), arguments);
        EXPECT_TRUE(ctl.waitForFinished(5000));
        return ctl.readAllStandardOutput();
    }

    QTemporaryDir m_dir;
    QProcess m_process;
};

// Each history field is an object holding its value under "data"; numeric values are turned into
// integer text so every field can be compared as a string.
QString field(const QJsonObject &entry, const char *name)
{
    const QJsonValue value = entry[QLatin1String(name)][QStringLiteral("data")];
    return value.isDouble() ? QString::number(value.toInteger()) : value.toString();
}

// Writes a 16x16 red PNG into dir and returns its path; the file lasts only as long as dir does.
QString coverFile(const QTemporaryDir &dir)
{
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString path = dir.filePath(QStringLiteral("cover-a.png"));
    EXPECT_TRUE(picture.save(path));
    return path;
}

} // namespace

// The shown signal's first argument must match for both songs, and dunst's history must hold a
// single entry carrying the second song, so the second song replaced the first instead of adding a
// new notification.
TEST(Notifier, EachSongReplacesTheLastWithTitleArtistAlbumAndCover)
{
    guiApp();
    Dunst dunst("full");
    QTemporaryDir dir;
    const QString cover = coverFile(dir);
    Notifier notifier;
    QSignalSpy shown(&notifier, &Notifier::shown);

    notifier.showSong({ QStringLiteral("第一首"), QStringLiteral("歌手"), QStringLiteral("专辑"),
        QUrl::fromLocalFile(cover).toString() });
    // Waiting for the first shown before sending the second makes this a test of replacement
    // rather than of two requests racing.
    ASSERT_TRUE(processEventsUntil([&] { return shown.count() == 1; }));
    notifier.showSong(
        { QStringLiteral("Rock & <Roll>"), QStringLiteral("AC/DC & Friends"), QString(), QString() });
    ASSERT_TRUE(processEventsUntil([&] { return shown.count() == 2; }));
    EXPECT_EQ(shown[1][0], shown[0][0]) << "the second song got a notification of its own";

    const QList<QJsonObject> history = dunst.shown();
    // One entry, because replacement left no separate entry for the first song.
    ASSERT_EQ(history.size(), 1);
    // With markup on, the summary comes back exactly as sent, while the body below comes back
    // escaped.
    EXPECT_EQ(field(history[0], "summary"), QStringLiteral("Rock & <Roll>"));
    // dunst reads the body as markup: the escaped text is what it shows as "&".
    EXPECT_EQ(field(history[0], "body"), QStringLiteral("AC/DC &amp; Friends"));
    EXPECT_EQ(field(history[0], "appname"), QStringLiteral("Sorvane"));
}

// With markup "no", the body is the artist and album joined by a newline and left unescaped, and
// the cover is passed on as a local path.
TEST(Notifier, CoverAndBodyOfAFreshNotification)
{
    guiApp();
    Dunst dunst("no");
    QTemporaryDir dir;
    const QString cover = coverFile(dir);
    Notifier notifier;
    QSignalSpy shown(&notifier, &Notifier::shown);
    notifier.showSong({ QStringLiteral("Title"), QStringLiteral("A & B"), QStringLiteral("<Album>"),
        QUrl::fromLocalFile(cover).toString() });
    ASSERT_TRUE(processEventsUntil([&] { return shown.count() == 1; }));

    const QList<QJsonObject> history = dunst.shown();
    ASSERT_EQ(history.size(), 1);
    // Without markup the server shows the text as it comes.
    EXPECT_EQ(field(history[0], "body"), QStringLiteral("A & B\n<Album>"));
    // The Notifier was given a file URL, yet dunst reports the plain local path.
    EXPECT_EQ(field(history[0], "icon_path"), cover);
}

TEST(Notifier, NothingWhileDisabledAndAFailureWithoutBus)
{
    guiApp();
    {
        // The session bus would start a server on demand; a connection that never
        // reached a bus shows the failure path.
        Notifier notifier(QDBusConnection(QStringLiteral("never-connected")));
        // The connection was never opened, so the call must end in failed rather than in a shown
        // signal.
        QSignalSpy failed(&notifier, &Notifier::failed);
        notifier.showSong({ QStringLiteral("Nobody listens"), {}, {}, {} });
        EXPECT_TRUE(processEventsUntil([&] { return failed.count() == 1; }));
    }

    Dunst dunst("full");
    Notifier notifier;
    QSignalSpy shown(&notifier, &Notifier::shown);
    // A song sent while disabled is dropped rather than queued: turning notifications back on must
    // not bring "Hidden" up.
    notifier.setEnabled(false);
    notifier.showSong({ QStringLiteral("Hidden"), {}, {}, {} });
    notifier.setEnabled(true);
    notifier.showSong({ QStringLiteral("Shown"), {}, {}, {} });
    ASSERT_TRUE(processEventsUntil([&] { return shown.count() == 1; }));
    notifier.setEnabled(false);
    notifier.showSong({ QStringLiteral("Hidden too"), {}, {}, {} });
    // No signal is expected for the last song, so a fixed wait gives any stray notification time
    // to arrive before the history is read.
    QTest::qWait(300);

    const QList<QJsonObject> history = dunst.shown();
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(field(history[0], "summary"), QStringLiteral("Shown"));
}
