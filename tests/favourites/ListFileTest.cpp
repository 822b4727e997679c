/*
 * Tests the favourites list file through loadListFile and saveListFile on disk, and through
 * readListFile and writeListFile on an in-memory IniFile. The helpers build lists (withRows),
 * flatten a list into a table of cells (cells) and turn readable UTF-8 expectations into the GB
 * bytes the list holds (gbTable). Together the cases cover a byte-identical resave of a sample
 * file, the exact layout of a new file, shrinking a list, round trips of awkward text, malformed
 * or huge counts, keeping the file's encoding through a UTF-16 display pass, and failures that are
 * reported and leave the list as it was.
 */
#include "favourites/ListFile.h"
#include "favourites/Favourites.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace sorvane::favourites;
using sorvane::storage::ErrorCode;
using sorvane::storage::IniFile;
using sorvane::support::readBytes;
using sorvane::support::TempDir;
using sorvane::text::utf8ToGb;

namespace {

using Table = std::vector<std::vector<std::string>>;

// Every cell inside the columns, row by row.
Table cells(const ListModel &list)
{
    Table t;
    // Walks rowCount by columnCount, so every row comes out as wide as the list's columns, and two
    // lists compare cell for cell.
    for (std::size_t r = 0; r < list.rowCount(); ++r) {
        t.emplace_back();
        for (std::size_t c = 0; c < list.columnCount(); ++c)
            t.back().push_back(list.cell(r, c));
    }
    return t;
}

// Copies the table and converts each cell with utf8ToGb, because the list stores GB bytes while
// the expectations are written as UTF-8 literals.
Table gbTable(const Table &utf8)
{
    Table t = utf8;
    for (auto &row : t)
        for (auto &cell : row)
            cell = utf8ToGb(cell);
    return t;
}

// Only the title differs between rows ("title 0", "title 1", ...), so the tests can tell which row
// a section holds; section 4 holds "title 4".
ListModel withRows(std::size_t count)
{
    ListModel list(favouriteColumns());
    for (std::size_t r = 0; r < count; ++r)
        list.appendRow(
            { "title " + std::to_string(r), "artist", "url", "cover", "sid", "ssid", "64", "/subject/" });
    return list;
}

// The sample is copied into a temporary directory before it is saved over, so the test data itself
// is never written.
const std::filesystem::path kOriginalFile = std::filesystem::path(FAVOURITES_TEST_DATA) / "scgq.ini";

// scgq.ini as the original program left it: GBK, CRLF, three rows and a stale fourth.
TEST(ListFile, LoadsAFileWrittenByTheOriginalProgram)
{
    ListModel list(favouriteColumns());
    ASSERT_TRUE(loadListFile(list, kOriginalFile));

    // The columns come from the file: two titled columns of width 90, then six named "1" to "6"
    // with width 0.
    ASSERT_EQ(list.columnCount(), 8u);
    const char *titles[] = { "歌曲名称", "歌手名称", "1", "2", "3", "4", "5", "6" };
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(list.column(i).title, utf8ToGb(titles[i])) << i;
        EXPECT_EQ(list.column(i).width, i < 2 ? 90 : 0) << i;
    }
    EXPECT_EQ(cells(list),
        gbTable({ { "千千闕歌", "陳慧嫻",
                      "http://mr3.douban.com/201308250247/4a3de2c0fb/view/song/small/p1458183.mp3",
                      "http://img3.douban.com/lpic/s4715464.jpg", "1458183", "5c5e", "64",
                      "/subject/1394361/" },
            { "時間都去哪兒了", "王錚亮",
                "http://mr4.douban.com/201308250250/0b8c1f2a9d/view/song/small/p2104756.mp3",
                "http://img5.douban.com/lpic/s27014732.jpg", "2104756", "a1f3", "128", "/subject/25796127/" },
            { "東風乚乗乕", "歡樂合唱團",
                "http://mr5.douban.com/201308250301/77aa01bc3e/view/song/small/p998877.mp3",
                "http://img1.douban.com/lpic/s1234567.jpg", "998877", "0d2e", "192",
                "/musician/104433/" } }));
    EXPECT_EQ(list.displaySettings(), ListDisplaySettings {}); // never read back

    // Saved back with the same state, the file is unchanged byte for byte: same section
    // and key names, same order, values replaced where they stand.
    TempDir dir;
    std::filesystem::copy_file(kOriginalFile, dir / "scgq.ini");
    // Loading leaves the display settings at their defaults, so the sample's values are put back
    // by hand; without this the [Setting] values would differ and the byte comparison would fail.
    list.displaySettings() = { 221, 262, 2, true, -2147483640, 16777215, -2147483643, false, true, false,
        true, false, false, 0, false, false, true, 1, true };
    ASSERT_TRUE(saveListFile(list, dir / "scgq.ini"));
    EXPECT_EQ(readBytes(dir / "scgq.ini"), readBytes(kOriginalFile));
}

