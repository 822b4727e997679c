/*
 * Runs the local station as a child process and learns its address from what it prints. start()
 * and startLibrary() build the station's arguments and both go through run(), which finds the
 * program, launches it on a given port and reads standard output until a "listening on" line gives
 * the loopback base address. startLibrary() retries once on any port, stopping the first child
 * before it does. The destructor stops whatever child is left.
 */
#include "app/DemoStation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace sorvane::app {

namespace {

constexpr int kStartTimeoutMs = 5000;

QString findStation()
{
    // The copy beside the running executable wins over one on PATH. An empty result means neither
    // exists, and run() reports that.
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/sorvane-station");
    if (QFileInfo(beside).isExecutable())
        return beside;
    return QStandardPaths::findExecutable(QStringLiteral("sorvane-station"));
}

} // namespace

quint16 stableLibraryPort(const QString &canonicalLibraryPath)
{
    // FNV-1a over the path's UTF-8 bytes: the same folder gives the same port on every run.
    std::uint32_t hash = 2166136261u;
    for (const char c : canonicalLibraryPath.toUtf8()) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    // The remainder keeps the port in range: a hash whose remainder is 12345 gives port 32345.
    return static_cast<quint16>(20000 + hash % 40000);
}

QString defaultLibraryFolder()
{
    // writableLocation can return an empty string when no music folder is known. startLibrary()
    // then reports "(no music folder)".
    return QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
}

DemoStation::~DemoStation()
{
    stopProcess();
}

void DemoStation::stopProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        // Terminate asks the child to exit and allows two seconds. Kill follows only if it is
        // still running, with one more second to reap it.
        if (!m_process.waitForFinished(2000))
            m_process.kill();
        m_process.waitForFinished(1000);
    }
}

bool DemoStation::start()
{
    QStringList args;
    // Without --catalogue the station serves the demo catalogue installed beside itself.
    const QString catalogue = qEnvironmentVariable("SORVANE_DEMO_CATALOGUE");
    if (!catalogue.isEmpty())
        args << QStringLiteral("--catalogue") << catalogue;
    return run(args, 0);
}

bool DemoStation::startLibrary(const QString &libraryDir)
{
    const QFileInfo info(libraryDir);
    if (libraryDir.isEmpty() || !info.isDir()) {
        m_error = QStringLiteral("%1: not a folder")
                      .arg(libraryDir.isEmpty() ? QStringLiteral("(no music folder)") : libraryDir);
        return false;
    }
    // The canonical path resolves symlinks and relative parts, so different spellings of one
    // folder hash to the same port.
    const QString path = info.canonicalFilePath();
    const QStringList args { QStringLiteral("--library"), path };
    if (run(args, stableLibraryPort(path)))
        return true;
    // The folder's own port is taken (or refused): any free port still plays, only the
    // addresses of favourites collected on the other port do not.
    stopProcess();
    return run(args, 0);
}

bool DemoStation::run(const QStringList &extraArgs, int port)
{
    const QString program = findStation();
    if (program.isEmpty()) {
        m_error = QStringLiteral("sorvane-station was not found beside the program or on PATH");
        return false;
    }
    // Port 0 is what start() and the retry pass; the station then picks a free port itself.
    QStringList args { QStringLiteral("--port"), QString::number(port), QStringLiteral("--quiet"),
        QStringLiteral("--exit-with-parent") };
    args << extraArgs;
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(program, args);
    if (!m_process.waitForStarted(kStartTimeoutMs)) {
        m_error = QStringLiteral("cannot start %1: %2").arg(program, m_process.errorString());
        return false;
    }
    static const QRegularExpression ready(QStringLiteral("listening on (http://127\\.0\\.0\\.1:\\d+)"));
    QByteArray seen;
    // Output is accumulated because the line may arrive split over several reads. The loop ends
    // when five seconds pass with no new output or the child ends.
    while (m_process.waitForReadyRead(kStartTimeoutMs)) {
        seen += m_process.readAllStandardOutput();
        const auto match = ready.match(QString::fromUtf8(seen));
        if (match.hasMatch()) {
            m_base = match.captured(1);
            // Keep draining its request log so the pipe never fills.
            QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process,
                [this] { m_process.readAllStandardOutput(); });
            return true;
        }
    }
    m_error = QStringLiteral("the local station did not report its address");
    return false;
}

} // namespace sorvane::app
