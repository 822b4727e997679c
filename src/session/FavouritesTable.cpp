/*
 * Wraps a favourites::ListModel as a flat Qt table model, so list views read the same rows and
 * column settings that the session loads and saves. Readers turn GB18030 cells into QStrings on
 * demand and give out-of-range positions an empty answer. Each change is wrapped in the matching
 * begin/end notification (insert, remove or reset), so attached views keep their indexes in step.
 * Column widths live in the list itself, and columnsReset tells views when to apply them again.
 */
#include "session/FavouritesTable.h"

#include "favourites/Favourites.h"

#include <QString>

namespace sorvane::session {

namespace {

QString toQt(std::string_view gb)
{
    // Cells are GB18030 bytes, so they pass through UTF-16 to reach Qt.
    return QString::fromStdU16String(text::gbToUtf16(gb));
}

// A lasting empty text, so cell() can return a reference for a negative row.
const text::GbString kEmpty;

} // namespace

FavouritesTable::FavouritesTable(QObject *parent)
    : QAbstractTableModel(parent)
    , m_list(favourites::favouriteColumns())
{
}

int FavouritesTable::rowCount(const QModelIndex &parent) const
{
    // A flat table: no index has child rows.
    return parent.isValid() ? 0 : static_cast<int>(m_list.rowCount());
}

int FavouritesTable::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_list.columnCount());
}

QVariant FavouritesTable::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const auto column = static_cast<std::size_t>(index.column());
    if (role == Qt::DisplayRole)
        return toQt(m_list.cell(static_cast<std::size_t>(index.row()), column));
    // Only the alignment role checks the column's range before it reads the column's settings.
    if (role == Qt::TextAlignmentRole && column < m_list.columnCount() && m_list.column(column).centred)
        return int(Qt::AlignCenter);
    return {};
}

QVariant FavouritesTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and out-of-range sections get no data.
    if (orientation != Qt::Horizontal || section < 0
        || static_cast<std::size_t>(section) >= m_list.columnCount())
        return {};
    const favourites::ListColumn &column = m_list.column(static_cast<std::size_t>(section));
    if (role == Qt::DisplayRole)
        return toQt(column.title);
    if (role == Qt::TextAlignmentRole && column.centred)
        return int(Qt::AlignCenter);
    return {};
}

int FavouritesTable::columnWidth(int column) const
{
    if (column < 0 || static_cast<std::size_t>(column) >= m_list.columnCount())
        return 0;
    return m_list.column(static_cast<std::size_t>(column)).width;
}

const text::GbString &FavouritesTable::cell(int row, std::size_t column) const
{
    // A negative row, such as -1 for "no selection", reads as the empty text.
    if (row < 0)
        return kEmpty;
    return m_list.cell(static_cast<std::size_t>(row), column);
}

std::optional<int> FavouritesTable::findRow(std::size_t column, std::string_view text) const
{
    const auto found = m_list.findRow(column, text);
    return found ? std::optional<int>(static_cast<int>(*found)) : std::nullopt;
}

std::vector<text::GbString> FavouritesTable::rowCells(std::optional<int> row) const
{
    std::vector<text::GbString> cells;
    // The result always has columnCount() entries: either the row's cells or empty texts for a
    // missing or out-of-range row.
    const bool exists = row && *row >= 0 && static_cast<std::size_t>(*row) < m_list.rowCount();
    for (std::size_t c = 0; c < m_list.columnCount(); ++c)
        cells.push_back(exists ? m_list.cell(static_cast<std::size_t>(*row), c) : text::GbString());
    return cells;
}

void FavouritesTable::reset(favourites::ListModel list)
{
    // A reset lets views drop every index, since the columns may change as well as the rows.
    beginResetModel();
    m_list = std::move(list);
    endResetModel();
    // Sent after the reset ends, so views read the new widths from the new list.
    Q_EMIT columnsReset();
}

void FavouritesTable::appendRow(std::vector<text::GbString> cells)
{
    // The row count before the append is the new row's index: with 3 rows the new one is row 3.
    const int row = rowCount();
    beginInsertRows({}, row, row);
    m_list.appendRow(std::move(cells));
    endInsertRows();
}

void FavouritesTable::removeRow(int row)
{
    // Out-of-range rows are ignored without any notification.
    if (row < 0 || row >= rowCount())
        return;
    beginRemoveRows({}, row, row);
    m_list.removeRow(static_cast<std::size_t>(row));
    endRemoveRows();
}

std::size_t FavouritesTable::removeRowsWhere(std::size_t column, std::string_view text)
{
    std::size_t removed = 0;
    // Walks from the last row down, so a removal only shifts rows already checked: if rows 1 and 2
    // match, removing 2 first leaves row 1 in place.
    for (int r = rowCount() - 1; r >= 0; --r) {
        if (m_list.cell(static_cast<std::size_t>(r), column) == text) {
            removeRow(r);
            ++removed;
        }
    }
    return removed;
}

void FavouritesTable::clearRows()
{
    // Columns and widths stay; only the rows go, so columnsReset is not sent.
    beginResetModel();
    m_list.clearRows();
    endResetModel();
}

void FavouritesTable::setColumnWidth(int column, int width)
{
    // Out-of-range columns are ignored; views are not notified of the new width.
    if (column >= 0 && static_cast<std::size_t>(column) < m_list.columnCount())
        m_list.column(static_cast<std::size_t>(column)).width = width;
}

} // namespace sorvane::session
