/*
 * Converts a ListModel to and from the INI layout described in ListFile.h. writeListFile sets the
 * sizes, the display settings, the column widths and titles and every cell, and readListFile
 * rebuilds columns and rows from the same keys. Counts are capped by readCount, and rows come only
 * from sections the file really holds. saveListFile loads the existing file for update so that
 * keys it does not write survive, writes into it and saves. loadListFile loads the file, fills the
 * list and passes any load error back unchanged.
 */
#include "favourites/ListFile.h"

#include "favourites/GbTexts.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane::favourites {

using storage::IniFile;

namespace {

const char *flag(bool on)
{
    return on ? "1" : "0";
}

// A count of 0 or below reads as 0, and a larger one is capped at `limit`: with a limit of 100000,
// a "Rows" of 250000 gives 100000.
std::size_t readCount(const IniFile &file, const char *key, std::size_t limit)
{
    const std::int64_t n = storage::parseWholeNumber(file.get("Rect", key, "0"));
    return n <= 0 ? 0 : static_cast<std::size_t>(std::min<std::int64_t>(n, static_cast<std::int64_t>(limit)));
}

// The row a section name stands for: a decimal number without leading zeros, as the
// writer names them.
std::optional<std::size_t> rowIndex(std::string_view name)
{
    // At most nine digits keeps r below 10^9, so it cannot overflow even a 32-bit size_t. A
    // leading zero is refused, so "07" is never read as row 7.
    if (name.empty() || name.size() > 9 || (name.size() > 1 && name[0] == '0'))
        return std::nullopt;
    std::size_t r = 0;
    for (const char c : name) {
        if (c < '0' || c > '9')
            return std::nullopt;
        r = r * 10 + static_cast<std::size_t>(c - '0');
    }
    return r;
}

// Clamps to the int range, so a width of 5000000000 becomes INT_MAX instead of wrapping.
int toInt(std::int64_t n)
{
    return static_cast<int>(
        std::clamp<std::int64_t>(n, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

void writeListFile(const ListModel &list, IniFile &file)
{
    using std::to_string;
    file.set("Rect", "Rows", to_string(list.rowCount()));
    file.set("Rect", "Cols", to_string(list.columnCount()));

    const ListDisplaySettings &s = list.displaySettings();
    file.set("Setting", "Width", to_string(s.width));
    file.set("Setting", "Height", to_string(s.height));
    file.set("Setting", "Border", to_string(s.border));
    // Unlike the "1"/"0" flags below, Visible is written with the GB texts.
    file.set("Setting", "Visible", s.visible ? gb::yes() : gb::no());
    file.set("Setting", "TextColor", to_string(s.textColor));
    file.set("Setting", "TextBackColor", to_string(s.textBackColor));
    file.set("Setting", "BackgroundColor", to_string(s.backgroundColor));
    file.set("Setting", "NoHead", flag(s.noHead));
    file.set("Setting", "SelectRow", flag(s.selectRow));
    file.set("Setting", "ClickHead", flag(s.clickHead));
    file.set("Setting", "ShowListBorder", flag(s.showListBorder));
    file.set("Setting", "DragHead", flag(s.dragHead));
    file.set("Setting", "EditAllow", flag(s.editAllow));
    file.set("Setting", "SortAllow", to_string(s.sortAllow));
    file.set("Setting", "CheckBox", flag(s.checkBox));
    file.set("Setting", "FlatScrollBar", flag(s.flatScrollBar));
    file.set("Setting", "SelectOnly", flag(s.selectOnly));
    file.set("Setting", "SelectNow", to_string(s.selectNow));
    file.set("Setting", "ShowSelectAlways", flag(s.showSelectAlways));

    for (std::size_t i = 0; i < list.columnCount(); ++i) {
        file.set("Cols", "Width" + to_string(i), to_string(list.column(i).width));
        file.set("Cols", "Name" + to_string(i), list.column(i).title);
    }

    // Row sections are named by plain decimal indices, which is the only form rowIndex accepts
    // when reading.
    for (std::size_t r = 0; r < list.rowCount(); ++r) {
        const std::string section = to_string(r);
        for (std::size_t j = 0; j < list.columnCount(); ++j)
            file.set(section, to_string(j), list.cell(r, j));
    }
}

void readListFile(ListModel &list, const IniFile &file)
{
    using std::to_string;
    const std::size_t columns = readCount(file, "Cols", kMaxListFileColumns);
    // Only appends, so a list that already has more columns than the file keeps its extra ones.
    while (list.columnCount() < columns)
        list.appendColumn({});
    for (std::size_t i = 0; i < columns; ++i) {
        ListColumn &column = list.column(i);
        column.width = toInt(storage::parseWholeNumber(file.get("Cols", "Width" + to_string(i))));
        column.title = file.get("Cols", "Name" + to_string(i));
    }

    // Only the row sections the file holds: a count larger than the file (a damaged or
    // hostile "Rows") adds no empty rows, so reading and the next save stay as small as
    // the file.
    const std::size_t rows = readCount(file, "Rows", kMaxListFileRows);
    std::vector<std::size_t> present;
    for (const GbString &name : file.sectionNames())
        if (const std::optional<std::size_t> r = rowIndex(name); r && *r < rows)
            present.push_back(*r);
    // Sorting puts the rows in numeric order whatever the file's section order, and unique drops
    // repeats. For sections "2", "0", "2" with Rows 3, rows 0 and 2 are read, giving two rows.
    std::sort(present.begin(), present.end());
    present.erase(std::unique(present.begin(), present.end()), present.end());
    for (const std::size_t r : present) {
        // The list row can differ from the section number: when section "1" is missing, section
        // "2" becomes the list's second row.
        const std::size_t row = list.appendRow();
        const std::string section = to_string(r);
        // The first cell is read even when the file names no columns, as the list widget
        // always has an item text.
        list.setCell(row, 0, file.get(section, "0"));
        // Empty cells are skipped, so the appended row keeps its own value for them.
        for (std::size_t j = 1; j < columns; ++j)
            if (GbString text = file.get(section, to_string(j)); !text.empty())
                list.setCell(row, j, std::move(text));
    }
}

storage::Result<void> saveListFile(const ListModel &list, const std::filesystem::path &path)
{
    // Loading for update keeps the file's other sections and keys, so the save replaces only what
    // writeListFile sets.
    storage::Result<IniFile> file = IniFile::loadForUpdate(path);
    if (!file)
        return file.error();
    writeListFile(list, file.value());
    return file->save(path);
}

storage::Result<void> loadListFile(ListModel &list, const std::filesystem::path &path)
{
    storage::Result<IniFile> file = IniFile::load(path);
    if (!file)
        return file.error();
    readListFile(list, file.value());
    return {};
}

} // namespace sorvane::favourites
