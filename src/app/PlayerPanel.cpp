// Transport: pause, continue, next, volume, the progress display and the hint label.
#include "app/Controls.h"
#include "app/MainWindow.h"
#include "app/QtText.h"
#include "lyrics/ui/LyricSettingsPanel.h"

#include <QSignalBlocker>
#include <QSlider>

namespace sorvane::app {

void MainWindow::pressPause()
{
    m_session.pause();
}

void MainWindow::pressContinue()
{
    m_session.resume();
}

void MainWindow::pressNext()
{
    m_session.next();
}

// Whoever used the transport (these buttons, MPRIS, the tray), the window closes what
// the buttons close.
void MainWindow::transportUsed(bool next)
{
    m_volumeSlider->hide();
    if (next) {
        m_shareButton->setEnabled(m_session.shareEnabled());
        setFixedWidth(kNarrowWidth);
    }
    putSettingsPanelAway();
}

void MainWindow::showPlayState(session::PlayState state)
{
    // Exactly one of pause and continue is shown; the animation stops while paused and
    // runs again when the pause ends.
    const bool paused = state == session::PlayState::Paused;
    const bool wasPaused = m_shownPaused;
    m_shownPaused = paused;
    m_pauseButton->setVisible(!paused);
    m_continueButton->setVisible(paused);
    if (paused)
        m_animation->stop();
    else if (wasPaused)
        m_animation->start();
}

void MainWindow::volumeButtonClicked()
{
    m_volumeSlider->setVisible(!m_volumeSlider->isVisible());
}

void MainWindow::showVolume()
{
    const QSignalBlocker blocker(m_volumeSlider);
    m_volumeSlider->setValue(m_session.volume());
}

void MainWindow::showHint()
{
    switch (m_session.hint()) {
    case session::Hint::Volume:
        m_hintLabel->setText(QStringLiteral("音量：") + QString::number(m_session.volume()));
        break;
    case session::Hint::SongInfoCopied:
        m_hintLabel->setText(QStringLiteral("歌曲信息已复制"));
        break;
    case session::Hint::AlreadyCollected:
        m_hintLabel->setText(QStringLiteral("歌曲收藏已存在"));
        break;
    case session::Hint::FavouritesNotSaved:
        m_hintLabel->setText(QStringLiteral("收藏保存失败，稍后重试"));
        break;
    }
}

void MainWindow::showProgress()
{
    m_timeLabel->setText(toQt(m_session.timeText()));
    m_progressGreen->resize(m_session.progressWidth(), m_progressGreen->height());
}

} // namespace sorvane::app
