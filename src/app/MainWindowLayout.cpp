// Builds the controls of the main window with their names, places, start states and
// stacking. Places are left, top, width, height relative to the parent.
#include "app/Controls.h"
#include "app/MainWindow.h"
#include "app/QtText.h"
#include "app/UiFonts.h"
#include "lyrics/ui/DesktopLyrics.h"
#include "lyrics/ui/LyricSettingsPanel.h"
#include "service/Channels.h"
#include "service/Texts.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QSlider>
#include <QTreeView>

namespace sorvane::app {

namespace {

// Sets the object name and geometry and hands back the same pointer as its own type W, so a new
// control can be created, named, placed and stored in a typed member in one expression.
template <typename W> W *place(W *w, const char *name, int left, int top, int width, int height)
{
    // The names are UTF-8 literals, so the Chinese names stay as those characters in the object
    // name.
    w->setObjectName(QString::fromUtf8(name));
    w->setGeometry(left, top, width, height);
    return w;
}

// Earlier-created controls lie above later ones; Qt stacks the other way round.
void stackInCreationOrder(std::initializer_list<QWidget *> widgets)
{
    // lower() sends a widget below all its siblings, so the last one listed ends at the bottom:
    // for {a, b, c} the stack from the top is a, b, c. Siblings left out of the list stay above
    // all listed ones.
    for (QWidget *w : widgets)
        w->lower();
}

// Text set on these labels is always shown as its characters, never read as markup.
QLabel *plainLabel(QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    return l;
}

// Hides the volume slider when the left mouse button is released on it.
class SliderReleaseFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    // Returning false still delivers the release to the slider after it is hidden, so the value
    // the press or drag set stays in effect.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            static_cast<QWidget *>(watched)->hide();
        return false;
    }
};

} // namespace

void MainWindow::buildControls()
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("SorvaneV1.5"));
    // transportUsed sets this same narrow width again after a next song.
    setFixedSize(kNarrowWidth, kHeight);
    move(50, 50);

    m_hotKeyLabel = place(new ClickLabel(this), "标签6", 200, 256, 176, 24);

    // Starts hidden; showShareLink shows it.
    m_sharePanel = place(new ShapeBox(this, QColor(250, 250, 250)), "外形框3", 250, 0, 176, 210);
    m_sharePanel->hide();
    // Must follow the line above: the panel's children are parented to m_sharePanel.
    buildSharePanel();

    // Not hidden. It spans left 427 to 655, over the player panel's right part (which reaches
    // 633), and is stacked above it.
    m_favouritesPanel = place(new ShapeBox(this, QColor(246, 246, 246)), "外形框2", 427, -4, 228, 216);
    buildFavouritesPanel();

    m_settingsPanel = new lyrics::LyricSettingsPanel(this);
    // Starts closed and hidden. lyricLabelPressed treats an x of kSettingsOpenLeft as open and
    // moves the panel back to this left.
    place(m_settingsPanel, "外形框1", kSettingsClosedLeft, lyrics::LyricSettingsPanel::kTop,
        lyrics::LyricSettingsPanel::kWidth, lyrics::LyricSettingsPanel::kHeight);
    m_settingsPanel->hide();

    m_settingsButton = place(
        new PictureButton(QStringLiteral("settings"), tr("Lyric settings"), this), "设置", 236, 118, 20, 20);
    m_settingsButton->setCursor(Qt::PointingHandCursor);
    m_shareButton = place(new PictureButton(QStringLiteral("share"), tr("Share as QR code"), this),
        "微信分享", 263, 117, 20, 20);
    // transportUsed enables it after a next song, if m_session.shareEnabled() allows.
    m_shareButton->setEnabled(false);
    m_continueButton = place(
        new PictureButton(QStringLiteral("play"), tr("Continue"), this), "继续播放", 310, 156, 30, 30);
    m_continueButton->setCursor(Qt::PointingHandCursor);
    // Lies exactly on the pause button: the player panel sits at (-16, -1), so the pause button's
    // (326, 157) is (310, 156) in the window. showPlayState shows exactly one of the two.
    m_continueButton->hide();

    // Its children's places are offset by (-16, -1) in the window.
    m_playerPanel = place(new ShapeBox(this, QColor(255, 255, 255)), "音乐播放外形框", -16, -1, 649, 217);
    buildPlayerPanel();

    // The player panel, listed last, lies below every other window control, so the continue button
    // and the side panels draw over it.
    stackInCreationOrder({ m_hotKeyLabel, m_sharePanel, m_favouritesPanel, m_settingsPanel, m_settingsButton,
        m_shareButton, m_continueButton, m_playerPanel });

    m_favouritesMenu = new QMenu(this);
    m_favouritesMenu->setObjectName(QStringLiteral("菜单"));
    // The favourites list uses a custom context menu policy. The first entry deletes the selected
    // favourite through the session, and the second calls clearFavourites directly.
    m_favouritesMenu->addAction(
        QStringLiteral("删除选中"), this, [this] { m_session.deleteFavourite(selectedFavourite()); });
    m_favouritesMenu->addAction(
        QStringLiteral("清空全部"), &m_session, &session::RadioSession::clearFavourites);

    // A child of the window, so it can be found by name like every other control. The
    // hint and playback timers are the session's.
    m_dockTimer.setParent(this);
    m_dockTimer.setObjectName(QStringLiteral("时钟1"));
    // Only set up here; nothing in this file starts it.
    m_dockTimer.setInterval(100);
}

