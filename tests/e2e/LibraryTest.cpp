// The window playing the listener's own music folder, generated at test time: the
// station's library behind the real client, session, player and window, as
// `sorvane --library` runs them.
#include "MusicFiles.h"
#include "WindowFixture.h"

#include "app/Controls.h"
#include "service/Channels.h"
#include "station/library/Library.h"

#include <QProcess>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <set>

namespace sorvane::app::testing {
namespace {

namespace fs = std::filesystem;
namespace mf = music_files;

// rock/road.mp3 "Stone Road" by "The Rollers" (Rock) with road.lrc and folder.jpg;
// jazz/blue.flac "蓝色夜晚" by "林小青" (Jazz); broken.mp3 of random bytes; outside.mp3, a
// link to a good file outside the folder.
fs::path makeLibrary(const fs::path &base)
{
    // The songs sit in a "music" subfolder of base, so outside.mp3 can be written beside that
    // folder, outside the library root.
    const fs::path root = base / "music";
    fs::create_directories(root / "rock");
    fs::create_directories(root / "jazz");
    const fs::path wav = base / "tone.wav";
    // One WAV file is the source that lame and flac encode into every song, so all of them have
    // the same audio.
    mf::writeWav(wav, 6.0);
    // The && chain stops at the first tool that fails, and no later file is made. Note that
    // outside.mp3 goes to base, not root, so only the link made below puts it inside the library.
    const bool made = mf::run("lame --quiet -b 128 --tt 'Stone Road' --ta 'The Rollers' --tg Rock "
                          + mf::quote(wav) + " " + mf::quote(root / "rock/road.mp3"))
        && mf::run("lame --quiet -b 128 --tt 'Outside Song' --ta Nobody --tg Jazz " + mf::quote(wav) + " "
            + mf::quote(base / "outside.mp3"))
        && mf::run("flac --silent --force -T TITLE=蓝色夜晚 -T ARTIST=林小青 -T GENRE=Jazz -o "
            + mf::quote(root / "jazz/blue.flac") + " " + mf::quote(wav))
        && mf::writeJpeg(root / "rock/folder.jpg", "red");
    // EXPECT rather than ASSERT: a missing tool is reported, the rest of the tree is still built
    // and root is still returned, and each test then fails on its own checks.
    EXPECT_TRUE(made) << "lame, flac or ffmpeg could not make the music files";
    // Timed lines fall at 0.5 s, 1.3 s and 2.1 s. The [ar:] tag carries no time, so the test
    // expects to see only the three lines after the song's caption.
    mf::writeFile(root / "rock/road.lrc",
        "[ar:The Rollers]\n[00:00.50]first line\n[00:01.30]second line\n"
        "[00:02.10]third line\n");
    // The bytes follow a fixed formula, so the file is the same on every run. For example, i = 1
    // gives (7919 + 13) % 251 = 7932 % 251 = 151.
    std::string junk(20000, '\0');
    for (size_t i = 0; i < junk.size(); ++i)
        junk[i] = static_cast<char>((i * 7919 + 13) % 251);
    mf::writeFile(root / "broken.mp3", junk);
    // The link's name is inside root but its target is not. Both tests rely on this song, which is
    // tagged Jazz, never playing.
    fs::create_symlink(base / "outside.mp3", root / "outside.mp3");
    return root;
}

QTemporaryDir &libraryDir()
{
    // A function-local static: one directory for the whole test program, made on the first call
    // and removed when the program exits.
    static QTemporaryDir dir;
    return dir;
}

const fs::path &libraryRoot()
{
    // The tree is generated once, on the first call. Every test's fixture then builds its own
    // Library object over this same root.
    static const fs::path root = makeLibrary(libraryDir().path().toStdString());
    return root;
}

class Library : public WindowFixture
{
protected:
    // The fixture runs the window over the local library with Source::Library, the way `--library`
    // does, instead of over a catalogue.
    Library()
        : WindowFixture(std::make_shared<station::library::Library>(libraryRoot()), session::Source::Library)
    {
    }

    // "标签1" is the label the tests compare with each song's title.
    QString title() { return textOf(QStringLiteral("标签1")); }

