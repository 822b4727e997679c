// The road of one song as the window shows it: channel choice, labels, caption, cover,
// lyric line; the cover click and the desktop lyrics button.
#include "app/Controls.h"
#include "app/MainWindow.h"
#include "app/QtText.h"
#include "lyrics/ui/DesktopLyrics.h"
#include "lyrics/ui/LyricSettingsPanel.h"
#include "service/Song.h"

#include <QComboBox>
#include <QSlider>

namespace sorvane::app {

void MainWindow::channelChosen(int index)
{
    m_volumeSlider->hide();
    // The combo closes and the label comes back before the session changes channel.
    m_channelCombo->hide();
    m_channelLabel->show();
    m_session.chooseChannel(index);
}

void MainWindow::showChannel()
{
    m_channelLabel->setText(toQt(m_session.channelLabel()));
}

void MainWindow::showSong()
{
    const service::Song &song = m_session.currentSong();
    const QString caption = toQt(service::songCaption(song.title, song.artist));
    m_titleLabel->setText(toQt(song.title));
    m_bitrateLabel->setText(toQt(service::kbpsLabel(song.kbps)));
    setWindowTitle(caption);
    showLyricLine();
    showCover();
    // Started on every new song. showPlayState restarts it only when a pause ends.
    m_animation->start();
    if (m_session.hasAlbumPage()) {
        m_cover->setCursor(Qt::PointingHandCursor);
        m_similarButton->show();
    } else {
        m_cover->setCursor(Qt::ArrowCursor);
        m_similarButton->hide();
    }
    showFavouriteMark();
}

void MainWindow::showCover()
{
    m_cover->setPictureBytes(m_session.cover());
}

void MainWindow::showLyricLine()
{
    const GbString &line = m_session.lyricLine();
    m_lyricLabel->setText(toQt(line));
    // Created on demand, so every line reaches the desktop lyrics even while they are hidden.
    initialiseDesktopLyrics();
    m_desktopLyrics->setText(line);
}

void MainWindow::coverClicked()
{
    m_volumeSlider->hide();
    m_channelCombo->hide();
    m_channelLabel->show();
    m_settingsPanel->hide();
    const auto address = m_session.coverAddressToOpen();
    // Nothing opens when the session gives no address or no openUrl service is set.
    if (address && m_services.openUrl)
        m_services.openUrl(QString::fromStdString(*address));
}

void MainWindow::toggleDesktopLyrics()
{
    m_volumeSlider->hide();
    // The flag flips first, and the desktop lyrics are then created if needed. The signal carries
    // the new state.
    m_desktopLyricsShown = !m_desktopLyricsShown;
    initialiseDesktopLyrics();
    if (m_desktopLyricsShown)
        m_desktopLyrics->show();
    else
        m_desktopLyrics->hide();
    Q_EMIT desktopLyricsToggled(m_desktopLyricsShown);
}

void MainWindow::lyricLabelPressed()
{
    m_sharePanel->hide();
    m_volumeSlider->hide();
    m_channelCombo->hide();
    m_channelLabel->show();
    // "Open" is known only by its x position. Moving the panel back before hiding it makes the
    // next check see it as closed.
    if (m_settingsPanel->x() == kSettingsOpenLeft) {
        m_settingsPanel->move(kSettingsClosedLeft, m_settingsPanel->y());
        m_settingsPanel->hide();
    }
}

} // namespace sorvane::app
