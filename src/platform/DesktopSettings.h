// The desktop settings of our own, kept in "sorvane.conf" beside gcsz.ini and scgq.ini
// (those two keep exactly their old contents):
//
//   [hotkey]
//   key=Home            ; a key with optional modifiers ("Ctrl+Alt+H", "Meta+F9"), or "none"
//   [notifications]
//   enabled=true        ; a notification when a song starts
//
// Read once at start, on the UI thread (a small file); written when a setting changes.
#pragma once

#include "storage/Result.h"

#include <QString>
#include <QStringView>
#include <Qt>
#include <filesystem>
#include <optional>

namespace sorvane::platform {

inline constexpr const char *kDesktopSettingsFileName = "sorvane.conf";
// The value of [hotkey] key that turns the hot key off.
inline constexpr const char *kHotKeyOff = "none";

struct DesktopSettings
{
    QString hotKey = QStringLiteral("Home"); // always a text parseHotKey() accepts
    bool notifications = true;

    bool operator==(const DesktopSettings &) const = default;
};

// A key for GlobalHotKey::registerHotKey(): the X keysym and the modifiers that must be
// held with it. keySym 0 means the hot key is turned off.
struct HotKey
{
    quint32 keySym = 0;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;

    bool isOff() const { return keySym == 0; }
    bool operator==(const HotKey &) const = default;
};

// Reads a key text: Qt's portable key-sequence names ("Home", "Ctrl+Alt+H", "Shift+F12",
// "Meta+Space"), modifiers Shift, Ctrl, Alt and Meta, letters in either case, and "none"
// (any case) for off. nullopt for anything else: empty text, several keys ("Ctrl+A, B"),
// a modifier alone, keypad keys or a key that has no X keysym here.
std::optional<HotKey> parseHotKey(QStringView text);

// Reads the file at `path`. A missing or unreadable file, and every missing or invalid
// value, gives the default of that value (Home, notifications on).
DesktopSettings loadDesktopSettings(const std::filesystem::path &path);

// Writes both values into the file at `path`, keeping other lines and comments; creates
// it when missing. Atomic: on failure the old file stays complete and the error says why.
storage::Result<void> saveDesktopSettings(const DesktopSettings &settings, const std::filesystem::path &path);

} // namespace sorvane::platform