    std::string decodeQr(const QImage &image)
    {
        // The image goes through a PNG in the fixture's directory because zbarimg reads files, not
        // memory.
        const QString file = m_dir.filePath(QStringLiteral("qr.png"));
        EXPECT_TRUE(image.save(file));
        QProcess zbar;
        zbar.start(QStringLiteral("zbarimg"),
            { QStringLiteral("--nodbus"), QStringLiteral("--raw"), QStringLiteral("-Sbinary"), file });
        // A timeout is recorded as a failure, but whatever zbarimg printed is still read and
        // returned.
        EXPECT_TRUE(zbar.waitForFinished(10000));
        std::string read = zbar.readAllStandardOutput().toStdString();
        // With --raw, zbarimg prints only the decoded text and a newline. The newline is stripped
        // so the result compares equal to the expected caption.
        while (!read.empty() && read.back() == '\n')
            read.pop_back();
        return read;
    }
};

TEST_F(Library, PlaysAtOnceShowingTagsLyricsCoverFolderAndShareText)
{
    // Labels, lyric lines and the cover of "Stone Road" as the window shows them.
    QStringList lines;
    bool coverShown = false;
    openWindow();
    auto *lyric = control<QLabel>(QStringLiteral("标签2"));
    auto *cover = control<PictureBox>(QStringLiteral("图片框1"));
    // Only texts shown while "Stone Road" is the title are recorded, and repeats are skipped.
    // `lines` is therefore the sequence of distinct lyric-label texts for that song.
    QObject::connect(&session(), &session::RadioSession::lyricLineChanged, lyric, [&] {
        if (title() == QStringLiteral("Stone Road") && (lines.isEmpty() || lines.back() != lyric->text()))
            lines << lyric->text();
    });
    // Latches once: a later cover change does not clear it.
    QObject::connect(&session(), &session::RadioSession::coverChanged, cover, [&] {
        if (title() == QStringLiteral("Stone Road") && cover->hasPicture())
            coverShown = true;
    });

    // Nothing chosen: the whole library plays at once, then each song in turn.
    ASSERT_TRUE(waitFor([&] { return session().playlistSongPlayed(); }, 10000))
        << "nothing started by itself";
    // Seeded with the song that started on its own, so the set covers every title seen from the
    // start.
    std::set<QString> titles { title() };
    // Sharing is offered once next has been used.
    for (int i = 0; i < 4 && (i == 0 || title() != QStringLiteral("Stone Road")); ++i) {
        // The i == 0 condition forces at least one press, which enables sharing. After that the
        // loop stops as soon as "Stone Road" is current, with at most four presses.
        pressNext();
        titles.insert(title());
    }
    ASSERT_EQ(title(), QStringLiteral("Stone Road"));
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("Stone Road - The Rollers"));
    ASSERT_TRUE(waitFor([&] { return coverShown; }));
    const QImage &shown = cover->image();
    // folder.jpg was written in red, so a centre pixel with red above 200 shows that the folder
    // picture became the cover.
    EXPECT_GT(shown.pixelColor(shown.width() / 2, shown.height() / 2).red(), 200)
        << "the folder's red picture";

    click(cover);
    ASSERT_EQ(m_openedUrls.size(), 1);
    // The cover opens the song's folder. Its file URL ends with '/' because it names a directory.
    EXPECT_EQ(QUrl(m_openedUrls.front()).toLocalFile(),
        QString::fromStdString((libraryRoot() / "rock").string()) + QLatin1Char('/'));

    click(control(QStringLiteral("微信分享")));
    auto *picture = control<PictureBox>(QStringLiteral("二维码图片框"));
    ASSERT_TRUE(waitFor([&] { return picture->isVisible() && picture->hasPicture(); }));
    EXPECT_EQ(decodeQr(picture->image()), "Stone Road - The Rollers");
    // Clicking the QR picture closes the share panel before the test waits on the lyrics.
    click(picture);

    // The caption is shown before the first timed line at 0.5 s, which is why it leads the
    // expected list.
    ASSERT_TRUE(waitFor([&] { return !lines.isEmpty() && lines.back() == QStringLiteral("third line"); }));
    EXPECT_EQ(lines,
        (QStringList { QStringLiteral("Stone Road - The Rollers"), QStringLiteral("first line"),
            QStringLiteral("second line"), QStringLiteral("third line") }));

    // The broken file and the link leading outside never play.
    for (int i = 0; i < 4; ++i) {
        // Four more presses after "Stone Road". If broken.mp3 or the outside link could play, a
        // third title would enter the set.
        pressNext();
        titles.insert(title());
    }
    EXPECT_EQ(titles, (std::set<QString> { QStringLiteral("Stone Road"), QStringLiteral("蓝色夜晚") }));
}

TEST_F(Library, GenreChannelPlaysOnlyItsSongs)
{
    openWindow();
    ASSERT_TRUE(waitFor([&] { return session().playlistSongPlayed(); }, 10000));
    const auto &table = service::channelTable();
    // The index of the channel with id "13" in the table is what chooseChannel takes. If no entry
    // matches, the result is the table's size.
    const int jazz = static_cast<int>(
        std::find_if(table.begin(), table.end(), [](const auto &e) { return e.id == "13"; }) - table.begin());
    chooseChannel(jazz);
    // blue.flac is the only Jazz song inside the library, since outside.mp3 is excluded. So each
    // of the three presses must bring it back.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(title(), QStringLiteral("蓝色夜晚"));
        // "标签5" shows the chosen channel's name.
        EXPECT_EQ(textOf(QStringLiteral("标签5")), QStringLiteral("爵士 MHz"));
        pressNext();
    }
}

} // namespace
} // namespace sorvane::app::testing
