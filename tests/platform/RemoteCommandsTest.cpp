/*
 * Tests RemoteCommands, the bus service, together with sendRemoteCommand and the
 * remote_command_client program, which are the calling side. The service is registered on this
 * thread and answers only while this thread runs its event loop. Every caller therefore runs
 * elsewhere, in a QThread or a separate process, while processEventsUntil spins here. The tests
 * cover: each option reaching its own signal; the error text when no service is registered or a
 * method is unknown; refusal of a second registration; and the client's exit codes 0, 1 and 2.
 */
#include "platform/RemoteCommands.h"

#include "GuiTestApp.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>

using sorvane::platform::remoteCommandForOption;
using sorvane::platform::RemoteCommands;
using sorvane::platform::sendRemoteCommand;
using sorvane::platform::test::guiApp;
using sorvane::platform::test::processEventsUntil;

namespace {

// What `sorvane --next` does, from a connection of its own on a thread of its own: its
// call blocks until the service, which lives on this thread, has answered.
std::string sendFromOtherConnection(const QString &method)
{
    // The thread writes result, and it is read only after wait() has returned.
    QString result;
    std::unique_ptr<QThread> thread(QThread::create([&] { result = sendRemoteCommand(method, 3000); }));
    thread->start();
    // Processing events here while the other thread blocks lets the service on this thread answer;
    // a bare wait() would stall until the 3000 ms call limit.
    EXPECT_TRUE(processEventsUntil([&] { return thread->isFinished(); }));
    thread->wait();
    return result.toStdString();
}

} // namespace

TEST(RemoteCommands, EachMethodEmitsItsSignal)
{
    guiApp();
    RemoteCommands commands;
    ASSERT_TRUE(commands.registerOn());
    // Pairs each command-line option with the signal its method must emit, in the order they are
    // sent below.
    const struct
    {
        const char *option;
        void (RemoteCommands::*signal)();
    } cases[] = {
        { "--toggle-window", &RemoteCommands::toggleWindowRequested },
        { "--play-pause", &RemoteCommands::playPauseRequested },
        { "--next", &RemoteCommands::nextRequested },
        { "--lyrics", &RemoteCommands::toggleLyricsRequested },
        { "--quit", &RemoteCommands::quitRequested },
    };
    // QSignalSpy cannot be copied, so the spies are held through shared_ptr.
    QList<std::shared_ptr<QSignalSpy>> spies;
    for (const auto &c : cases)
        spies.append(std::make_shared<QSignalSpy>(&commands, c.signal));
    QSignalSpy raised(&commands, &RemoteCommands::raiseRequested);

    // After sending case i, spies 0..i must each read 1 and later ones 0; for example, after
    // --next (i = 2) the first three read 1 and the last two read 0, so one method never fires
    // another's signal.
    for (qsizetype i = 0; i < qsizetype(std::size(cases)); ++i) {
        const std::optional<QString> method = remoteCommandForOption(QString::fromLatin1(cases[i].option));
        ASSERT_TRUE(method) << cases[i].option;
        EXPECT_EQ(sendFromOtherConnection(*method), "") << cases[i].option;
        EXPECT_TRUE(processEventsUntil([&] { return spies[i]->count() == 1; })) << cases[i].option;
        for (qsizetype j = 0; j < spies.size(); ++j)
            EXPECT_EQ(spies[j]->count(), j <= i ? 1 : 0) << cases[i].option << " fired " << cases[j].option;
    }
    // Raise has no option (remoteCommandForOption refuses --raise) but is still a method the
    // service answers.
    EXPECT_EQ(sendFromOtherConnection(QStringLiteral("Raise")), "");
    EXPECT_TRUE(processEventsUntil([&] { return raised.count() == 1; }));
}

