// The real program with damaged and foreign data files: a tiny favourites file that claims
// 100 000 rows, temporary files left by a save that was killed, and files written by the
// original program (code page 936 with the euro byte) or by a UTF-8 editor.

#include "ProgramHarness.h"

#include "favourites/Favourites.h"
#include "favourites/ListFile.h"
#include "station/Station.h"
#include "storage/IniFile.h"
#include "support/Catalogues.h"
#include "text/Encoding.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>

using namespace sorvane;
using namespace sorvane::process_test;
using sorvane::support::demoCatalogue;

namespace {

constexpr int kStartMs = 15000;
constexpr int kSongMs = 10000;
constexpr qint64 kStartWithinMs = 1000;

// The collect button, in the window's inside coordinates (its centre).
constexpr int kCollectX = 38;
constexpr int kCollectY = 170;

const QString favouritesFile = QString::fromLatin1(favourites::kFavouritesFileName);

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

class DataFiles : public testing::Test
{
protected:
    void SetUp() override
    {
        ensureApplication();
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
        ASSERT_TRUE(x_.isOpen()) << "run under xvfb-run";
        ASSERT_TRUE(station_.start());
        ASSERT_TRUE(folders_.data.isValid() && folders_.runtime.isValid());
        ASSERT_TRUE(waitUntil([&] { return !mpris_.isUp(); }, kStartMs));
    }

    std::unique_ptr<Program> start()
    {
        auto program = std::make_unique<Program>(
            programEnvironment(station_.baseUrl(), station_.musicBaseUrl(), folders_));
        EXPECT_TRUE(program->started());
        return program;
    }
    unsigned long windowOf(const Program &program)
    {
        return x_.waitForViewableWindow(program.pid(), QRegularExpression(QStringLiteral(".*")), kStartMs);
    }
    void quit(Program &program)
    {
        mpris_.call(QStringLiteral("Quit")); // the reply may not come before the process ends
        ASSERT_TRUE(program.waitForExit(kStartMs));
        EXPECT_EQ(program.exitCode(), 0);
    }

    // Next, then the collect button once the song plays; waits until the list file changed.
    void collectNextSong(const Program &program)
    {
        const unsigned long window = windowOf(program);
        ASSERT_NE(window, 0UL);
        ASSERT_TRUE(waitUntil([&] { return mpris_.ownerPid() == program.pid(); }, kStartMs));
        const QString before = mpris_.title();
        ASSERT_EQ(mpris_.call(QStringLiteral("Next")), QString());
        ASSERT_TRUE(
            waitUntil([&] { return !mpris_.title().isEmpty() && mpris_.title() != before; }, kSongMs));
        QTest::qWait(300); // the collect button is shown with the song
        collectedTitle_ = mpris_.title();
        const QByteArray old = fileBytes(folders_.dataFile(favouritesFile));
        x_.click(window, kCollectX, kCollectY);
        ASSERT_TRUE(waitUntil([&] { return fileBytes(folders_.dataFile(favouritesFile)) != old; }, kSongMs))
            << "no favourite collected";
    }

    favourites::ListModel listFile()
    {
        favourites::ListModel list(favourites::favouriteColumns());
        EXPECT_TRUE(favourites::loadListFile(list, folders_.dataFile(favouritesFile).toStdString()).ok());
        return list;
    }

