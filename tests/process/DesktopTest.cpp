// The real sorvane executable among the desktop's real peers: playerctl as the MPRIS
// client of shortcuts and status bars, dunst as the notification server, a tray watcher as
// a panel runs it, `sorvane --next` and the like from a second process, and XTest keys.

#include "ProgramHarness.h"

#include "station/Station.h"
#include "support/Catalogues.h"
#include "support/StatusNotifierWatcher.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

using namespace sorvane;
using namespace sorvane::process_test;
using sorvane::support::demoCatalogue;

namespace {

// Runs the built sorvane program as a child process on a session bus and X display, and checks it
// from outside with real desktop tools. One dunst server, started once as a global gtest
// environment, gathers every notification into a history the tests read with dunstctl. TrayMenu
// walks the tray item's dbusmenu layout over D-Bus to click entries by label, and KeyWindow is a
// plain X window that records the keys it gets. Each DesktopTest test starts the station, waits
// for any earlier program to leave the MPRIS bus, then starts the program with temporary data,
// runtime and cache folders and ends it with a quit and an exit-code check.
constexpr int kStartMs = 15000;
constexpr int kSongMs = 10000;
constexpr int kExitMs = 15000;
constexpr int kShortMs = 5000;

// code stays -1 and both texts empty when the command did not start, ran too long or crashed, so a
// failed run can never pass for exit code 0.
struct RunResult
{
    int code = -1;
    QString out;
    QString err;
};

// Runs a short-lived command to its end.
RunResult run(const QString &program, const QStringList &arguments, const QProcessEnvironment &env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    RunResult result;
    // Up to 5 s to start and 10 s to finish; past that the process is killed and reaped so it
    // cannot outlive the call.
    if (!process.waitForStarted(5000) || !process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(2000);
        return result;
    }
    // A crash also reports -1 rather than whatever exit code QProcess holds for it.
    result.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // Trimmed so one-line outputs such as "0" or "Stopped" compare directly with a literal.
    result.out = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    result.err = QString::fromUtf8(process.readAllStandardError()).trimmed();
    return result;
}

// Calls a method and waits for its reply while the test's events run.
QDBusMessage callOnBus(const QString &service, const QString &path, const QString &interface,
    const QString &method, const QVariantList &args)
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(args);
    // Asynchronous, so the test's event loop keeps running while the reply is awaited; the 8 s
    // wait below is longer than this 5 s call timeout.
    QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(message, 5000);
    waitUntil([&] { return pending.isFinished(); }, 8000);
    return pending.reply();
}

// The menu of the program's tray item, clicked the way a panel clicks it (dbusmenu).
class TrayMenu
{
public:
    // Splits the registered name at its first slash: "svc/Some/Path" gives service "svc" and path
    // "/Some/Path". With no slash, or a slash at the start, the whole text stays the service and
    // the default path is kept.
    explicit TrayMenu(QString item)
        : m_item(std::move(item))
    {
        // "service" or "service/path" as the item registered itself.
        const qsizetype slash = m_item.indexOf(u'/');
        if (slash > 0) {
            m_path = m_item.mid(slash);
            m_item.truncate(slash);
        }
    }

    // Reads the menu's object path, finds the entry's id in the layout, then sends a dbusmenu
    // Event with the arguments id, "clicked", a variant data of 0 and timestamp 0. Id 0 is the
    // layout's root, so it stands for no match here.
    void click(const QString &label)
    {
        const QString menu = menuPath();
        const int id = entryId(menu, label);
        ASSERT_NE(id, 0) << "no menu entry " << label.toStdString();
        const QDBusMessage reply
            = callOnBus(m_item, menu, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("Event"),
                { id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u });
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }

private:
    // Properties.Get returns the Menu property wrapped in a variant holding an object path; the
    // chain below unwraps it, and an error reply gives an empty path.
    QString menuPath()
    {
        const QDBusMessage reply = callOnBus(m_item, m_path,
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
            { QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("Menu") });
        return reply.arguments().value(0).value<QDBusVariant>().variant().value<QDBusObjectPath>().path();
    }

