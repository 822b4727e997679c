/*
 * Builds the main window's controls and connects each one to its handler or straight to the radio
 * session. It then subscribes the window's display slots to the session's signals. Start-up runs
 * in two steps: first the desktop lyrics window with its settings, then the labels and the
 * session's start. Closing goes through saveAll(), which writes the lyric settings, shuts the
 * session down and saves the favourites; the desktop lyrics window is then closed by force.
 */
#include "app/MainWindow.h"

#include "app/Controls.h"
#include "app/QtText.h"
#include "lyrics/LyricSettingsFile.h"
#include "lyrics/ui/DesktopLyrics.h"
#include "lyrics/ui/LyricSettingsPanel.h"
#include "platform/PointerMotion.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSlider>
#include <QTreeView>

// The icons live in this static library; its resources need registering by hand.
static void initIconResources()
{
    // Q_INIT_RESOURCE cannot be used inside a namespace, hence this wrapper at file scope.
    Q_INIT_RESOURCE(icons);
}

namespace sorvane::app {

MainWindow::MainWindow(AppServices services, QWidget *parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_session(m_services.session)
{
    // Resources are registered before buildControls() creates the controls. Every connect below
    // needs those controls to exist.
    initIconResources();
    buildControls();

    // Window rules.
    connect(m_playerPanel, &ShapeBox::pressed, this, &MainWindow::closePanels);
    connect(m_channelLabel, &ClickLabel::pressed, this, &MainWindow::channelChooser);
    connect(m_titleLabel, &ClickLabel::pressed, this, &MainWindow::copySongInfo);
    connect(m_favouritesButton, &QToolButton::clicked, this, &MainWindow::toggleFavouritesPanel);
    connect(&m_dockTimer, &QTimer::timeout, this, &MainWindow::edgeDockTick);
    // Parented to the window, which deletes it. Each reported pointer movement wakes the docking
    // timer.
    m_pointerWatch = new platform::PointerMotionWatch(this);
    connect(m_pointerWatch, &platform::PointerMotionWatch::moved, this, &MainWindow::wakeEdgeDocking);
    connect(m_settingsButton, &QToolButton::clicked, this, &MainWindow::toggleLyricSettingsPanel);
    connect(
        m_settingsPanel, &lyrics::LyricSettingsPanel::applyRequested, this, &MainWindow::applyLyricSettings);

    // Transport.
    connect(m_pauseButton, &QToolButton::clicked, this, &MainWindow::pressPause);
    connect(m_continueButton, &QToolButton::clicked, this, &MainWindow::pressContinue);
    connect(m_nextButton, &QToolButton::clicked, this, &MainWindow::pressNext);
    connect(m_volumeButton, &QToolButton::clicked, this, &MainWindow::volumeButtonClicked);
    // The slider feeds the session directly, and showVolume() reflects the session's volume back.
    connect(m_volumeSlider, &QSlider::valueChanged, &m_session, &session::RadioSession::setVolume);

    // The road of one song.
    connect(m_channelCombo, qOverload<int>(&QComboBox::activated), this, &MainWindow::channelChosen);
    connect(m_cover, &PictureBox::pressed, this, &MainWindow::coverClicked);
    connect(m_similarButton, &QToolButton::clicked, &m_session, &session::RadioSession::similarSongs);
    connect(m_lyricsButton, &QToolButton::clicked, this, &MainWindow::toggleDesktopLyrics);
    connect(m_lyricLabel, &ClickLabel::pressed, this, &MainWindow::lyricLabelPressed);

    // Favourites.
    connect(m_collectButton, &QToolButton::clicked, &m_session, &session::RadioSession::collect);
    connect(
        m_redHeart, &QToolButton::clicked, &m_session, &session::RadioSession::removeCurrentFromFavourites);
    connect(m_favouritesList, &QTreeView::doubleClicked, this, [this] { playFavourite(); });
    connect(
        m_favouritesList, &QWidget::customContextMenuRequested, this, &MainWindow::favouritesMenuRequested);
    // The session keeps its own copy of the selection, updated on every selection change.
    connect(m_favouritesList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        [this] { m_session.setSelectedFavourite(selectedFavourite()); });
    // Column widths the listener drags are stored in the session. applyFavouriteColumnWidths()
    // puts them back whenever the model resets its columns.
    connect(m_favouritesList->header(), &QHeaderView::sectionResized, this,
        [this](int column, int, int width) { m_session.setFavouriteColumnWidth(column, width); });

    // Share.
    connect(m_shareButton, &QToolButton::clicked, this, &MainWindow::shareCurrentSong);
    connect(m_sharePanel, &ShapeBox::pressed, m_sharePanel, &QWidget::hide);
    connect(m_qrPicture, &PictureBox::pressed, m_sharePanel, &QWidget::hide);

    // Connected last, once every control the display slots touch exists.
    connectSession();
}

void MainWindow::connectSession()
{
    using session::RadioSession;
    connect(&m_session, &RadioSession::channelChanged, this, &MainWindow::showChannel);
    connect(&m_session, &RadioSession::songStarted, this, &MainWindow::showSong);
    connect(&m_session, &RadioSession::coverChanged, this, &MainWindow::showCover);
    connect(&m_session, &RadioSession::playStateChanged, this, &MainWindow::showPlayState);
    connect(&m_session, &RadioSession::transportUsed, this, &MainWindow::transportUsed);
    connect(&m_session, &RadioSession::volumeChanged, this, &MainWindow::showVolume);
    connect(&m_session, &RadioSession::hintChanged, this, &MainWindow::showHint);
    connect(&m_session, &RadioSession::lyricLineChanged, this, &MainWindow::showLyricLine);
    connect(&m_session, &RadioSession::progressChanged, this, &MainWindow::showProgress);
    connect(&m_session, &RadioSession::playingTick, m_animation, &PlayingAnimation::step);
    connect(&m_session, &RadioSession::favouriteMarkChanged, this, &MainWindow::showFavouriteMark);
    connect(&m_session, &RadioSession::favouritesChanged, this, &MainWindow::showFavouritesCount);
    connect(m_session.favouritesModel(), &session::FavouritesTable::columnsReset, this,
        &MainWindow::applyFavouriteColumnWidths);
    connect(&m_session, &RadioSession::shareLinkReady, this, &MainWindow::showShareLink);
}

MainWindow::~MainWindow()
{
    // The pointer is null when initialiseDesktopLyrics() never ran. The lyrics window was set up
    // with setNoClose(true), so it is closed with forceClose.
    if (m_desktopLyrics)
        m_desktopLyrics->forceClose();
}

std::filesystem::path MainWindow::settingsFilePath() const
{
    return m_services.dataDirectory / lyrics::kLyricSettingsFileName;
}

void MainWindow::initialise()
{
    // The desktop lyrics and their settings are ready before initialiseWindow() starts the
    // session.
    initialiseDesktopLyrics();
    initialiseWindow();
}

void MainWindow::initialiseWindow()
{
    // The lyrics window is created hidden, so the shown flag starts false.
    m_desktopLyricsShown = false;
    showVolume();
    showHint();
    // The session starts before the favourites count and channel are shown, so those show what it
    // loaded.
    m_session.start();
    showFavouritesCount();
    showChannel();
    m_dockTimer.start();
}

void MainWindow::initialiseDesktopLyrics()
{
    // This guard makes repeated calls, from initialise(), saveAll() or the first need of the
    // lyrics, do nothing.
    if (m_desktopLyrics)
        return;
    m_desktopLyrics = new lyrics::DesktopLyrics(this);
    m_desktopLyrics->create();
    m_desktopLyrics->setDraggable(true);
    m_desktopLyrics->setNoClose(true);
    m_desktopLyrics->hide();
    m_desktopLyrics->setText(gbLiteral(u8"欢迎进入Sorvane"));
    // Settings load only after the lyrics window exists, so they have a window to apply to.
    loadLyricSettings();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Saving runs before the close is accepted, so a close from the tray's quit has written its
    // files before the event loop ends.
    saveAll();
    if (m_desktopLyrics)
        m_desktopLyrics->forceClose();
    event->accept();
}

void MainWindow::moveEvent(QMoveEvent *event)
{
    // A move may carry the window across a screen edge, so the resting docking timer is woken.
    // showEvent does the same.
    wakeEdgeDocking();
    QWidget::moveEvent(event);
}

void MainWindow::showEvent(QShowEvent *event)
{
    wakeEdgeDocking();
    QWidget::showEvent(event);
}

void MainWindow::saveAll()
{
    initialiseDesktopLyrics(); // the settings saved are the ones loaded
    saveLyricSettings();
    // The session is shut down before its favourites are written.
    m_session.shutDown();
    m_session.saveFavourites();
}

} // namespace sorvane::app
