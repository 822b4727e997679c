// Panel rules, copying the song information, the favourites-panel toggle, the hot-key
// window toggle and edge docking.
#include "app/Controls.h"
#include "app/EdgeDock.h"
#include "app/MainWindow.h"
#include "app/QtText.h"
#include "lyrics/ui/LyricSettingsPanel.h"
#include "platform/PointerMotion.h"

#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QSlider>

namespace sorvane::app {

void MainWindow::closePanels()
{
    m_sharePanel->hide();
    m_volumeSlider->hide();
    m_channelCombo->hide();
    m_channelLabel->show();
    m_settingsPanel->hide();
    if (m_settingsPanel->x() == kSettingsOpenLeft)
        m_settingsPanel->move(kSettingsClosedLeft, m_settingsPanel->y());
}

void MainWindow::channelChooser()
{
    if (m_channelCombo->isVisible()) {
        m_channelCombo->hide();
        m_channelLabel->show();
    } else {
        m_channelCombo->show();
        m_channelLabel->hide();
    }
    m_settingsPanel->hide();
}

void MainWindow::copySongInfo()
{
    m_sharePanel->hide();
    m_volumeSlider->hide();
    m_channelCombo->hide();
    m_channelLabel->show();
    m_settingsPanel->hide();
    if (m_settingsPanel->x() == kSettingsClosedLeft) {
        QGuiApplication::clipboard()->setText(toQt(m_session.copySongInfo()));
    } else {
        m_settingsPanel->move(kSettingsClosedLeft, m_settingsPanel->y());
    }
}

void MainWindow::toggleFavouritesPanel()
{
    setFixedWidth(width() == kNarrowWidth ? kWideWidth : kNarrowWidth);
}

void MainWindow::hotKeyActivated(int id)
{
    if (id == 0 || id != m_hotKeyId)
        return;
    toggleWindow();
}

void MainWindow::toggleWindow()
{
    if (m_windowToggleState == 1)
        show();
    else
        hide();
    m_windowToggleState = m_windowToggleState == 1 ? 2 : 1;
}

void MainWindow::raiseFromOutside()
{
    // Showing a window the hot key hid counts as the hot key's show, so the next Home
    // press hides it again instead of showing it a second time.
    if (m_windowToggleState == 1)
        m_windowToggleState = 2;
    show();
    raise();
    activateWindow();
}

void MainWindow::putSettingsPanelAway()
{
    if (m_settingsPanel->x() == kSettingsOpenLeft)
        m_settingsPanel->move(kSettingsClosedLeft, m_settingsPanel->y());
}

void MainWindow::edgeDockTick()
{
    if (!isVisible()) {
        m_dockTimer.stop(); // showEvent starts it again
        return;
    }
    const QScreen *screen = this->screen();
    if (!screen)
        return;
    const QRect frame = frameGeometry();
    const QPoint mouse = QCursor::pos(screen);
    const QPoint to = edgeDockStep(frame, screen->geometry().size(), mouse);
    if (to != frame.topLeft()) {
        move(to);
        return;
    }
    // The rules left everything as it is, and they would again on every tick until the
    // pointer or the window moves: rest until then. The watch is armed before the
    // pointer is asked for again, so a move in between is never missed.
    if (!m_pointerWatch->available())
        return;
    m_pointerWatch->arm();
    if (QCursor::pos(screen) != mouse) {
        m_pointerWatch->disarm();
        return;
    }
    m_dockTimer.stop();
}

void MainWindow::wakeEdgeDocking()
{
    if (m_dockTimer.isActive() || !isVisible())
        return;
    m_pointerWatch->disarm();
    m_dockTimer.start();
}

} // namespace sorvane::app