    // Depth-first search over one layout node, a structure of id, properties and an array of child
    // variants. Labels are compared after every '&' is removed, so "&Quit" matches "Quit". The
    // node's own id wins, otherwise the first child subtree that has a match.
    static int findEntry(const QDBusArgument &argument, const QString &label)
    {
        int id = 0;
        QVariantMap properties;
        argument.beginStructure();
        argument >> id >> properties;
        int found = properties.value(QStringLiteral("label")).toString().remove(u'&') == label ? id : 0;
        argument.beginArray();
        while (!argument.atEnd()) {
            QDBusVariant child;
            argument >> child;
            // The recursion runs even after a match, because each child must be read off the
            // argument before endArray and endStructure can close it.
            const int inChild = findEntry(child.variant().value<QDBusArgument>(), label);
            if (found == 0)
                found = inChild;
        }
        argument.endArray();
        argument.endStructure();
        return found;
    }

    int entryId(const QString &menu, const QString &label)
    {
        // Parent 0 with depth -1 asks for the whole tree and the empty list for all properties;
        // the reply carries a revision first and the layout second, hence argument 1.
        const QDBusMessage reply = callOnBus(m_item, menu, QStringLiteral("com.canonical.dbusmenu"),
            QStringLiteral("GetLayout"), { 0, -1, QStringList() });
        if (reply.type() != QDBusMessage::ReplyMessage)
            return 0;
        return findEntry(reply.arguments().value(1).value<QDBusArgument>(), label);
    }

    QString m_item;
    // Used when the watcher's entry names only the service.
    QString m_path = QStringLiteral("/StatusNotifierItem");
};

// dunst with a configuration that lets each notification run out within a second (also
// with no input on the display), so every one shown lands in its history.
class Dunst
{
public:
    // idle_threshold 0 lets notifications expire even while nobody touches the display, and a 1 s
    // timeout for low and normal urgency moves them into the history quickly. Success of the start
    // is not checked here; the tests' SetUp waits for isServing instead.
    explicit Dunst(const QString &folder)
    {
        const QString config = folder + QStringLiteral("/dunstrc");
        QFile file(config);
        if (file.open(QIODevice::WriteOnly))
            file.write("[global]\nidle_threshold = 0\n[urgency_low]\ntimeout = 1\n"
                       "[urgency_normal]\ntimeout = 1\n");
        file.close();
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // dunst's output is discarded, while its errors go to the test's own stderr.
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start(QStringLiteral("dunst"), { QStringLiteral("-config"), config });
        m_process.waitForStarted(5000);
    }
    // A polite terminate first, then a kill if dunst has not ended within 5 s.
    ~Dunst()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
    }

    bool isServing() const
    {
        // Serving means the notification name is owned on the session bus, by dunst or by anyone
        // else.
        return QDBusConnection::sessionBus().interface()->isServiceRegistered(
            QStringLiteral("org.freedesktop.Notifications"));
    }

    struct Shown
    {
        qint64 id = 0;
        QString summary;
        QString body;
        QString iconPath;
    };
    // True when nothing is on screen or waiting for it.
    bool idle() const
    {
        // Both counts must read exactly "0"; a failing dunstctl counts as busy, so waits on idle
        // keep polling.
        for (const char *what : { "displayed", "waiting" }) {
            const RunResult r
                = run(QStringLiteral("dunstctl"), { QStringLiteral("count"), QString::fromLatin1(what) },
                    QProcessEnvironment::systemEnvironment());
            if (r.code != 0 || r.out != QStringLiteral("0"))
                return false;
        }
        return true;
    }

    // What dunst has shown and let go, newest first.
    std::vector<Shown> history() const
    {
        // dunstctl prints JSON whose "data" holds an array of arrays; the first inner array lists
        // the entries, and each field is an object with its value under "data". Unreadable output
        // yields an empty vector.
        const RunResult r = run(QStringLiteral("dunstctl"), { QStringLiteral("history") },
            QProcessEnvironment::systemEnvironment());
        std::vector<Shown> shown;
        const QJsonArray data = QJsonDocument::fromJson(r.out.toUtf8())
                                    .object()
                                    .value(QStringLiteral("data"))
                                    .toArray()
                                    .at(0)
                                    .toArray();
        for (const QJsonValue &v : data) {
            const QJsonObject o = v.toObject();
            const auto text = [&](const char *key) {
                return o.value(QLatin1String(key)).toObject().value(QStringLiteral("data")).toString();
            };
            const qint64 id
                = o.value(QStringLiteral("id")).toObject().value(QStringLiteral("data")).toInteger();
            shown.push_back({ id, text("summary"), text("body"), text("icon_path") });
        }
        return shown;
    }

