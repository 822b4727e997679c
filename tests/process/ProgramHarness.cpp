/*
 * Implements the harness that the process tests use. Program runs the executable as a child
 * QProcess with a private environment, and the /proc readers report its memory, its children and
 * whether it has ended. MprisClient makes one session-bus round trip per method call or
 * Properties.Get. SilentPort is a loopback listener that never accepts, and XSession finds windows
 * by _NET_WM_PID and title, then clicks, types, focuses and grabs pixels through them.
 * ensureApplication must run before any D-Bus or QProcess use; Program's constructor calls it.
 */
#include "ProgramHarness.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>

namespace sorvane::process_test {

namespace {

// Every MPRIS call uses this object path; call picks rootInterface only for Quit and Raise, and
// every other method goes to playerInterface.
const QString objectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString rootInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

// A D-Bus call may wait on a program busy with a blocking request; it never waits long.
constexpr int kCallTimeoutMs = 10000;

// Windows come and go while the tree is read; a vanished one must not end the test.
int ignoreXError(Display *, XErrorEvent *)
{
    // Returning 0 discards the error, so a query on a window that has just been destroyed shows up
    // as a failed return or an empty result instead of ending the test process.
    return 0;
}

} // namespace

void ensureApplication()
{
    // argc and argv are static because QCoreApplication keeps references to them. The
    // function-local static app is built on the first call only, so every later caller shares that
    // one instance, which is never deleted.
    static int argc = 1;
    static char name[] = "program_process_tests";
    static char *argv[] = { name, nullptr };
    static QCoreApplication *app = new QCoreApplication(argc, argv);
    (void)app;
}

bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    // qWaitFor keeps processing events while it polls, so D-Bus replies and QProcess state changes
    // still arrive during the wait.
    return QTest::qWaitFor(done, timeoutMs);
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file also yields an empty array, so it cannot be told apart from an
    // empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QProcessEnvironment programEnvironment(
    const std::string &serviceBase, const std::string &musicBase, const ProgramFolders &folders)
{
    // Starts from the test's own environment, so inherited variables such as DISPLAY and the
    // session bus address carry over to the program.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SORVANE_SERVICE_BASE"), QString::fromStdString(serviceBase));
    env.insert(QStringLiteral("SORVANE_MUSIC_BASE"), QString::fromStdString(musicBase));
    env.insert(QStringLiteral("SORVANE_DATA_DIR"), folders.data.path());
    // Two Programs built on the same ProgramFolders share this runtime folder and so contend for
    // the same single-instance lock, which the second-start test depends on.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folders.runtime.path());
    // A library station's index cache stays with the run, out of the user's own cache.
    env.insert(QStringLiteral("XDG_CACHE_HOME"), folders.runtime.filePath(QStringLiteral("cache")));
    // An mpv option for null audio output, so playback position advances without any sound device.
    env.insert(QStringLiteral("SORVANE_MPV_OPTIONS"), QStringLiteral("ao=null"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Both spellings are set because tools differ in which one they read; this keeps loopback
    // requests away from any proxy in the inherited environment.
    env.insert(QStringLiteral("no_proxy"), QStringLiteral("127.0.0.1"));
    env.insert(QStringLiteral("NO_PROXY"), QStringLiteral("127.0.0.1"));
    return env;
}

Program::Program(const QProcessEnvironment &environment, const QStringList &arguments)
{
    ensureApplication();
    m_process.setProcessEnvironment(environment);
    // stderr goes straight to the test's stderr, while stdout stays captured for standardOutput.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(SORVANE_PROGRAM), arguments);
    // A failed start leaves m_started false; callers must check started() before trusting pid().
    m_started = m_process.waitForStarted(10000);
}

Program::~Program()
{
    if (m_process.state() != QProcess::NotRunning) {
        // This is a hard kill, not a graceful stop. Tests that need a normal exit and saved files
        // send Quit through MPRIS first.
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool Program::waitForExit(int timeoutMs)
{
    // Returns true at once for any process that is not running, including one that never started.
    if (m_process.state() == QProcess::NotRunning)
        return true;
    return m_process.waitForFinished(timeoutMs);
}

QByteArray Program::standardOutput()
{
    // readAllStandardOutput drains the buffer, so output is accumulated in m_output. Each call
    // returns everything read so far.
    m_output += m_process.readAllStandardOutput();
    return m_output;
}

namespace {

// Fields of /proc/PID/stat: "pid (comm) state ppid ..."; comm may hold spaces and brackets.
struct ProcStat
{
    QString comm;
    QChar state;
    qint64 parent = 0;
};

std::optional<ProcStat> procStat(const QString &pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString line = QString::fromUtf8(file.readAll());
    // comm lies between the first '(' and the last ')' because the name can contain brackets. For
    // example, "42 (a) b) S 7 ..." gives comm "a) b", state 'S' and parent 7.
    const qsizetype open = line.indexOf(QLatin1Char('('));
    const qsizetype close = line.lastIndexOf(QLatin1Char(')'));
    if (open < 0 || close < open)
        return std::nullopt;
    // close + 2 skips the ") " after comm, so rest[0] is the state field and rest[1] is the parent
    // pid.
    const QStringList rest = line.mid(close + 2).split(QLatin1Char(' '));
    if (rest.size() < 2 || rest[0].isEmpty())
        return std::nullopt;
    return ProcStat { line.mid(open + 1, close - open - 1), rest[0][0], rest[1].toLongLong() };
}

} // namespace

qint64 residentBytes(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}

std::vector<qint64> childProcesses(qint64 pid, const QString &name)
{
    std::vector<qint64> children;
    // Only numeric directory names are processes; entries such as "self" fail toLongLong and are
    // skipped.
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 child = entry.toLongLong(&number);
        if (!number)
            continue;
        const auto stat = procStat(entry);
        // Zombies are excluded, so a child that ended but was not yet reaped does not count as
        // live.
        if (stat && stat->parent == pid && stat->comm == name && stat->state != QLatin1Char('Z'))
            children.push_back(child);
    }
    return children;
}

bool processEnded(qint64 pid)
{
    const auto stat = procStat(QString::number(pid));
    // A vanished /proc entry, meaning gone or already reaped, counts as ended, and so does a
    // zombie.
    return !stat || stat->state == QLatin1Char('Z');
}

const QString MprisClient::busName = QStringLiteral("org.mpris.MediaPlayer2.sorvane");

bool MprisClient::isUp() const
{
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(busName).value();
}

qint64 MprisClient::ownerPid() const
{
    const QDBusReply<uint> reply = QDBusConnection::sessionBus().interface()->servicePid(busName);
    // Gives 0 when the name has no owner or the query fails.
    return reply.isValid() ? reply.value() : 0;
}

QString MprisClient::call(const QString &method)
{
    const bool root = method == QLatin1String("Quit") || method == QLatin1String("Raise");
    QDBusInterface object(
        busName, objectPath, root ? rootInterface : playerInterface, QDBusConnection::sessionBus());
    object.setTimeout(kCallTimeoutMs);
    const QDBusMessage reply = object.call(method);
    // Gives the error text on any failure, including a timeout. For example, a Quit whose reply
    // never arrives returns text, which the tests' quit() ignores.
    return reply.type() == QDBusMessage::ReplyMessage ? QString() : reply.errorMessage();
}

QVariant MprisClient::property(const QString &interface, const QString &name)
{
    QDBusInterface properties(busName, objectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QDBusConnection::sessionBus());
    properties.setTimeout(kCallTimeoutMs);
    // Each property is its own Get round trip, so the hostile test can time each read separately.
    const QDBusReply<QDBusVariant> reply = properties.call(QStringLiteral("Get"), interface, name);
    return reply.isValid() ? reply.value().variant() : QVariant();
}

QString MprisClient::playbackStatus()
{
    return property(playerInterface, QStringLiteral("PlaybackStatus")).toString();
}

QVariantMap MprisClient::metadata()
{
    const QVariant raw = property(playerInterface, QStringLiteral("Metadata"));
    // An a{sv} reply arrives wrapped in a QDBusArgument. A failed Get yields an invalid QVariant,
    // so metadata is empty and title() returns an empty string.
    if (!raw.canConvert<QDBusArgument>())
        return {};
    return qdbus_cast<QVariantMap>(raw.value<QDBusArgument>());
}

qint64 MprisClient::positionUs()
{
    return property(playerInterface, QStringLiteral("Position")).toLongLong();
}

SilentPort::SilentPort()
{
    // The zeroed address leaves port 0, so the kernel chooses a free loopback port; getsockname
    // reads the chosen port back.
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Any failure leaves m_port at 0. Because accept is never called, clients complete their
    // connection into the backlog and their requests are never read.
    if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(m_fd, 128) != 0
        || ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return;
    m_port = ntohs(address.sin_port);
}

SilentPort::~SilentPort()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool SilentPort::connectionPending() const
{
    pollfd waiting { m_fd, POLLIN, 0 };
    // A zero timeout makes poll return at once. A readable listening socket means a connection is
    // waiting.
    return ::poll(&waiting, 1, 0) == 1;
}

XSession::XSession()
    : m_display(XOpenDisplay(nullptr))
{
    // Xlib's error handler is process-wide, so this covers every X connection in the test program.
    XSetErrorHandler(ignoreXError);
}

XSession::~XSession()
{
    if (m_display)
        XCloseDisplay(m_display);
}

long XSession::windowPid(unsigned long window)
{
    // Reads a single 32-bit item. Xlib hands format-32 data back as longs in client memory, hence
    // the unsigned long read.
    const Atom pidAtom = XInternAtom(m_display, "_NET_WM_PID", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    long pid = 0;
    if (XGetWindowProperty(
            m_display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data)
            == Success
        && data && format == 32 && count == 1)
        pid = static_cast<long>(*reinterpret_cast<unsigned long *>(data));
    if (data)
        XFree(data);
    return pid;
}

QString XSession::title(unsigned long window)
{
    const Atom netName = XInternAtom(m_display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(m_display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    QString result;
    // Reads at most 1024 32-bit units (4096 bytes) of the name. A window without _NET_WM_NAME
    // gives an empty title, which still matches ".*".
    if (XGetWindowProperty(
            m_display, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data)
            == Success
        && data && format == 8)
        result = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(count));
    if (data)
        XFree(data);
    return result;
}

std::vector<unsigned long> XSession::windowsOf(qint64 pid, const QRegularExpression &titlePattern)
{
    std::vector<unsigned long> found;
    if (!m_display)
        return found;
    Window root = 0, parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count))
        return found;
    // No window manager runs on the test's X server: top-level windows are the root's children.
    for (unsigned int i = 0; i < count; ++i) {
        // Each child costs two property round trips. A window with no _NET_WM_PID yields pid 0 and
        // is never matched.
        if (windowPid(children[i]) == pid && titlePattern.match(title(children[i])).hasMatch())
            found.push_back(children[i]);
    }
    if (children)
        XFree(children);
    return found;
}

bool XSession::isViewable(unsigned long window)
{
    XWindowAttributes attributes {};
    if (!XGetWindowAttributes(m_display, window, &attributes))
        return false;
    return attributes.map_state == IsViewable;
}

unsigned long XSession::waitForViewableWindow(
    qint64 pid, const QRegularExpression &titlePattern, int timeoutMs)
{
    unsigned long shown = 0;
    // Keeps the first viewable match it finds; shown stays 0 if the timeout passes first.
    waitUntil(
        [&] {
            for (const unsigned long window : windowsOf(pid, titlePattern)) {
                if (isViewable(window)) {
                    shown = window;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return shown;
}

void XSession::pressKey(unsigned long keySym, const std::vector<unsigned long> &modifierKeySyms)
{
    // Modifiers go down in order and come up in reverse, as a listener holds Shift around Home.
    for (const unsigned long modifier : modifierKeySyms)
        XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, modifier), True, CurrentTime);
    const KeyCode key = XKeysymToKeycode(m_display, keySym);
    XTestFakeKeyEvent(m_display, key, True, CurrentTime);
    XTestFakeKeyEvent(m_display, key, False, CurrentTime);
    for (auto it = modifierKeySyms.rbegin(); it != modifierKeySyms.rend(); ++it)
        XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, *it), False, CurrentTime);
    // XSync waits until the server has handled the fake events, so they are queued before the
    // caller goes on.
    XSync(m_display, False);
}

XSession::Picture XSession::grab(unsigned long window)
{
    Picture picture;
    XWindowAttributes attributes {};
    if (!XGetWindowAttributes(m_display, window, &attributes))
        return picture;
    XImage *image = XGetImage(m_display, window, 0, 0, static_cast<unsigned>(attributes.width),
        static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    // A failed XGetImage returns a Picture of size 0 with no pixels.
    if (!image)
        return picture;
    picture.width = attributes.width;
    picture.height = attributes.height;
    picture.pixels.reserve(static_cast<size_t>(picture.width * picture.height));
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            picture.pixels.push_back(static_cast<unsigned int>(XGetPixel(image, x, y) & 0xFFFFFF));
    XDestroyImage(image);
    return picture;
}

void XSession::click(unsigned long window, int x, int y)
{
    int rootX = 0, rootY = 0;
    Window child = 0;
    // XTest motion takes root coordinates, so the window point is translated first; screen -1
    // means the current screen.
    XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent(m_display, -1, rootX, rootY, CurrentTime);
    XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
    XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
    XSync(m_display, False);
}

int XSession::screenHeight() const
{
    return DisplayHeight(m_display, DefaultScreen(m_display));
}

void XSession::focus(unsigned long window)
{
    // With RevertToPointerRoot, focus falls back to the pointer root if the window is later
    // unmapped.
    XSetInputFocus(m_display, window, RevertToPointerRoot, CurrentTime);
    XSync(m_display, False);
}

} // namespace sorvane::process_test
