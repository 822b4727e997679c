/*
 * Checks the desktop settings layer: parseHotKey turns shortcut text into a keysym and modifier
 * set or rejects it, and loadDesktopSettings and saveDesktopSettings read and write an INI-style
 * file inside a temporary directory. Loaded results are compared as whole DesktopSettings values
 * against a default-constructed one, so any field that a broken file leaves changed fails the
 * test.
 */
#include "platform/DesktopSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using sorvane::platform::DesktopSettings;
using sorvane::platform::HotKey;
using sorvane::platform::loadDesktopSettings;
using sorvane::platform::parseHotKey;
using sorvane::platform::saveDesktopSettings;

namespace {

// One parse case: the text to parse and the HotKey it must give, or nullopt where parsing must
// fail.
struct KeyCase
{
    const char *text;
    std::optional<HotKey> expected;
};

// Turns a parse result into one string so EXPECT_EQ can print both sides when they differ; keysym
// and modifiers are shown in hex, and a failed parse reads "invalid".
std::string describe(const std::optional<HotKey> &key)
{
    if (!key)
        return "invalid";
    return QString::asprintf("keysym %#x modifiers %#x", key->keySym, unsigned(key->modifiers.toInt()))
        .toStdString();
}

// Gives "<missing>" when the file can't be opened, so a missing file fails the comparison with
// readable output instead of stopping the test.
std::string readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("<missing>");
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // An ASSERT in a void helper only returns from the helper; the calling test carries on after a
    // failed open.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(HotKeyText, ParsesKeysTheGrabCanTake)
{
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    // Text is trimmed and matched without regard to letter case; "none" in either case parses to a
    // default HotKey, while empty text, a modifier with no key, two keys, an unknown prefix and a
    // misspelled key all fail.
    const KeyCase cases[] = {
        { "Home", HotKey { 0xff50, none } },
        { " Home ", HotKey { 0xff50, none } },
        { "Ctrl+Alt+H", HotKey { 'h', Qt::ControlModifier | Qt::AltModifier } },
        { "ctrl+alt+h", HotKey { 'h', Qt::ControlModifier | Qt::AltModifier } },
        { "Shift+F12", HotKey { 0xffc9, Qt::ShiftModifier } },
        { "Meta+Space", HotKey { ' ', Qt::MetaModifier } },
        { "Ctrl+1", HotKey { '1', Qt::ControlModifier } },
        { "Pause", HotKey { 0xff13, none } },
        { "Media Play", HotKey { 0x1008ff14, none } },
        { "none", HotKey {} },
        { "NONE", HotKey {} },
        { "", std::nullopt },
        { "Ctrl", std::nullopt },
        { "Ctrl+", std::nullopt },
        { "Ctrl+A, B", std::nullopt },
        { "Hyper+Home", std::nullopt },
        { "Homee", std::nullopt },
        { "Num+5", std::nullopt },
    };
    for (const KeyCase &c : cases)
        EXPECT_EQ(describe(parseHotKey(QString::fromUtf8(c.text))), describe(c.expected)) << c.text;
}

TEST(DesktopSettingsFile, MissingOrBrokenValuesGiveTheDefaults)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sorvane.conf"));
    EXPECT_EQ(loadDesktopSettings(path.toStdString()), DesktopSettings {});

    // Both values are unusable, an unknown key name and a flag that is neither true nor false, and
    // each falls back to its default; CRLF line ends are read too.
    writeFile(path, "[hotkey]\r\nkey=Ctrl+Nothing\r\n[notifications]\r\nenabled=maybe\r\n");
    EXPECT_EQ(loadDesktopSettings(path.toStdString()), DesktopSettings {});

    // The explicit length writes every byte of the literal, including any past a zero byte.
    writeFile(path, QByteArray("\x00\xff[hotkey\nkey", 12));
    EXPECT_EQ(loadDesktopSettings(path.toStdString()), DesktopSettings {});

    // A directory where the file should be is not a file either.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub.conf")));
    // A path that names a directory must also give the defaults instead of an error.
    EXPECT_EQ(
        loadDesktopSettings(dir.filePath(QStringLiteral("sub.conf")).toStdString()), DesktopSettings {});
}

TEST(DesktopSettingsFile, SavedValuesComeBackAndOtherLinesStay)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sorvane.conf"));
    // The comment line and the spaces around "=" are read without trouble, and "No" reads as
    // false.
    writeFile(path, "; my shortcut\n[hotkey]\nkey = Ctrl+Alt+H\n[notifications]\nenabled=No\n");
    const DesktopSettings read = loadDesktopSettings(path.toStdString());
    EXPECT_EQ(read.hotKey, QStringLiteral("Ctrl+Alt+H"));
    EXPECT_FALSE(read.notifications);

    DesktopSettings changed = read;
    changed.notifications = true;
    ASSERT_TRUE(saveDesktopSettings(changed, path.toStdString()));
    // Saving keeps the leading comment line but rewrites every line with CRLF ends, drops the
    // spaces around "=", and writes booleans as true or false.
    EXPECT_EQ(
        readFile(path), "; my shortcut\r\n[hotkey]\r\nkey=Ctrl+Alt+H\r\n[notifications]\r\nenabled=true\r\n");
    EXPECT_EQ(loadDesktopSettings(path.toStdString()), changed);

    const QString fresh = dir.filePath(QStringLiteral("new.conf"));
    // Saving to a path that doesn't exist yet creates the file with just the two sections.
    ASSERT_TRUE(saveDesktopSettings(DesktopSettings { QStringLiteral("none"), false }, fresh.toStdString()));
    EXPECT_EQ(readFile(fresh), "[hotkey]\r\nkey=none\r\n[notifications]\r\nenabled=false\r\n");
    // The saved "none" reads back and parses to a HotKey whose isOff is true.
    EXPECT_TRUE(parseHotKey(loadDesktopSettings(fresh.toStdString()).hotKey)->isOff());
}
