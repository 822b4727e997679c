// The favourites panel: a view of the session's favourites list, its mark buttons and
// its menu. Every change goes through the session, which also keeps the list file.
#include "app/Controls.h"
#include "app/MainWindow.h"
#include "app/QtText.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QTreeView>

namespace sorvane::app {

// The row the listener selected, or none. Not the current index: that one moves to a
// neighbour when its row is deleted without being selected, and a second "删除选中"
// would then delete a row nobody chose.
std::optional<int> MainWindow::selectedFavourite() const
{
    const QModelIndexList rows = m_favouritesList->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first().row();
}

void MainWindow::showFavouritesCount()
{
    m_favouritesGroup->setTitle(QStringLiteral("收藏列表（共%1首）").arg(m_session.favourites().rowCount()));
}

void MainWindow::showFavouriteMark()
{
    m_redHeart->setVisible(m_session.heartShown());
    m_collectButton->setVisible(m_session.collectShown());
}

void MainWindow::applyFavouriteColumnWidths()
{
    const session::FavouritesTable &table = m_session.favourites();
    for (int c = 0; c < table.columnCount(); ++c)
        m_favouritesList->setColumnWidth(c, table.columnWidth(c));
}

void MainWindow::playFavourite()
{
    setFixedWidth(kNarrowWidth);
    m_session.playFavourite(selectedFavourite());
}

void MainWindow::favouritesMenuRequested(const QPoint &pos)
{
    m_favouritesMenu->popup(m_favouritesList->viewport()->mapToGlobal(pos));
}

} // namespace sorvane::app
