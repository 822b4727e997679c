// The share panel: the current song's link as a QR picture.
#include "app/Controls.h"
#include "app/MainWindow.h"
#include "qr/ModuleError.h"
#include "share/QrPicture.h"

#include <QMessageBox>

namespace sorvane::app {

void MainWindow::shareCurrentSong()
{
    m_session.requestShareLink();
}

void MainWindow::showShareLink(const std::string &link)
{
    m_sharePanel->show();
    try {
        // One picture pixel per screen pixel (144 on a plain screen, 288 at twice the
        // scale), drawn unsmoothed: the cells keep hard edges.
        const qreal dpr = m_qrPicture->devicePixelRatioF();
        const share::Picture bmp = share::创建二维码(link, "M", qRound(m_qrPicture->width() * dpr),
            qRound(m_qrPicture->height() * dpr), 0xFFFFFF, 0x000000);
        m_qrPicture->setPictureBytes(
            QByteArray(reinterpret_cast<const char *>(bmp.data()), static_cast<qsizetype>(bmp.size())));
    } catch (const qr::ModuleError &error) {
        // The encoder's own checks failed: tell the listener and carry on playing.
        QMessageBox::critical(this, QString::fromStdString(qr::ModuleError::boxTitleUtf8()),
            QString::fromStdString(error.boxTextUtf8()));
    }
}

} // namespace sorvane::app