private:
    QProcess m_process;
};

// One notification server for the whole test program, started before any test: the bus
// would otherwise start one with its default settings when a program first notifies.
class DunstEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ensureApplication();
        // The config lives in m_folder, a temporary folder that exists as long as the environment
        // does.
        m_dunst = std::make_unique<Dunst>(m_folder.path());
    }
    // Runs before the environment's destructor, so dunst is stopped before m_folder deletes the
    // config it reads.
    void TearDown() override { m_dunst.reset(); }

private:
    QTemporaryDir m_folder;
    std::unique_ptr<Dunst> m_dunst;
    friend Dunst &dunst();
};

// Registered during static initialisation, so dunst starts before the first test; gtest owns the
// environment and this pointer only reaches it.
DunstEnvironment *const dunstEnvironment
    = static_cast<DunstEnvironment *>(testing::AddGlobalTestEnvironment(new DunstEnvironment));

// Valid only between the environment's SetUp and TearDown; outside that window m_dunst is null.
Dunst &dunst()
{
    return *dunstEnvironment->m_dunst;
}

class DesktopTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ensureApplication();
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
        ASSERT_TRUE(x_.isOpen()) << "run under xvfb-run";
        ASSERT_TRUE(station_.start());
        ASSERT_TRUE(folders_.data.isValid() && folders_.runtime.isValid() && cache_.isValid());
        // An earlier test's program may still be leaving the bus; until its MPRIS name is gone,
        // ownerPid checks could match the wrong process.
        ASSERT_TRUE(waitUntil([&] { return !mpris_.isUp(); }, kExitMs));
        ASSERT_TRUE(waitUntil([&] { return dunst().isServing(); }, kShortMs)) << "dunst did not start";
        env_ = programEnvironment(station_.baseUrl(), station_.musicBaseUrl(), folders_);
        // Points the program's cache at cache_, where the cover test expects the copied artwork.
        env_.insert(QStringLiteral("XDG_CACHE_HOME"), cache_.path());
    }

    std::unique_ptr<Program> startServing()
    {
        auto program = std::make_unique<Program>(env_);
        EXPECT_TRUE(program->started());
        const qint64 pid = program->pid();
        // EXPECT rather than ASSERT because the function returns a value; the caller still gets
        // the program if the wait fails.
        EXPECT_TRUE(waitUntil([&] { return mpris_.ownerPid() == pid; }, kStartMs));
        return program;
    }

    RunResult playerctl(const QStringList &arguments)
    {
        // -p sorvane restricts playerctl to this player even if other MPRIS players are on the
        // bus.
        return run(QStringLiteral("playerctl"),
            QStringList { QStringLiteral("-p"), QStringLiteral("sorvane") } + arguments, env_);
    }
    QString status() { return playerctl({ QStringLiteral("status") }).out; }
    QString meta(const char *key)
    {
        return playerctl({ QStringLiteral("metadata"), QString::fromLatin1(key) }).out;
    }
    // playerctl prints the position in seconds; a failed run parses as 0.
    double position() { return playerctl({ QStringLiteral("position") }).out.toDouble(); }

    // `sorvane --option` sent to the running program.
    RunResult command(const char *option)
    {
        return run(QStringLiteral(SORVANE_PROGRAM), { QString::fromLatin1(option) }, env_);
    }

    // The nth song the station plays in rotation, counting from index 10 and wrapping. With 12
    // songs, n 0 is song 10 and n 3 is song 13 % 12 = 1.
    const station::Song &rotationSong(size_t n) const
    {
        const auto &songs = catalogue_.songs();
        return songs[(10 + n) % songs.size()];
    }
    static QString qt(const std::string &s) { return QString::fromStdString(s); }

    bool waitForTitle(size_t n)
    {
        return waitUntil([&] { return mpris_.title() == qt(rotationSong(n).title); }, kSongMs);
    }

    const station::Catalogue catalogue_ = demoCatalogue();
    station::Station station_ { catalogue_ };
    ProgramFolders folders_;
    QTemporaryDir cache_;
    QProcessEnvironment env_;
    MprisClient mpris_;
    XSession x_;
};

