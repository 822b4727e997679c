// The favourites list as a Qt item model: the one copy of the list, which the panel's
// list view shows and the list file stores. Rows are songs, columns the eight favourite
// columns (title, artist, then six hidden ones); the header gives each column's title,
// and columnWidth() the width the view gives it (0 hides a column).
//
// Changed only by its owner, the radio session (the changing members are private); views
// only read it.
// GUI thread only.
#pragma once

#include "favourites/ListModel.h"

#include <QAbstractTableModel>

#include <optional>
#include <string_view>
#include <vector>

namespace sorvane::session {

class FavouritesTable : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit FavouritesTable(QObject *parent = nullptr);

    // --- Reading (also for views) ---
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    int columnWidth(int column) const;

    const favourites::ListModel &list() const { return m_list; }
    const text::GbString &cell(int row, std::size_t column) const;
    // The first row whose cell in `column` is exactly `text`.
    std::optional<int> findRow(std::size_t column, std::string_view text) const;
    // The cells of `row`, one per column; empty texts when there is no such row.
    std::vector<text::GbString> rowCells(std::optional<int> row) const;

Q_SIGNALS:
    // After a reset: views apply the column widths again.
    void columnsReset();

private:
    friend class RadioSession;

    // --- Changing (the session only) ---
    // Replaces the whole list (columns, widths, rows), e.g. with the file's.
    void reset(favourites::ListModel list);
    void appendRow(std::vector<text::GbString> cells);
    void removeRow(int row);
    // Removes every row whose cell in `column` is `text`; returns how many.
    std::size_t removeRowsWhere(std::size_t column, std::string_view text);
    void clearRows();
    void setColumnWidth(int column, int width);
    favourites::ListDisplaySettings &displaySettings() { return m_list.displaySettings(); }

    favourites::ListModel m_list;
};

} // namespace sorvane::session