void MainWindow::buildSharePanel()
{
    m_qrPicture = place(new PictureBox(m_sharePanel), "二维码图片框", 16, 16, 144, 144);
    // Unsmoothed scaling keeps hard edges on the QR cells.
    m_qrPicture->setSmoothScaling(false);
    m_shareCaption = place(plainLabel(m_sharePanel), "透明标签1", 16, 160, 144, 24);
    m_shareCaption->setText(QStringLiteral("扫码分享到微信"));
    m_shareCaption->setAlignment(Qt::AlignCenter);
    // Clicks on the caption reach the share panel under it.
    m_shareCaption->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_shareCaption->setFont(uiFont(14));
}

void MainWindow::buildFavouritesPanel()
{
    m_favouritesGroup
        = place(new QGroupBox(QStringLiteral("收藏列表"), m_favouritesPanel), "设置分组框2", 11, 8, 208, 197);
    m_favouritesList = place(new QTreeView(m_favouritesGroup), "收藏歌曲列表", 4, 17, 199, 170);
    m_favouritesList->setFont(uiFont(12));
    m_favouritesList->setRootIsDecorated(false);
    m_favouritesList->setUniformRowHeights(true);
    m_favouritesList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_favouritesList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_favouritesList->setContextMenuPolicy(Qt::CustomContextMenu);
    m_favouritesList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_favouritesList->header()->setStretchLastSection(false);
    // With no stretching and a zero minimum, applyFavouriteColumnWidths can give each column any
    // width, zero included.
    m_favouritesList->header()->setMinimumSectionSize(0);
    m_favouritesList->setModel(m_session.favouritesModel());
    // Runs after setModel, because the header has sections only once a model is set.
    applyFavouriteColumnWidths();
    m_session.describeFavouritesView(m_favouritesList->width(), m_favouritesList->height(), true);
}