TEST_F(DesktopTest, PlayerctlPlaysStopsAndSeesTheSongWithItsCoverCopy)
{
    auto program = startServing();
    // Freshly started, nothing plays until asked.
    EXPECT_EQ(status(), QStringLiteral("Stopped"));

    QProcess follow;
    follow.setProcessEnvironment(env_);
    follow.start(QStringLiteral("playerctl"),
        { QStringLiteral("-p"), QStringLiteral("sorvane"), QStringLiteral("metadata"),
            QStringLiteral("--follow"), QStringLiteral("--format"), QStringLiteral("{{xesam:title}}") });
    ASSERT_TRUE(follow.waitForStarted(5000));
    QByteArray followed;
    // readAllStandardOutput drains the pipe, so lines are kept in followed across calls and each
    // new read is appended.
    const auto followedTitle = [&](size_t n) {
        followed += follow.readAllStandardOutput();
        return QString::fromUtf8(followed).split(u'\n').contains(qt(rotationSong(n).title));
    };

    // Play at start plays the channel.
    EXPECT_EQ(playerctl({ QStringLiteral("play") }).code, 0);
    ASSERT_TRUE(waitForTitle(0));
    EXPECT_TRUE(waitUntil([&] { return status() == QStringLiteral("Playing"); }, kShortMs));
    const station::Song &first = rotationSong(0);
    EXPECT_EQ(meta("xesam:artist"), qt(first.artist));
    EXPECT_EQ(meta("xesam:album"), qt(first.albumTitle));
    // mpris:length is in microseconds; over 1 000 000 means the length is known, then it must be
    // within 1.5 s of the catalogue's.
    EXPECT_TRUE(waitUntil([&] { return meta("mpris:length").toLongLong() > 1'000'000; }, kSongMs));
    EXPECT_NEAR(meta("mpris:length").toLongLong() / 1e6, first.lengthSeconds, 1.5);

    // The cover is our own copy under the cache folder, holding what the station served.
    ASSERT_FALSE(first.cover.empty());
    QString art;
    // The assignment inside the lambda keeps the last value read once the wait ends.
    EXPECT_TRUE(waitUntil([&] { return !(art = meta("mpris:artUrl")).isEmpty(); }, kSongMs));
    const QUrl artUrl(art);
    EXPECT_TRUE(artUrl.isLocalFile()) << art.toStdString();
    // Either the canonical or the given cache path is accepted, since the temporary folder's path
    // may go through a symbolic link.
    EXPECT_TRUE(artUrl.toLocalFile().startsWith(QDir(cache_.path()).canonicalPath() + u'/')
        || artUrl.toLocalFile().startsWith(cache_.path() + u'/'))
        << art.toStdString();
    EXPECT_EQ(fileBytes(artUrl.toLocalFile()), QByteArray::fromStdString(first.cover));

    // Position grows while the song plays, in seconds as playerctl shows microseconds.
    const double at = position();
    EXPECT_TRUE(waitUntil([&] { return position() > at + 0.4; }, kShortMs)) << at;

    // The volume set from outside is the session's, shown back by the program.
    EXPECT_EQ(playerctl({ QStringLiteral("volume"), QStringLiteral("0.3") }).code, 0);
    // 0.006 allows for the program storing the volume in coarser steps than 0.3 exactly.
    EXPECT_TRUE(waitUntil(
        [&] { return std::abs(playerctl({ QStringLiteral("volume") }).out.toDouble() - 0.3) < 0.006; },
        kShortMs));

    // Stop: status Stopped, the player idle (its position at 0 and not moving), no song
    // starts by itself.
    const size_t requestsBefore = station_.arrivals();
    EXPECT_EQ(playerctl({ QStringLiteral("stop") }).code, 0);
    EXPECT_TRUE(waitUntil([&] { return status() == QStringLiteral("Stopped"); }, kShortMs));
    // Long enough for a song that started by itself to change the status or title.
    QTest::qWait(1200);
    EXPECT_EQ(status(), QStringLiteral("Stopped"));
    EXPECT_LT(position(), 0.01);
    EXPECT_EQ(mpris_.title(), qt(first.title));
    EXPECT_EQ(station_.arrivals(), requestsBefore) << "nothing may be fetched while stopped";

    // Play after stop plays a new song; the follower saw both song changes.
    EXPECT_EQ(playerctl({ QStringLiteral("play") }).code, 0);
    EXPECT_TRUE(waitForTitle(1));
    EXPECT_TRUE(waitUntil([&] { return status() == QStringLiteral("Playing"); }, kShortMs));
    EXPECT_TRUE(waitUntil([&] { return followedTitle(0) && followedTitle(1); }, kShortMs))
        << followed.constData();
    follow.kill();
    follow.waitForFinished(2000);

    EXPECT_EQ(command("--quit").code, 0);
    ASSERT_TRUE(program->waitForExit(kExitMs));
    EXPECT_EQ(program->exitCode(), 0);
}