TEST(ListFile, WritesANewFileInItsLayout)
{
    // A negative width (-1) must be written as it is; the expected file below holds Width1=-1.
    ListModel list({ { utf8ToGb("歌曲名称"), 90 }, { "x", -1 } });
    // The leading and trailing blanks of " padded " survive writing, since the value is written
    // verbatim as "1= padded ".
    list.appendRow({ utf8ToGb("時間"), " padded " });
    ListDisplaySettings &s = list.displaySettings();
    // Resetting to defaults first means the keys that are not set here show their default values
    // in the expected bytes, e.g. TextBackColor=16777215 and SelectRow=1.
    s = {};
    s.width = 221;
    s.visible = false;
    s.textColor = -2147483640;
    s.noHead = true;
    s.sortAllow = 2;
    s.selectNow = -1;

    TempDir dir;
    ASSERT_TRUE(saveListFile(list, dir / "scgq.ini"));
    // Sections come in the order Rect, Setting, Cols, then one section per row named by its index,
    // with the cell index as the key. Visible is written as 真 or 假 while NoHead is written as 0 or
    // 1, and every line ends in CRLF.
    EXPECT_EQ(readBytes(dir / "scgq.ini"),
        utf8ToGb("[Rect]\r\nRows=1\r\nCols=2\r\n"
                 "[Setting]\r\nWidth=221\r\nHeight=0\r\nBorder=0\r\nVisible=假\r\nTextColor=-2147483640\r\n"
                 "TextBackColor=16777215\r\nBackgroundColor=16777215\r\nNoHead=1\r\nSelectRow=1\r\n"
                 "ClickHead=0\r\nShowListBorder=0\r\nDragHead=0\r\nEditAllow=0\r\nSortAllow=2\r\n"
                 "CheckBox=0\r\nFlatScrollBar=0\r\nSelectOnly=1\r\nSelectNow=-1\r\nShowSelectAlways=1\r\n"
                 "[Cols]\r\nWidth0=90\r\nName0=歌曲名称\r\nWidth1=-1\r\nName1=x\r\n"
                 "[0]\r\n0=時間\r\n1= padded \r\n"));
}

TEST(ListFile, ShrinkingKeepsOldRowSectionsButReadsOnlyTheCurrentRows)
{
    TempDir dir;
    const auto path = dir / "scgq.ini";
    ASSERT_TRUE(saveListFile(withRows(5), path));
    ASSERT_TRUE(saveListFile(withRows(3), path));

    // The file is read raw here to see what the list loader hides: Rows is 3, yet the section for
    // row 4 from the five-row save is still there.
    IniFile file = IniFile::load(path).value();
    EXPECT_EQ(file.get("Rect", "Rows"), "3");
    EXPECT_EQ(file.get("4", "0"), "title 4");
    ListModel three(favouriteColumns());
    ASSERT_TRUE(loadListFile(three, path));
    EXPECT_EQ(cells(three), cells(withRows(3)));

    // Even with no rows the Cols section keeps all eight names and widths, e.g. Name7=6 and
    // Width7=0.
    ASSERT_TRUE(saveListFile(withRows(0), path));
    file = IniFile::load(path).value();
    EXPECT_EQ(file.get("Rect", "Rows"), "0");
    EXPECT_EQ(file.get("Cols", "Name7"), "6");
    EXPECT_EQ(file.get("Cols", "Width7"), "0");
    ListModel none(favouriteColumns());
    ASSERT_TRUE(loadListFile(none, path));
    EXPECT_EQ(none.rowCount(), 0u);
}

TEST(ListFile, RoundTripGivesBackEveryTitleWidthAndCell)
{
    ListModel list(favouriteColumns());
    // Brackets inside a title must come back as text and not start a section.
    list.column(0) = { utf8ToGb("乚]名[称"), 120 };
    list.column(5).width = 33;
    // Cells that look like INI syntax ("[0]", "k=v", ";") and an empty cell must come back
    // unchanged as values.
    list.appendRow({ utf8ToGb("東風乚乗乕"), "  AC/DC  ", "http://a/b?c=d&e=f", "", "[0]", "k=v", ";", "x" });
    list.appendRow({});
    list.appendRow({ "line\r\nbreak" });

    TempDir dir;
    ASSERT_TRUE(saveListFile(list, dir / "scgq.ini"));
    ListModel again(favouriteColumns());
    ASSERT_TRUE(loadListFile(again, dir / "scgq.ini"));

    for (std::size_t i = 0; i < list.columnCount(); ++i) {
        EXPECT_EQ(again.column(i).title, list.column(i).title);
        EXPECT_EQ(again.column(i).width, list.column(i).width);
    }
    Table expected = cells(list);
    expected[0][1] = "AC/DC"; // blanks at the ends are dropped
    // Each of the two line-break characters becomes one space, so "line\r\nbreak" keeps its 11
    // characters.
    expected[2][0] = "line  break"; // a line break cannot be stored
    EXPECT_EQ(cells(again), expected);
}

