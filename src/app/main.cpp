// Sorvane: start-up and shut-down order.
#include "app/DemoStation.h"
#include "app/DesktopLink.h"
#include "app/MainWindow.h"
#include "app/MprisBridge.h"
#include "app/TermSignals.h"
#include "app/Trace.h"
#include "favourites/Favourites.h"
#include "lyrics/LyricSettingsFile.h"
#include "platform/GlobalHotKey.h"
#include "platform/InstanceLock.h"
#include "platform/RemoteCommands.h"
#include "platform/XcbPreference.h"
#include "playback/MediaPlayer.h"
#include "playback/MpvLibrary.h"
#include "service/Endpoints.h"
#include "service/RadioClient.h"
#include "session/RadioSession.h"
#include "storage/AtomicFile.h"
#include "storage/DataDirectory.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDesktopServices>
#include <QIcon>
#include <QMessageBox>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <thread>

using namespace sorvane;

namespace {

// True when the command line asks for text only (help or version).
bool asksOnlyForText(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "-h" || arg == "--help" || arg == "--help-all" || arg == "-v" || arg == "--version")
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Internet radio for the Douban FM service."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption demo(
        QStringLiteral("demo"), QStringLiteral("Play from the built-in demo station on this machine."));
    parser.addOption(demo);
    const QCommandLineOption library(QStringLiteral("library"),
        QStringLiteral("Play your own music: the files under DIR (default: your music folder)."));
    parser.addOption(library);
    parser.addPositionalArgument(
        QStringLiteral("DIR"), QStringLiteral("The music folder --library plays."), QStringLiteral("[DIR]"));
    // Commands to the program that already runs, for desktop shortcuts (X11 and Wayland).
    const struct
    {
        const char *name;
        const char *description;
    } commands[] = {
        { "toggle-window", "Hide the running Sorvane's window, or show it again." },
        { "play-pause", "Pause the running Sorvane, or continue playing." },
        { "next", "Play the next song in the running Sorvane." },
        { "lyrics", "Show or hide the running Sorvane's desktop lyrics." },
        { "quit", "End the running Sorvane." },
    };
    for (const auto &command : commands)
        parser.addOption(
            QCommandLineOption(QString::fromLatin1(command.name), QString::fromLatin1(command.description)));

    // Help and version are printed on a terminal that may have no display at all, and
    // the GUI platform aborts the process without one: answer them before it loads.
    if (asksOnlyForText(argc, argv)) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("sorvane"));
        QCoreApplication::setApplicationVersion(QStringLiteral(SORVANE_VERSION));
        parser.process(app); // prints and exits
        return 0;
    }

    // A command goes to the running instance; this process opens no window.
    if (const auto code = platform::runRemoteCommandLine(argc, argv))
        return *code;

    platform::preferXcbPlatform();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("sorvane"));
    // No application display name: Qt would append it to every window caption, and the
    // main window's caption is exactly "SorvaneV1.5" or the song's title and artist.
    QApplication::setApplicationVersion(QStringLiteral(SORVANE_VERSION));
    QApplication::setDesktopFileName(QStringLiteral(SORVANE_APP_ID));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/sorvane.svg")));
    parser.process(app);

    // One instance at a time; a second start says so and touches no file.
    platform::InstanceLock instanceLock;
    if (!instanceLock.tryAcquire()) {
        // The running window comes to the front behind the box.
        platform::sendRemoteCommand(QStringLiteral("Raise"), 1000);
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Sorvane"),
            QStringLiteral("你已经打开这个程序了！"), QMessageBox::Ok);
        box.exec();
        return 0;
    }

    if (parser.isSet(demo) && parser.isSet(library)) {
        std::fprintf(stderr, "sorvane: --demo and --library cannot be used together\n");
        return 1;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > (parser.isSet(library) ? 1 : 0)) {
        std::fprintf(stderr, "sorvane: unexpected argument %s\n", qPrintable(positional.last()));
        return 1;
    }

    app::DemoStation station;
    session::Source source = session::Source::Service;
    if (parser.isSet(demo) || parser.isSet(library)) {
        const bool started = parser.isSet(library)
            ? station.startLibrary(positional.isEmpty() ? app::defaultLibraryFolder() : positional.first())
            : station.start();
        source = parser.isSet(library) ? session::Source::Library : session::Source::Demo;
        if (!started) {
            std::fprintf(stderr, "sorvane: %s\n", qPrintable(station.errorText()));
            return 1;
        }
        // The demo station is on loopback: its traffic never goes through a proxy.
        for (const char *name : { "no_proxy", "NO_PROXY" }) {
            QByteArray value = qgetenv(name);
            value += value.isEmpty() ? "127.0.0.1,localhost" : ",127.0.0.1,localhost";
            qputenv(name, value);
        }
        service::Endpoints e;
        e.serviceBase = station.serviceBase().toStdString();
        e.musicBase = station.musicBase().toStdString();
        service::setEndpoints(e);
    }

    const auto dataDirectory = storage::dataDirectory();
    if (!dataDirectory) {
        std::fprintf(stderr, "sorvane: %s\n", dataDirectory.error().message.c_str());
        QMessageBox::critical(nullptr, QStringLiteral("Sorvane"),
            QStringLiteral("No folder for the settings and favourites: %1")
                .arg(QString::fromStdString(dataDirectory.error().message)));
        return 1;
    }
    // A save cut short (kill -9, power loss) leaves its temporary file behind. The lock is
    // ours, so no other copy is saving now.
    for (const char *name : { favourites::kFavouritesFileName, lyrics::kLyricSettingsFileName })
        storage::removeStaleTemporaries(dataDirectory.value() / name);

    // libmpv is loaded and started once the window is up (below).
    playback::MediaPlayer::Options playerOptions;
    playerOptions.startLater = true;
    playback::MediaPlayer player(playerOptions);
    // The client's answers are queued to the GUI thread, where the session lives.
    service::RadioClient client(service::endpoints(), [](std::function<void()> done) {
        QMetaObject::invokeMethod(qApp, std::move(done), Qt::QueuedConnection);
    });
    session::RadioSession radio(client, player, dataDirectory.value());
    radio.setSource(source);

    app::AppServices services { radio, dataDirectory.value(),
        [](const QString &url) { QDesktopServices::openUrl(QUrl(url)); } };
    app::MainWindow window(std::move(services));

    app::DesktopLink desktop(window, radio, dataDirectory.value());

    // The hot key of sorvane.conf: Home unless the listener chose another or none.
    platform::GlobalHotKey hotKey;
    const auto key = platform::parseHotKey(desktop.settings().hotKey);
    const int hotKeyId = key && !key->isOff() ? hotKey.registerHotKey(key->keySym, key->modifiers) : 0;
    window.setHotKeyId(hotKeyId);
    QObject::connect(&hotKey, &platform::GlobalHotKey::activated, &window, &app::MainWindow::hotKeyActivated);

    // The window is up at once; the session's first request (the channel information)
    // answers later and never holds it back. The hidden desktop lyrics window and its
    // fonts are made right after the window is shown.
    window.initialiseWindow();
    window.show();
    QTimer::singleShot(0, &window, [&window] { window.initialiseDesktopLyrics(); });

    // What the first frame does not need comes right after it: libmpv is loaded on a
    // thread of its own while the window paints, then the player starts and the program
    // offers itself on the session bus, so a Next from there always finds a player.
    std::unique_ptr<app::MprisBridge> mpris;
    QObject::connect(&desktop, &app::DesktopLink::coverUrlChanged, &desktop, [&mpris](const QString &url) {
        if (mpris)
            mpris->setCoverUrl(url);
    });
    app::tracePlaying(player, radio);
    std::thread mpvLoader([&] {
        playback::loadMpvLibrary();
        QMetaObject::invokeMethod(
            &window,
            [&] {
                player.start();
                mpris = std::make_unique<app::MprisBridge>(window, radio, player);
                mpris->setCoverUrl(desktop.coverUrl());
            },
            Qt::QueuedConnection);
    });

    app::TermSignals termSignals;
    // Like a quit from MPRIS: the window may be hidden by the hot key, when closing it
    // alone would not end the event loop.
    QObject::connect(&termSignals, &app::TermSignals::terminationRequested, &window, [&window] {
        if (window.close())
            QCoreApplication::quit();
    });

    const int code = app.exec();
    mpvLoader.join();
    if (hotKeyId != 0)
        hotKey.unregisterHotKey(hotKeyId);
    return code;
}