TEST_F(DesktopTest, CommandsTrayMenuAndNotificationsWithTheChoiceKept)
{
    // No instance: exit 1 and a message.
    const RunResult none = command("--next");
    EXPECT_EQ(none.code, 1);
    EXPECT_TRUE(none.err.contains(QStringLiteral("not running"))) << none.err.toStdString();

    Dunst &server = dunst();
    // Notifications of the tests before have run out into the history.
    ASSERT_TRUE(waitUntil([&] { return server.idle(); }, kShortMs));
    std::vector<qint64> before;
    for (const Dunst::Shown &shown : server.history())
        before.push_back(shown.id);
    // What the server has shown since this test began, newest first.
    const auto history = [&] {
        std::vector<Dunst::Shown> fresh;
        for (const Dunst::Shown &shown : server.history())
            if (std::find(before.begin(), before.end(), shown.id) == before.end())
                fresh.push_back(shown);
        return fresh;
    };
    // Stands in for a panel's tray host, so the program's tray item registers with it.
    support::WatcherOnBus watcher;

    auto program = startServing();
    ASSERT_TRUE(waitUntil([&] { return !watcher.items().isEmpty(); }, kStartMs)) << "no tray item registered";
    // The last registered item, the one the program just added.
    TrayMenu tray(watcher.items().constLast());

    // Each song gives one notification with its title, artist and cover.
    const auto notifiedSongs = [&] { return history().size(); };
    const auto notified = [&](size_t n) {
        for (const Dunst::Shown &shown : history())
            if (shown.summary == qt(rotationSong(n).title))
                return true;
        return false;
    };
    EXPECT_EQ(command("--next").code, 0);
    ASSERT_TRUE(waitForTitle(0));
    ASSERT_TRUE(waitUntil([&] { return notified(0); }, kSongMs));
    tray.click(QStringLiteral("下一曲"));
    ASSERT_TRUE(waitForTitle(1));
    ASSERT_TRUE(waitUntil([&] { return notified(1); }, kSongMs));
    // Exactly two: one per song change, none duplicated.
    const auto shownSongs = history();
    ASSERT_EQ(shownSongs.size(), 2u);
    for (const Dunst::Shown &shown : shownSongs) {
        SCOPED_TRACE(shown.summary.toStdString());
        // The summary decides which of the two songs this entry belongs to.
        const station::Song &song
            = shown.summary == qt(rotationSong(0).title) ? rotationSong(0) : rotationSong(1);
        EXPECT_TRUE(shown.body.contains(qt(song.artist))) << shown.body.toStdString();
        EXPECT_TRUE(shown.body.contains(qt(song.albumTitle))) << shown.body.toStdString();
        EXPECT_TRUE(
            QUrl::fromUserInput(shown.iconPath).toLocalFile().contains(QStringLiteral("/sorvane/cover-")))
            << shown.iconPath.toStdString();
    }

    // Pause from the tray, continue from the command line.
    tray.click(QStringLiteral("暂停"));
    EXPECT_TRUE(waitUntil([&] { return mpris_.playbackStatus() == QStringLiteral("Paused"); }, kShortMs));
    EXPECT_EQ(command("--play-pause").code, 0);
    EXPECT_TRUE(waitUntil([&] { return mpris_.playbackStatus() == QStringLiteral("Playing"); }, kShortMs));

    // Notifications off: the next song shows none, and the choice is in sorvane.conf.
    tray.click(QStringLiteral("歌曲通知"));
    EXPECT_EQ(command("--next").code, 0);
    ASSERT_TRUE(waitForTitle(2));
    // Long enough for a notification of the new song to be shown and run out into the history.
    QTest::qWait(2500);
    EXPECT_EQ(notifiedSongs(), 2u);

    EXPECT_EQ(command("--quit").code, 0);
    ASSERT_TRUE(program->waitForExit(kExitMs));
    EXPECT_EQ(program->exitCode(), 0);
    // The quit must have written the data files and kept the notification choice in sorvane.conf.
    EXPECT_FALSE(fileBytes(folders_.dataFile(QStringLiteral("gcsz.ini"))).isEmpty());
    EXPECT_TRUE(QFile::exists(folders_.dataFile(QStringLiteral("scgq.ini"))));
    EXPECT_TRUE(fileBytes(folders_.dataFile(QStringLiteral("sorvane.conf"))).contains("enabled=false"));

    // After a restart notifications stay off; the tray's quit ends the program.
    program = startServing();
    // At least two, as the first program's registration is still counted alongside the restarted
    // one's.
    ASSERT_TRUE(waitUntil([&] { return watcher.items().size() >= 2; }, kStartMs));
    EXPECT_EQ(command("--next").code, 0);
    ASSERT_TRUE(waitForTitle(3));
    QTest::qWait(2500);
    EXPECT_EQ(notifiedSongs(), 2u);
    // The newest item is the restarted program's.
    TrayMenu(watcher.items().constLast()).click(QStringLiteral("退出"));
    ASSERT_TRUE(program->waitForExit(kExitMs));
    EXPECT_EQ(program->exitCode(), 0);
}

} // namespace