    const station::Catalogue catalogue_ = demoCatalogue();
    station::Station station_ { catalogue_ };
    QString collectedTitle_;
    ProgramFolders folders_;
    MprisClient mpris_;
    XSession x_;
};

// 38 bytes that claim 100 000 rows of 64 columns: the window shows at once, and a collect
// writes the one row there is, not 100 000.
TEST_F(DataFiles, TinyFileClaimingHugeRowsStartsAtOnceAndStaysSmall)
{
    const QByteArray claim("[Rect]\r\nRows=100000\r\nCols=64\r\n[Cols]\r\n");
    ASSERT_EQ(claim.size(), 38);
    ASSERT_TRUE(writeBytes(folders_.dataFile(favouritesFile), claim));

    QElapsedTimer clock;
    clock.start();
    auto program = start();
    ASSERT_NE(windowOf(*program), 0UL);
    EXPECT_LT(clock.elapsed(), kStartWithinMs);

    collectNextSong(*program);
    EXPECT_LT(fileBytes(folders_.dataFile(favouritesFile)).size(), 4096);
    quit(*program);
    EXPECT_LT(fileBytes(folders_.dataFile(favouritesFile)).size(), 4096);
    const favourites::ListModel list = listFile();
    ASSERT_EQ(list.rowCount(), 1u);
    EXPECT_EQ(text::gbToUtf8(list.cell(0, favourites::kTitleColumn)), collectedTitle_.toStdString());
}

// A file written by the original program (code page 936, a title holding the euro byte
// 0x80) and the same file saved by a UTF-8 editor, each beside the temporary files of a
// save killed half-way: after a start and a close the temporaries are gone and the file
// holds the same bytes.
TEST_F(DataFiles, ForeignFilesRoundTripAndKilledSavesLeaveNothing)
{
    // The program writes the list file of one favourite as it always does.
    {
        auto program = start();
        collectNextSong(*program);
        quit(*program);
    }
    const favourites::ListModel written = listFile();
    ASSERT_EQ(written.rowCount(), 1u);
    const std::string title = written.cell(0, favourites::kTitleColumn);
    const std::string cp936 = [&] {
        std::string bytes = fileBytes(folders_.dataFile(favouritesFile)).toStdString();
        const size_t at = bytes.find("=" + title + "\r\n");
        EXPECT_NE(at, std::string::npos) << "the title's line";
        if (at != std::string::npos)
            bytes.insert(at + 1 + title.size(), "\x80");
        return bytes;
    }();

    const struct
    {
        const char *label;
        std::string bytes;
        bool utf8;
    } cases[] = {
        { "code page 936 with 0x80", cp936, false },
        { "UTF-8 from an editor", text::gbToUtf8(cp936), true },
    };
    const QString temporaries[]
        = { QStringLiteral("scgq.ini.tmp-a1B2c3"), QStringLiteral("gcsz.ini.tmp-Zz9Yy8") };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_EQ(storage::IniFile::parse(c.bytes).isUtf8(), c.utf8) << "the fixture";
        const QByteArray bytes = QByteArray::fromStdString(c.bytes);
        ASSERT_TRUE(writeBytes(folders_.dataFile(favouritesFile), bytes));
        for (const QString &name : temporaries)
            ASSERT_TRUE(writeBytes(folders_.dataFile(name), QByteArray(1 << 20, '[')));

        auto program = start();
        ASSERT_TRUE(waitUntil([&] { return mpris_.ownerPid() == program->pid(); }, kStartMs));
        for (const QString &name : temporaries)
            EXPECT_FALSE(QFile::exists(folders_.dataFile(name))) << name.toStdString();
        quit(*program);
        EXPECT_EQ(fileBytes(folders_.dataFile(favouritesFile)), bytes);
        ASSERT_TRUE(waitUntil([&] { return !mpris_.isUp(); }, kStartMs));
    }
}

// A save killed half-way (kill -9 while the temporary file is being written), then a
// start: no temporary file is left and the list file is the old one or the new one, whole.
TEST_F(DataFiles, KilledMidSaveThenStartLeavesNoTemporaryAndAWholeFile)
{
    // A list big enough that its save takes a while.
    constexpr size_t kRows = 60000;
    favourites::ListModel big(favourites::favouriteColumns());
    for (size_t r = 0; r < kRows; ++r) {
        const std::string n = std::to_string(r);
        big.appendRow(
            { text::utf8ToGb("歌曲") + n, text::utf8ToGb("歌手"), "http://127.0.0.1/audio/" + n + ".mp3",
                "http://127.0.0.1/cover/" + n + ".png", n, "s" + n, "128", "/subject/" + n + "/" });
    }
    storage::IniFile doc;
    favourites::writeListFile(big, doc);
    ASSERT_TRUE(writeBytes(folders_.dataFile(favouritesFile), QByteArray::fromStdString(doc.serialize())));

    auto program = start();
    ASSERT_TRUE(waitUntil([&] { return mpris_.ownerPid() == program->pid(); }, kStartMs));
    const QDir data(folders_.data.path());
    const QStringList pattern { QStringLiteral("scgq.ini.tmp-*") };
    ::kill(static_cast<pid_t>(program->pid()), SIGTERM); // closes the window, which saves the list
    // Watched without pause: the save lasts a fraction of a second.
    QElapsedTimer clock;
    clock.start();
    bool saving = false;
    while (!saving && clock.elapsed() < kStartMs) {
        saving = !data.entryList(pattern, QDir::Files).isEmpty();
        if (!saving)
            ::usleep(200);
    }
    ASSERT_TRUE(saving) << "no save seen";
    ::kill(static_cast<pid_t>(program->pid()), SIGKILL);
    ASSERT_TRUE(program->waitForExit(kStartMs));
    ASSERT_FALSE(program->exitedNormally()) << "the save ended before the kill";
    EXPECT_FALSE(data.entryList(pattern, QDir::Files).isEmpty()) << "the killed save left its temporary";
    ASSERT_TRUE(waitUntil([&] { return !mpris_.isUp(); }, kStartMs));

    program = start();
    ASSERT_TRUE(waitUntil([&] { return mpris_.ownerPid() == program->pid(); }, kStartMs));
    EXPECT_TRUE(data.entryList(pattern, QDir::Files).isEmpty());
    EXPECT_EQ(listFile().rowCount(), kRows);
    quit(*program);
}

} // namespace