// One parsed file, with the column and row counts readListFile should leave and the first two
// cells of each leading row.
struct ReadCase
{
    const char *name;
    std::string file;
    std::size_t columns;
    std::size_t rows;
    Table firstCells; // leading rows, first two columns
};

class ListFileRead : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P(ListFileRead, FillsTheListFromWhatIsThere)
{
    const ReadCase &c = GetParam();
    ListModel list(favouriteColumns());
    // readListFile works on an already parsed IniFile, so the disk is not involved. The list
    // starts with the 8 favourite columns, which is why the column count stays 8 when Cols is
    // absent, smaller or unreadable.
    readListFile(list, IniFile::parse(c.file));
    EXPECT_EQ(list.columnCount(), c.columns);
    EXPECT_EQ(list.rowCount(), c.rows);
    for (std::size_t r = 0; r < c.firstCells.size(); ++r)
        EXPECT_EQ((std::vector<std::string> { list.cell(r, 0), list.cell(r, 1) }), c.firstCells[r]) << r;
}

// Worked cases: with Rows=4 only sections 0 and 2 exist, while [4] lies outside Rows and [02] is
// no index, so 2 rows result. Sections are taken in index order, not file order, and "[ 1 ]" adds
// no row. " 2abc" reads as 2 and "x" as 0. An enormous Cols is capped at kMaxListFileColumns,
// while Rows gives only the one section present.
INSTANTIATE_TEST_SUITE_P(Cases, ListFileRead,
    ::testing::Values(ReadCase { "NoRectAddsNothing", "[0]\n0=a\n", 8, 0, {} },
        ReadCase { "MissingCellsAreEmptyMissingSectionsAddNoRow",
            "[Rect]\nRows=4\nCols=2\n[0]\n1=b\n[2]\n0=c\n[4]\n0=beyond Rows\n[02]\n0=not a row name\n", 8, 2,
            { { "", "b" }, { "c", "" } } },
        ReadCase { "RowsAreTheSectionsPresentInIndexOrder",
            "[Rect]\nRows=9\n[1]\n0=b\n[0]\n0=a\n[ 1 ]\n0=dup\n", 8, 2, { { "a", "" }, { "b", "" } } },
        ReadCase { "NoColsStillReadsTheFirstCell", "[Rect]\nRows=1\n[0]\n0=a\n1=b\n", 8, 1, { { "a", "" } } },
        ReadCase {
            "NumbersReadByTheirLeadingDigits", "[Rect]\nrows= 2abc\nCOLS=x\n[0]\n[1]\n[2]\n", 8, 2, {} },
        ReadCase { "NegativeCountsAreZero", "[Rect]\nRows=-5\nCols=-1\n", 8, 0, {} },
        ReadCase { "HugeCountsAreCapped", "[Rect]\nRows=2147483647\nCols=99999999999\n[0]\n0=a\n",
            kMaxListFileColumns, 1, { { "a", "" } } }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ListFile, MoreColumnsInTheFileAreAppendedBeforeWidthsAndTitles)
{
    ListModel list(favouriteColumns());
    // Cols=10 widens the list to 10 columns before the Cols keys are read, so Name9 and Width9
    // apply. A missing Name0 or Width1 clears the preset title or width instead of keeping it.
    readListFile(list, IniFile::parse("[Rect]\nCols=10\n[Cols]\nWidth0=50\nName9=ten\nWidth9=7\n"));
    ASSERT_EQ(list.columnCount(), 10u);
    EXPECT_EQ(list.column(0).width, 50);
    EXPECT_EQ(list.column(0).title, ""); // Name0 missing
    EXPECT_EQ(list.column(1).width, 0); // Width1 missing
    EXPECT_EQ(list.column(8).title, "");
    EXPECT_EQ(list.column(9).title, "ten");
    EXPECT_EQ(list.column(9).width, 7);
}

// A file goes through start (load, cells shown as UTF-16 in the window) and close (cells
// read back from the window, saved) byte for byte: one written with code page 936 that
// holds 0x80 (€), and the same file after a listener saved it from a UTF-8 editor.
struct RoundTripFile
{
    const char *name;
    // When set, the file on disk is the GB serialization converted to UTF-8.
    bool utf8;
};

class ListFileRoundTrip : public ::testing::TestWithParam<RoundTripFile>
{
};

TEST_P(ListFileRoundTrip, StartAndCloseKeepEveryByte)
{
    using namespace sorvane::text;
    ListModel written(favouriteColumns());
    written.appendRow({ "5\x80 " + utf8ToGb("歌"), utf8ToGb("歌手"), "http://a/1.mp3", "http://a/1.jpg", "1",
        "s", "128", "/subject/1/" });
    written.appendRow({ utf8ToGb("中文歌") + "\x80", "AC/DC", "u", "c", "2", "t", "64", "/subject/2/" });
    IniFile doc;
    // Serializing an in-memory IniFile gives the exact GB bytes a save would write.
    writeListFile(written, doc);
    const std::string gbBytes = doc.serialize();
    const std::string fileBytes = GetParam().utf8 ? gbToUtf8(gbBytes) : gbBytes;
    // Confirms that the parser sees the intended encoding; otherwise both cases would test the
    // same path.
    ASSERT_EQ(IniFile::parse(fileBytes).isUtf8(), GetParam().utf8);

    TempDir dir;
    const auto path = dir / kFavouritesFileName;
    std::ofstream(path, std::ios::binary) << fileBytes;

    ListModel loaded(favouriteColumns());
    ASSERT_TRUE(loadListFile(loaded, path));
    // The loaded cells are GB bytes whatever the file's encoding, including the 0x80 byte.
    EXPECT_EQ(loaded.cell(0, 0), "5\x80 " + utf8ToGb("歌"));
    ListModel shown(favouriteColumns());
    shown.displaySettings() = written.displaySettings();
    // Simulates the window: each cell goes GB to UTF-16 and back into a fresh list with the same
    // settings, so the save itself must restore the file's encoding.
    for (std::size_t r = 0; r < loaded.rowCount(); ++r) {
        std::vector<GbString> row;
        for (std::size_t c = 0; c < loaded.columnCount(); ++c)
            row.push_back(utf16ToGb(gbToUtf16(loaded.cell(r, c))));
        shown.appendRow(std::move(row));
    }
    ASSERT_TRUE(saveListFile(shown, path));
    // The same bytes mean a UTF-8 file stays UTF-8 and a GB file keeps its 0x80 byte.
    EXPECT_EQ(readBytes(path), fileBytes);
}

INSTANTIATE_TEST_SUITE_P(Files, ListFileRoundTrip,
    ::testing::Values(RoundTripFile { "Cp936WithEuro", false }, RoundTripFile { "Utf8HandEdited", true }),
    [](const auto &info) { return std::string(info.param.name); });

// 38 bytes claiming 100 000 rows of 64 columns: the list gets the rows the file holds,
// and saving after one more row writes a file of one row, not 100 001 rows.
TEST(ListFile, RowCountLargerThanTheFileAddsNothing)
{
    TempDir dir;
    const auto path = dir / kFavouritesFileName;
    {
        std::ofstream(path, std::ios::binary) << "[Rect]\r\nRows=100000\r\nCols=64\r\n[Cols]\r\n";
    }
    ASSERT_EQ(std::filesystem::file_size(path), 38u);
    ListModel list(favouriteColumns());
    ASSERT_TRUE(loadListFile(list, path));
    EXPECT_EQ(list.rowCount(), 0u);
    // The column count follows Cols=64 only up to kMaxListFileColumns.
    EXPECT_EQ(list.columnCount(), kMaxListFileColumns);

    list.appendRow({ "title", "artist" });
    ASSERT_TRUE(saveListFile(list, path));
    // A file this small shows that no sections were written for the 100 000 claimed rows.
    EXPECT_LT(std::filesystem::file_size(path), 4096u);
    ListModel again(favouriteColumns());
    ASSERT_TRUE(loadListFile(again, path));
    EXPECT_EQ(again.rowCount(), 1u);
    EXPECT_EQ(again.cell(0, 0), "title");
}

TEST(ListFile, FailuresAreReportedAndChangeNothing)
{
    TempDir dir;
    ListModel list(favouriteColumns());
    // The file does not exist, so loading fails with NotFound and the list keeps its 8 preset
    // columns.
    const auto load = loadListFile(list, dir / "scgq.ini");
    ASSERT_FALSE(load);
    EXPECT_EQ(load.error().code, ErrorCode::NotFound);
    EXPECT_EQ(list.columnCount(), 8u);

    // The parent directory "missing" does not exist, so the write fails with WriteFailed.
    const auto save = saveListFile(withRows(2), dir / "missing" / "scgq.ini");
    ASSERT_FALSE(save);
    EXPECT_EQ(save.error().code, ErrorCode::WriteFailed);
}

} // namespace