// Xlib's macros stay out of the code above.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

TEST_F(DesktopTest, IconInAnXembedTrayClickedHidesAndShowsTheWindow)
{
    // trayer along the bottom edge, its first icon in the corner.
    QProcess trayer;
    trayer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A 200 by 32 pixel panel along the bottom-left edge, so its first icon sits in the screen's
    // corner.
    trayer.start(QStringLiteral("trayer"),
        { QStringLiteral("--edge"), QStringLiteral("bottom"), QStringLiteral("--align"),
            QStringLiteral("left"), QStringLiteral("--widthtype"), QStringLiteral("pixel"),
            QStringLiteral("--width"), QStringLiteral("200"), QStringLiteral("--heighttype"),
            QStringLiteral("pixel"), QStringLiteral("--height"), QStringLiteral("32") });
    ASSERT_TRUE(trayer.waitForStarted());
    // Gives trayer time to map its panel before the program looks for a tray.
    QTest::qWait(500);

    auto program = startServing();
    const unsigned long window = x_.waitForViewableWindow(
        program->pid(), QRegularExpression(QStringLiteral("^SorvaneV1\\.5")), kStartMs);
    ASSERT_NE(window, 0UL);
    QTest::qWait(500);
    // The icon's centre: x 16 and 16 pixels above the bottom edge, half of the 32-pixel panel
    // height.
    const QString height = QString::number(x_.screenHeight() - 16);
    // The first click must hide the window and the second show it again.
    for (const bool shown : { false, true }) {
        QTest::qWait(700); // two quick clicks would be a double click
        EXPECT_EQ(run(QStringLiteral("xdotool"),
                      { QStringLiteral("mousemove"), QStringLiteral("16"), height, QStringLiteral("click"),
                          QStringLiteral("1") },
                      env_)
                      .code,
            0);
        EXPECT_TRUE(waitUntil([&] { return x_.isViewable(window) == shown; }, kShortMs))
            << (shown ? "the second click must show the window" : "the first click must hide the window");
    }
    EXPECT_EQ(command("--quit").code, 0);
    ASSERT_TRUE(program->waitForExit(kExitMs));
    trayer.terminate();
    trayer.waitForFinished(5000);
}