void MainWindow::buildPlayerPanel()
{
    QWidget *p = m_playerPanel;

    m_channelLabel = place(new ClickLabel(p), "标签5", 55, 15, 225, 24);
    m_channelLabel->setText(toQt(service::texts::defaultChannelLabel()));
    m_channelLabel->setCursor(Qt::PointingHandCursor);
    m_channelLabel->setFont(uiFont(14));

    // Lies over the channel label, hidden. channelChosen hides it again and shows the label.
    m_channelCombo = place(new QComboBox(p), "组合框1", 56, 18, 99, 20);
    // Rows follow channelTable order, so the index channelChosen passes to chooseChannel is a
    // table index.
    for (const auto &entry : service::channelTable())
        m_channelCombo->addItem(toQt(entry.itemText));
    m_channelCombo->setMaxVisibleItems(32);
    m_channelCombo->hide();

    m_titleLabel = place(new ClickLabel(p), "标签1", 34, 41, 263, 46);
    m_titleLabel->setText(QStringLiteral("Sorvane"));
    m_titleLabel->setFont(uiFont(21));

    m_lyricLabel = place(new ClickLabel(p), "标签2", 34, 86, 263, 24);
    m_lyricLabel->setText(QStringLiteral("当前暂无歌词"));
    m_lyricLabel->setFont(uiFont(14));

    m_animation = place(new PlayingAnimation(p), "图片框2", 32, 17, 20, 20);

    m_cover = place(new PictureBox(p), "图片框1", 306, 16, 120, 120);

    m_timeLabel = place(plainLabel(p), "标签3", 35, 119, 80, 20);
    m_timeLabel->setText(QStringLiteral("00:00/00:00"));
    m_timeLabel->setFont(uiFont(12));

    m_volumeButton
        = place(new PictureButton(QStringLiteral("volume"), tr("Volume"), p), "音量", 111, 118, 20, 20);
    m_volumeButton->setCursor(Qt::PointingHandCursor);

    m_volumeSlider = place(new QSlider(Qt::Horizontal, p), "滑块条1", 136, 120, 112, 19);
    // The lowest volume is 1, so the slider never mutes.
    m_volumeSlider->setRange(1, 100);
    m_volumeSlider->setValue(100);
    m_volumeSlider->setPageStep(5);
    m_volumeSlider->setSingleStep(1);
    // The filter is parented to the slider and is deleted with it.
    m_volumeSlider->installEventFilter(new SliderReleaseFilter(m_volumeSlider));
    // When shown it covers the bitrate label (163 to 219) and the lyrics button (226 to 246),
    // since it spans 136 to 248 and is stacked above both.
    m_volumeSlider->hide();

    m_bitrateLabel = place(plainLabel(p), "标签4", 163, 120, 56, 20);
    m_bitrateLabel->setText(QStringLiteral("128kbs"));
    m_bitrateLabel->setFont(uiFont(12));

    m_lyricsButton = place(
        new PictureButton(QStringLiteral("lyrics"), tr("Desktop lyrics"), p), "歌词显示", 226, 120, 20, 19);
    m_lyricsButton->setCursor(Qt::PointingHandCursor);

    m_progressGreen = place(new ShapeBox(p, QColor(26, 213, 152)), "进度条_绿", 36, 142, 0, 3);
    // Both bars start at the same point. The green one is stacked above the grey one and starts at
    // width 0; showProgress widens it to the session's progressWidth.
    m_progressGrey
        = place(new ShapeBox(p, QColor(236, 236, 236)), "进度条_灰", 36, 142, session::kProgressWidth, 3);

    m_redHeart = place(new PictureButton(QStringLiteral("heart"), tr("Remove from favourites"), p),
        "红心歌曲", 39, 156, 30, 30);
    m_redHeart->setCursor(Qt::PointingHandCursor);
    m_redHeart->hide();
    m_collectButton = place(new PictureButton(QStringLiteral("collect"), tr("Add to favourites"), p),
        "收藏歌曲", 39, 156, 30, 30);
    m_collectButton->setCursor(Qt::PointingHandCursor);
    // Both hearts share one spot and start hidden.
    m_collectButton->hide();

    m_hintLabel = place(plainLabel(p), "提示", 36, 188, 144, 20);
    m_hintLabel->setText(QStringLiteral("SorvaneV1.5"));
    m_hintLabel->setFont(uiFont(12));

    m_similarButton = place(
        new PictureButton(QStringLiteral("similar"), tr("Similar songs"), p), "相似歌曲", 272, 157, 30, 30);
    m_similarButton->setCursor(Qt::PointingHandCursor);
    // Starts hidden; showSong shows it only when the session has an album page.
    m_similarButton->hide();
    m_pauseButton
        = place(new PictureButton(QStringLiteral("pause"), tr("Pause"), p), "暂停按钮", 326, 157, 30, 30);
    m_pauseButton->setCursor(Qt::PointingHandCursor);
    m_nextButton
        = place(new PictureButton(QStringLiteral("next"), tr("Next song"), p), "下一曲", 379, 157, 30, 30);
    m_nextButton->setCursor(Qt::PointingHandCursor);
    m_favouritesButton = place(
        new PictureButton(QStringLiteral("favourites"), tr("Favourites"), p), "收藏按钮", 430, 81, 12, 40);

    stackInCreationOrder({ m_channelLabel, m_channelCombo, m_titleLabel, m_lyricLabel, m_animation, m_cover,
        m_timeLabel, m_volumeButton, m_volumeSlider, m_bitrateLabel, m_lyricsButton, m_progressGreen,
        m_progressGrey, m_redHeart, m_collectButton, m_hintLabel, m_similarButton, m_pauseButton,
        m_nextButton, m_favouritesButton });
}

} // namespace sorvane::app