TEST(RemoteCommands, NotRunningAndUnknownMethodAreErrors)
{
    guiApp();
    // Nothing is registered yet, so the caller gets the fixed not-running text.
    EXPECT_EQ(sendFromOtherConnection(QStringLiteral("Next")), "Sorvane is not running");

    RemoteCommands commands;
    ASSERT_TRUE(commands.registerOn());
    // An unknown method still reaches the registered service and gets some error, which must
    // differ from the not-running text.
    const std::string unknown = sendFromOtherConnection(QStringLiteral("Shutdown"));
    EXPECT_FALSE(unknown.empty());
    EXPECT_NE(unknown, "Sorvane is not running");

    // Unregistering frees the name, so callers see the not-running text again.
    commands.unregister();
    EXPECT_EQ(sendFromOtherConnection(QStringLiteral("Next")), "Sorvane is not running");
}

TEST(RemoteCommands, SecondInstanceCannotTakeTheName)
{
    guiApp();
    RemoteCommands first;
    ASSERT_TRUE(first.registerOn());
    // A second registerOn on the same object fails while the first registration holds.
    EXPECT_FALSE(first.registerOn());

    const QString name = QStringLiteral("second-instance");
    {
        RemoteCommands second;
        // A separate connection stands in for a second program instance; the name already owned by
        // first cannot be taken.
        EXPECT_FALSE(second.registerOn(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name)));
        EXPECT_FALSE(second.isRegistered());
    }
    // Closes the extra connection so it does not outlive its test.
    QDBusConnection::disconnectFromBus(name);
    // The first one still answers.
    QSignalSpy next(&first, &RemoteCommands::nextRequested);
    EXPECT_EQ(sendFromOtherConnection(QStringLiteral("Next")), "");
    EXPECT_TRUE(processEventsUntil([&] { return next.count() == 1; }));
}

// Only exact option strings map to a method name; a bare word, a value suffix or --raise give
// nothing.
TEST(RemoteCommandOptions, OnlyTheFiveOptionsAreCommands)
{
    EXPECT_EQ(remoteCommandForOption(u"--lyrics"), QStringLiteral("ToggleLyrics"));
    EXPECT_EQ(remoteCommandForOption(u"--toggle-window"), QStringLiteral("ToggleWindow"));
    EXPECT_FALSE(remoteCommandForOption(u"--raise"));
    EXPECT_FALSE(remoteCommandForOption(u"next"));
    EXPECT_FALSE(remoteCommandForOption(u"--next=1"));
}

namespace {

// Exit code and captured standard error of one remote_command_client run.
struct ClientRun
{
    int exitCode;
    std::string standardError;
};

// The command line of a second process, as a desktop shortcut runs it.
ClientRun runClient(const QStringList &arguments)
{
    QProcess client;
    // The client program is looked up beside the test executable.
    client.start(
        QCoreApplication::applicationDirPath() + QStringLiteral("/remote_command_client"), arguments);
    EXPECT_TRUE(client.waitForStarted());
    // The running side answers from this thread's event loop.
    EXPECT_TRUE(processEventsUntil([&] { return client.state() == QProcess::NotRunning; }));
    // Standard error is read only after the process has ended, so it holds the whole message.
    return { client.exitCode(), client.readAllStandardError().toStdString() };
}

} // namespace

TEST(RemoteCommandLine, OptionsReachTheRunningProgramOrFailWithAMessage)
{
    guiApp();
    // With no service registered, the client prints the message with a newline and exits with 1.
    const ClientRun none = runClient({ QStringLiteral("--next") });
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.standardError, "Sorvane is not running\n");

    RemoteCommands commands;
    ASSERT_TRUE(commands.registerOn());
    QSignalSpy next(&commands, &RemoteCommands::nextRequested);
    QSignalSpy quit(&commands, &RemoteCommands::quitRequested);
    // Two options in one run must both be delivered, and the run must exit 0 with nothing on
    // standard error.
    const ClientRun sent = runClient({ QStringLiteral("--next"), QStringLiteral("--quit") });
    EXPECT_EQ(sent.exitCode, 0);
    EXPECT_EQ(sent.standardError, "");
    EXPECT_TRUE(processEventsUntil([&] { return next.count() == 1 && quit.count() == 1; }));

    // Without a command option the program starts as usual.
    EXPECT_EQ(runClient({ QStringLiteral("--verbose") }).exitCode, 2);
}
