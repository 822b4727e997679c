// Runs the local station (sorvane-station) for --demo and --library, so the program plays
// on a machine without the service: the demo catalogue, or the listener's music folder.
#pragma once

#include <QProcess>
#include <QString>

#include <cstdint>

namespace sorvane::app {

// The port a library's station asks for first: derived from the library's path, so the
// audio and cover addresses stored with favourites stay valid across restarts. In
// 20000..59999, clear of the usual ephemeral range.
quint16 stableLibraryPort(const QString &canonicalLibraryPath);

// The folder `sorvane --library` plays without a DIR: the XDG music folder.
QString defaultLibraryFolder();

class DemoStation
{
public:
    DemoStation() = default;
    ~DemoStation();
    DemoStation(const DemoStation &) = delete;
    DemoStation &operator=(const DemoStation &) = delete;

    // Starts the station on a free loopback port and waits (at most a few seconds) for
    // its "listening on" line. Returns false with errorText() set when it cannot start.
    bool start();
    // Starts the station over the music folder `libraryDir`: on stableLibraryPort() of
    // its canonical path, or on a free port when that one is taken. False with
    // errorText() set when the folder does not exist or the station cannot start.
    bool startLibrary(const QString &libraryDir);

    // e.g. "http://127.0.0.1:40123"; empty before a successful start().
    QString serviceBase() const { return m_base; }
    QString musicBase() const { return m_base.isEmpty() ? QString() : m_base + QStringLiteral("/music"); }
    QString errorText() const { return m_error; }

private:
    bool run(const QStringList &extraArgs, int port);
    void stopProcess();

    QProcess m_process;
    QString m_base;
    QString m_error;
};

} // namespace sorvane::app
