// Commands to the running program over the session bus, so that any desktop shortcut
// (under X11 and Wayland alike) can run `sorvane --next` and the like.
//
// The running instance owns the name io.github.sorvane.Sorvane and exports
// /io/github/sorvane/Sorvane with the interface io.github.sorvane.Sorvane.Commands:
// methods ToggleWindow, PlayPause, Next, ToggleLyrics, Quit and Raise, no arguments, no
// results. A second start calls them through sendRemoteCommand().
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringView>

#include <optional>

namespace sorvane::platform {

inline constexpr const char *kRemoteServiceName = "io.github.sorvane.Sorvane";
inline constexpr const char *kRemoteObjectPath = "/io/github/sorvane/Sorvane";
inline constexpr const char *kRemoteInterface = "io.github.sorvane.Sorvane.Commands";

// The running side. Lives on the GUI thread; each remote call is answered at once and
// its signal emitted afterwards from the event loop, so the caller has its reply even
// when the signal ends the program (Quit).
class RemoteCommands : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "io.github.sorvane.Sorvane.Commands")
public:
    explicit RemoteCommands(QObject *parent = nullptr);
    ~RemoteCommands() override; // leaves the bus

    // Exports the object and takes the name. false, with nothing left behind on the bus,
    // when the bus is not connected, another process owns the name or this object is
    // registered already.
    bool registerOn(const QDBusConnection &bus = QDBusConnection::sessionBus());
    void unregister();
    bool isRegistered() const { return m_bus.has_value(); }

public Q_SLOTS:
    // The remote methods; call them only through the bus.
    Q_SCRIPTABLE void ToggleWindow();
    Q_SCRIPTABLE void PlayPause();
    Q_SCRIPTABLE void Next();
    Q_SCRIPTABLE void ToggleLyrics();
    Q_SCRIPTABLE void Quit();
    Q_SCRIPTABLE void Raise();

Q_SIGNALS:
    void toggleWindowRequested();
    void playPauseRequested();
    void nextRequested();
    void toggleLyricsRequested();
    void quitRequested();
    // A second start of the program: show and raise the window.
    void raiseRequested();

private:
    std::optional<QDBusConnection> m_bus;
};

// The method for a command-line option: "--toggle-window" ToggleWindow, "--play-pause"
// PlayPause, "--next" Next, "--lyrics" ToggleLyrics, "--quit" Quit; nullopt otherwise.
std::optional<QString> remoteCommandForOption(QStringView option);

// The text sendRemoteCommand() returns when no instance owns the name.
inline constexpr const char *kNotRunningMessage = "Sorvane is not running";

// Calls `method` on the running instance over a private connection to the session bus
// and waits for its reply, at most `timeoutMs`: for the command-line side, which has
// nothing else to do meanwhile; never call it on the running program's GUI thread. Needs
// no QCoreApplication and leaves no thread behind. Returns an empty text on success,
// else the error: kNotRunningMessage when no session bus is reachable or no instance
// owns the name (the program is never started by the bus), otherwise the bus's message.
QString sendRemoteCommand(const QString &method, int timeoutMs = 5000);

// For main(), before it makes its QApplication: when the arguments hold command options
// (see remoteCommandForOption()), sends them in their order to the running instance and
// returns the exit code: 0 when each was answered, 1 after writing the first error as one
// line to stderr. nullopt, with nothing done, when no argument is a command option: a
// normal start.
std::optional<int> runRemoteCommandLine(int argc, char **argv);

} // namespace sorvane::platform
