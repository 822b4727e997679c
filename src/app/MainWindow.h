// The main window: the player panel with its labels and buttons, and the favourites,
// lyric-settings and share panels that slide in beside it. It is a view of the radio
// session: its controls show the session's state and forward clicks to it; the radio
// itself (songs, requests, play state, favourites) lives in the session. Its handlers
// are grouped by panel in WindowRules.cpp, PlayerPanel.cpp, SongRoad.cpp,
// FavouritesPanel.cpp and SharePanel.cpp. Everything runs on the GUI thread and nothing
// here waits for the network.
#pragma once

#include "lyrics/ui/LyricSettingsPanel.h"
#include "session/RadioSession.h"

#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QSlider;
class QTreeView;

namespace sorvane::lyrics {
class DesktopLyrics;
class LyricSettingsPanel;
}

namespace sorvane::platform {
class PointerMotionWatch;
}

namespace sorvane::app {

class ClickLabel;
class PictureBox;
class PictureButton;
class PlayingAnimation;
class ShapeBox;

using text::GbString;

// What the window needs from the rest of the program. All references outlive the window.
struct AppServices
{
    session::RadioSession &session;
    std::filesystem::path dataDirectory; // where the lyric settings file lives
    // Opens an address in the listener's browser; tests replace it.
    std::function<void(const QString &)> openUrl;
};

class MainWindow : public QWidget
{
    Q_OBJECT
public:
    // The window's outer widths are 432 (player only) and 658 (with the favourites
    // panel), its outer height 240, drawn with a 3-pixel frame and a 21-pixel caption
    // bar; these are the client sizes inside it. The favourites panel at left 427 lies
    // fully outside the narrow client area.
    static constexpr int kFrame = 3;
    static constexpr int kNarrowWidth = 432 - 2 * kFrame;
    static constexpr int kWideWidth = 658 - 2 * kFrame;
    static constexpr int kHeight = 216;
    static constexpr int kSettingsOpenLeft = lyrics::LyricSettingsPanel::kOpenLeft;
    static constexpr int kSettingsClosedLeft = lyrics::LyricSettingsPanel::kClosedLeft;

    explicit MainWindow(AppServices services, QWidget *parent = nullptr);
    ~MainWindow() override;

    // The start-up steps that follow the single-instance guard: desktop lyrics, the
    // lyric settings, then the session's start (favourites, channel information). Call
    // once; show() may come before or after, no request is waited for.
    void initialise();
    // initialise() in two halves, for a program that shows the window between them:
    // first what the window shows (labels, the session's start), then the hidden
    // desktop lyrics window and the lyric settings. The second half also runs on the
    // first need of the desktop lyrics (a lyric line, their button, saving); calling it
    // again does nothing.
    void initialiseWindow();
    void initialiseDesktopLyrics();

    // Saves the lyric settings and the favourites; run when the window closes. Safe to
    // call more than once.
    void saveAll();

    std::filesystem::path settingsFilePath() const;

    session::RadioSession &session() const { return m_session; }
    lyrics::DesktopLyrics *desktopLyrics() const { return m_desktopLyrics; }
    bool desktopLyricsShown() const { return m_desktopLyricsShown; }

    // The global hot key's id (0: none), as its registration returned it.
    void setHotKeyId(int id) { m_hotKeyId = id; }
    // Shows and raises the window from outside (a desktop media widget); a window the
    // hot key hid counts as shown by the hot key.
    void raiseFromOutside();

