/*
 * Reads and writes the program's hot key and notification setting in an INI file, and turns a hot
 * key text into an X keysym with its modifiers. loadDesktopSettings() keeps each default unless
 * the file holds a value that parseHotKey() or parseFlag() accepts, so a loaded hotKey is always a
 * text parseHotKey() takes. saveDesktopSettings() writes both values back under the same section
 * and key names.
 */
#include "platform/DesktopSettings.h"

#include "storage/IniFile.h"

#include <QKeySequence>

namespace sorvane::platform {

namespace {

// Shared by loading and saving, so a saved value lands where the next load looks for it.
constexpr const char *kHotKeySection = "hotkey";
constexpr const char *kNotificationsSection = "notifications";

// X keysyms (X11/keysymdef.h, XF86keysym.h) of the keys Qt names without a Latin-1 code.
struct KeySymOf
{
    int qtKey;
    quint32 keySym;
};
constexpr KeySymOf kNamedKeys[] = {
    { Qt::Key_Escape, 0xff1b },
    { Qt::Key_Tab, 0xff09 },
    { Qt::Key_Backspace, 0xff08 },
    { Qt::Key_Return, 0xff0d },
    { Qt::Key_Enter, 0xff8d },
    { Qt::Key_Insert, 0xff63 },
    { Qt::Key_Delete, 0xffff },
    { Qt::Key_Pause, 0xff13 },
    { Qt::Key_Print, 0xff61 },
    { Qt::Key_ScrollLock, 0xff14 },
    { Qt::Key_Home, 0xff50 },
    { Qt::Key_End, 0xff57 },
    { Qt::Key_Left, 0xff51 },
    { Qt::Key_Up, 0xff52 },
    { Qt::Key_Right, 0xff53 },
    { Qt::Key_Down, 0xff54 },
    { Qt::Key_PageUp, 0xff55 },
    { Qt::Key_PageDown, 0xff56 },
    { Qt::Key_Menu, 0xff67 },
    { Qt::Key_MediaPlay, 0x1008ff14 },
    { Qt::Key_MediaStop, 0x1008ff15 },
    { Qt::Key_MediaPrevious, 0x1008ff16 },
    { Qt::Key_MediaNext, 0x1008ff17 },
    { Qt::Key_MediaPause, 0x1008ff31 },
    { Qt::Key_MediaTogglePlayPause, 0x1008ff14 },
};

// Letters are tested before the printable ASCII range because Qt::Key_A..Key_Z lie inside it:
// Key_H gives 'a' + 7, the keysym of 'h', not that of 'H'.
std::optional<quint32> keySymOf(int qtKey)
{
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return quint32('a' + (qtKey - Qt::Key_A)); // the unshifted keysym of the letter's key
    if (qtKey >= Qt::Key_Space && qtKey <= Qt::Key_AsciiTilde)
        return quint32(qtKey); // printable ASCII: Qt key and keysym are the character
    // F keys map to consecutive keysyms from 0xffbe: Key_F3 gives 0xffbe + 2 = 0xffc0.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F35)
        return quint32(0xffbe + (qtKey - Qt::Key_F1));
    // Keys outside the ranges above are looked up here; a key found nowhere gives nullopt.
    for (const KeySymOf &named : kNamedKeys) {
        if (named.qtKey == qtKey)
            return named.keySym;
    }
    return std::nullopt;
}

// Case and surrounding spaces are ignored (" Yes " reads as true); any other word gives nullopt,
// so the caller keeps its default.
std::optional<bool> parseFlag(const QString &text)
{
    const QString t = text.trimmed().toLower();
    if (t == u"true" || t == u"yes" || t == u"on" || t == u"1")
        return true;
    if (t == u"false" || t == u"no" || t == u"off" || t == u"0")
        return false;
    return std::nullopt;
}

} // namespace

std::optional<HotKey> parseHotKey(QStringView text)
{
    const QString trimmed = text.trimmed().toString();
    // Checked before parsing, so "None" or " NONE " turn the key off as a HotKey with keySym 0.
    if (trimmed.compare(QLatin1String(kHotKeyOff), Qt::CaseInsensitive) == 0)
        return HotKey {};
    // A comma would separate several keys in a portable key sequence; rejecting it here leaves
    // only one-key texts for fromString().
    if (trimmed.isEmpty() || trimmed.contains(u','))
        return std::nullopt;
    const QKeySequence sequence = QKeySequence::fromString(trimmed, QKeySequence::PortableText);
    if (sequence.count() != 1)
        return std::nullopt;
    const QKeyCombination combination = sequence[0];
    constexpr Qt::KeyboardModifiers allowed
        = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    // Any modifier beyond the four allowed, such as the keypad flag, makes the text invalid.
    if (combination.keyboardModifiers() & ~allowed)
        return std::nullopt;
    const std::optional<quint32> keySym = keySymOf(combination.key());
    if (!keySym)
        return std::nullopt;
    return HotKey { *keySym, combination.keyboardModifiers() };
}

DesktopSettings loadDesktopSettings(const std::filesystem::path &path)
{
    DesktopSettings settings;
    const storage::Result<storage::IniFile> file = storage::IniFile::load(path);
    if (!file)
        return settings;
    if (const auto key = file->value(kHotKeySection, "key")) {
        const QString text = QString::fromUtf8(*key);
        // The trimmed text is stored, not the HotKey, and only when it parses, so an invalid value
        // leaves the default in place.
        if (parseHotKey(text))
            settings.hotKey = text.trimmed();
    }
    if (const auto enabled = file->value(kNotificationsSection, "enabled")) {
        if (const std::optional<bool> flag = parseFlag(QString::fromUtf8(*enabled)))
            settings.notifications = *flag;
    }
    return settings;
}

storage::Result<void> saveDesktopSettings(const DesktopSettings &settings, const std::filesystem::path &path)
{
    storage::Result<storage::IniFile> file = storage::IniFile::loadForUpdate(path);
    if (!file)
        return file.error();
    file->set(kHotKeySection, "key", settings.hotKey.toStdString());
    // Written as "true" or "false", words parseFlag() reads back.
    file->set(kNotificationsSection, "enabled", settings.notifications ? "true" : "false");
    return file->save(path);
}

} // namespace sorvane::platform