// An X window of the test's own that records the key presses it receives.
class KeyWindow
{
public:
    // Its own display connection, apart from x_'s; if none opens, window() stays 0 and the test's
    // check fails. XSync sends the map request before the test waits for it.
    KeyWindow()
        : m_display(XOpenDisplay(nullptr))
    {
        if (!m_display)
            return;
        m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 200, 100, 0, 0, 0);
        XSelectInput(m_display, m_window, KeyPressMask | StructureNotifyMask);
        XStoreName(m_display, m_window, "text field");
        XMapRaised(m_display, m_window);
        XSync(m_display, False);
    }
    ~KeyWindow()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    unsigned long window() const { return m_window; }
    // True once a press of `keySym` has arrived.
    bool received(unsigned long keySym)
    {
        while (XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type == KeyPress && XLookupKeysym(&event.xkey, 0) == keySym)
                m_got = true;
        }
        return m_got;
    }

private:
    Display *m_display;
    Window m_window = 0;
    bool m_got = false;
};

TEST_F(DesktopTest, HotKeyOffLeavesHomeToTheFocusedWindowAndASecondStartRaisesIt)
{
    QFile conf(folders_.dataFile(QStringLiteral("sorvane.conf")));
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    // key=none turns the global hot key off, so Home must reach the focused window.
    conf.write("[hotkey]\nkey=none\n");
    conf.close();

    auto program = startServing();
    const unsigned long sorvane = x_.waitForViewableWindow(
        program->pid(), QRegularExpression(QStringLiteral("^SorvaneV1\\.5")), kStartMs);
    ASSERT_NE(sorvane, 0UL);

    KeyWindow field;
    ASSERT_NE(field.window(), 0UL);
    ASSERT_TRUE(waitUntil([&] { return x_.isViewable(field.window()); }, kShortMs));
    bool got = false;
    // Up to three tries of focus then Home, as focus may not have moved by the first press.
    for (int attempt = 0; attempt < 3 && !got; ++attempt) {
        x_.focus(field.window());
        x_.pressKey(XK_Home);
        got = waitUntil([&] { return field.received(XK_Home); }, 1500);
    }
    EXPECT_TRUE(got) << "Home did not reach the focused window";
    QTest::qWait(500);
    EXPECT_TRUE(x_.isViewable(sorvane)) << "Home must not hide Sorvane when the hot key is off";

    // The command hides the window; a plain second start shows its refusal box and brings
    // the running window back.
    EXPECT_EQ(command("--toggle-window").code, 0);
    EXPECT_TRUE(waitUntil([&] { return !x_.isViewable(sorvane); }, kShortMs));
    // A second start with the same environment while the first still runs.
    Program second(env_);
    ASSERT_TRUE(second.started());
    const unsigned long box
        = x_.waitForViewableWindow(second.pid(), QRegularExpression(QStringLiteral("^Sorvane$")), kStartMs);
    EXPECT_NE(box, 0UL) << "no refusal box";
    EXPECT_TRUE(waitUntil([&] { return x_.isViewable(sorvane); }, kShortMs))
        << "the running window stays hidden";
    // Return dismisses the refusal box; up to three tries, each waiting 3 s for the second process
    // to end.
    for (int attempt = 0; attempt < 3 && box != 0 && second.isRunning(); ++attempt) {
        x_.focus(box);
        x_.pressKey(XK_Return);
        second.waitForExit(3000);
    }
    EXPECT_FALSE(second.isRunning());
    // The first instance must still own the MPRIS name after the refused start.
    EXPECT_EQ(mpris_.ownerPid(), program->pid());

    EXPECT_EQ(command("--quit").code, 0);
    ASSERT_TRUE(program->waitForExit(kExitMs));
}

} // namespace