    // Hides the window, or shows it again when it was hidden this way: the hot key, the
    // tray icon's click and `sorvane --toggle-window` all use it.
    void toggleWindow();
    // The desktop lyrics button: shows or hides the desktop lyrics.
    void toggleDesktopLyrics();

public Q_SLOTS:
    void hotKeyActivated(int id);

Q_SIGNALS:
    void desktopLyricsToggled(bool shown);

protected:
    void closeEvent(QCloseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildControls();
    void buildPlayerPanel();
    void buildFavouritesPanel();
    void buildSharePanel();
    void connectSession();

    // Window rules.
    void closePanels();
    void channelChooser();
    void copySongInfo();
    void toggleFavouritesPanel();
    void edgeDockTick();
    void wakeEdgeDocking();
    void putSettingsPanelAway();
    void toggleLyricSettingsPanel();
    void applyLyricSettings();

    // Transport.
    void pressNext();
    void pressPause();
    void pressContinue();
    void transportUsed(bool next);
    void volumeButtonClicked();
    void showPlayState(session::PlayState state);
    void showProgress();
    void showHint();
    void showVolume();

    // The road of one song.
    void channelChosen(int index);
    void showChannel();
    void showSong();
    void showCover();
    void showLyricLine();
    void coverClicked();
    void lyricLabelPressed();

    // Favourites.
    std::optional<int> selectedFavourite() const;
    void playFavourite();
    void favouritesMenuRequested(const QPoint &pos);
    void showFavouriteMark();
    void showFavouritesCount();
    void applyFavouriteColumnWidths();
    void loadLyricSettings();
    void saveLyricSettings();

    // Share.
    void shareCurrentSong();
    void showShareLink(const std::string &link);

    AppServices m_services;
    session::RadioSession &m_session;
    bool m_desktopLyricsShown = false;
    int m_hotKeyId = 0;
    int m_windowToggleState = 0;
    bool m_shownPaused = false;

    // Controls on the window.
    ClickLabel *m_hotKeyLabel = nullptr; // 标签6
    ShapeBox *m_sharePanel = nullptr; // 外形框3
    PictureBox *m_qrPicture = nullptr; // 二维码图片框
    QLabel *m_shareCaption = nullptr; // 透明标签1
    ShapeBox *m_favouritesPanel = nullptr; // 外形框2
    QGroupBox *m_favouritesGroup = nullptr; // 设置分组框2
    QTreeView *m_favouritesList = nullptr; // 收藏歌曲列表
    lyrics::LyricSettingsPanel *m_settingsPanel = nullptr; // 外形框1
    PictureButton *m_settingsButton = nullptr; // 设置
    PictureButton *m_shareButton = nullptr; // 微信分享
    PictureButton *m_continueButton = nullptr; // 继续播放
    ShapeBox *m_playerPanel = nullptr; // 音乐播放外形框
    QMenu *m_favouritesMenu = nullptr; // 菜单

    // Controls on the player panel.
    ClickLabel *m_channelLabel = nullptr; // 标签5
    QComboBox *m_channelCombo = nullptr; // 组合框1
    ClickLabel *m_titleLabel = nullptr; // 标签1
    ClickLabel *m_lyricLabel = nullptr; // 标签2
    PlayingAnimation *m_animation = nullptr; // 图片框2
    PictureBox *m_cover = nullptr; // 图片框1
    QLabel *m_timeLabel = nullptr; // 标签3
    PictureButton *m_volumeButton = nullptr; // 音量
    QSlider *m_volumeSlider = nullptr; // 滑块条1
    QLabel *m_bitrateLabel = nullptr; // 标签4
    PictureButton *m_lyricsButton = nullptr; // 歌词显示
    ShapeBox *m_progressGreen = nullptr; // 进度条_绿
    ShapeBox *m_progressGrey = nullptr; // 进度条_灰
    PictureButton *m_redHeart = nullptr; // 红心歌曲
    PictureButton *m_collectButton = nullptr; // 收藏歌曲
    QLabel *m_hintLabel = nullptr; // 提示
    PictureButton *m_similarButton = nullptr; // 相似歌曲
    PictureButton *m_pauseButton = nullptr; // 暂停按钮
    PictureButton *m_nextButton = nullptr; // 下一曲
    PictureButton *m_favouritesButton = nullptr; // 收藏按钮

    // Runs while the docking rules may have something to do; it rests while the window,
    // the screen and the pointer stand still, until the pointer watch, a move or a show
    // wakes it.
    QTimer m_dockTimer; // 时钟1
    platform::PointerMotionWatch *m_pointerWatch = nullptr;

    lyrics::DesktopLyrics *m_desktopLyrics = nullptr;
};

} // namespace sorvane::app
