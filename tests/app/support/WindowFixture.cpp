/*
 * Shared support for tests of the real main window. It sets up process-wide libcurl state and the
 * GUI test environment, reads a file's lines, finds a point where a click really reaches a
 * control, and chooses combo items by keyboard. The fixture starts the station in SetUp.
 * openWindow then builds the client, the session on top of it and the window on top of that, while
 * closeWindow and the destructor release them in reverse order. Requests recorded by the station
 * can then be filtered by path.
 */
#include "WindowFixture.h"

#include "service/Channels.h"
#include "support/GuiApp.h"
#include "text/Encoding.h"
#include "web/CurlGlobal.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>

#include <fstream>
#include <sstream>

namespace sorvane::app::testing {

namespace {

// One QApplication and libcurl's global state for every test of the program.
const web::CurlGlobal curlGlobal;
// gtest takes ownership of the environment registered here during static initialisation; the
// returned pointer is not used.
[[maybe_unused]] auto *const environment = ::testing::AddGlobalTestEnvironment(new sorvane::support::GuiApp);

} // namespace

// The whole file is read as bytes, converted from GB to UTF-8, and cut at each CRLF. For example
// "a\r\nb\r\n" gives ["a", "b"], with no empty last line. A lone '\n' stays inside its line.
std::vector<std::string> fileLinesUtf8(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string utf8 = text::gbToUtf8(bytes.str());
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < utf8.size()) {
        std::size_t end = utf8.find("\r\n", start);
        if (end == std::string::npos)
            end = utf8.size();
        lines.push_back(utf8.substr(start, end - start));
        // Skips the two CRLF bytes. For a last line with no CRLF, start becomes size + 2, which
        // ends the loop.
        start = end + 2;
    }
    return lines;
}

namespace {
// The control a click at `hit` lands on: the nearest of it and its ancestors that is one
// of the window's own named controls (Qt's inner widgets, such as a list's viewport,
// belong to their control).
QWidget *owningControl(QWidget *hit)
{
    for (QWidget *w = hit; w; w = w->parentWidget()) {
        const QString name = w->objectName();
        // Names beginning with "qt_" are Qt's own inner widgets, so the search keeps climbing past
        // them.
        if (!name.isEmpty() && !name.startsWith(QStringLiteral("qt_")))
            return w;
    }
    return nullptr;
}
} // namespace

std::optional<QPoint> reachablePoint(QWidget *widget)
{
    if (!widget->isVisible())
        return std::nullopt;
    QWidget *top = widget->window();
    const auto reaches = [&](QPoint p) {
        // childAt returns the topmost widget at that window point, so any control lying over
        // `widget` there makes the point fail.
        QWidget *hit = top->childAt(widget->mapTo(top, p));
        return hit && owningControl(hit) == widget;
    };
    const QPoint centre = widget->rect().center();
    if (reaches(centre))
        return centre;
    // Not (0, 0): QTest takes a null point for the widget's centre.
    for (int y = 1; y < widget->height(); y += 2)
        for (int x = 1; x < widget->width(); x += 2)
            if (reaches(QPoint(x, y)))
                return QPoint(x, y);
    return std::nullopt;
}

void chooseComboItem(QComboBox *combo, int index)
{
    ASSERT_TRUE(combo->isVisible()) << "the combo box must be open to choose from it";
    combo->showPopup();
    QAbstractItemView *list = combo->view();
    // The item is only set once the popup list is actually shown.
    ASSERT_TRUE(waitFor([list] { return list->isVisible(); }));
    // Moved to with the keyboard and taken with Enter: a click right after the list
    // opens may be swallowed as the release of the click that opened it.
    list->setCurrentIndex(list->model()->index(index, 0));
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_TRUE(waitFor([list] { return !list->isVisible(); }));
}

WindowFixture::WindowFixture(station::Catalogue catalogue)
    : m_catalogue(std::move(catalogue))
    , m_station(m_catalogue)
{
}

WindowFixture::WindowFixture(std::shared_ptr<station::SongSource> source, session::Source sessionSource)
    : m_source(sessionSource)
    , m_catalogue({})
    , m_station(std::move(source))
{
}

WindowFixture::~WindowFixture()
{
    // The window goes first, then the session, then the client, each before the object it was
    // built on, and the station stops last.
    m_window.reset();
    m_session.reset();
    m_client.reset();
    m_station.stop();
}

void WindowFixture::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    ASSERT_TRUE(m_station.start());
    ASSERT_TRUE(m_player.isAvailable());
}

MainWindow &WindowFixture::openWindow(std::string musicBase)
{
    service::Endpoints endpoints;
    endpoints.serviceBase = m_station.baseUrl();
    // An empty musicBase selects the station's own music base URL.
    endpoints.musicBase = musicBase.empty() ? m_station.musicBaseUrl() : std::move(musicBase);
    m_client = std::make_unique<service::RadioClient>(endpoints, [](std::function<void()> done) {
        // Each client completion is queued onto the GUI thread's event loop, so it runs while a
        // test waits and processes events.
        QMetaObject::invokeMethod(qApp, std::move(done), Qt::QueuedConnection);
    });
    m_session = std::make_unique<session::RadioSession>(*m_client, m_player, dataDir());
    m_session->setSource(m_source);
    // URLs the window asks to open are recorded in m_openedUrls instead of being opened.
    AppServices services { *m_session, dataDir(), [this](const QString &url) { m_openedUrls << url; } };
    m_window = std::make_unique<MainWindow>(std::move(services));
    m_window->initialise();
    m_window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    return *m_window;
}

void WindowFixture::closeWindow()
{
    m_window->close();
    m_window.reset();
    m_session.reset();
    m_client.reset();
}

void WindowFixture::chooseChannel(int index)
{
    auto *combo = control<QComboBox>(QStringLiteral("组合框1"));
    click(control(QStringLiteral("标签5")));
    // When index has no channel id, no song is expected to start, so there is nothing to wait for.
    if (!service::channelIdAt(index)) {
        chooseComboItem(combo, index);
        return;
    }
    expectSongStarts([&] { chooseComboItem(combo, index); });
}

void WindowFixture::pressNext()
{
    expectSongStarts([&] { click(control(QStringLiteral("下一曲"))); });
}

QString WindowFixture::textOf(const QString &name)
{
    auto *label = control<QLabel>(name);
    return label ? label->text() : QString();
}

void WindowFixture::click(QWidget *widget, Qt::MouseButton button)
{
    ASSERT_NE(widget, nullptr);
    ASSERT_TRUE(widget->isVisible()) << widget->objectName().toStdString() << " is hidden";
    const std::optional<QPoint> at = reachablePoint(widget);
    ASSERT_TRUE(at) << widget->objectName().toStdString() << " is covered by other controls";
    QTest::mouseClick(widget, button, {}, *at);
}

std::vector<station::RequestRecord> WindowFixture::requestsTo(const std::string &prefix) const
{
    std::vector<station::RequestRecord> found;
    for (auto &record : m_station.requests())
        if (record.target.rfind(prefix, 0) == 0)
            found.push_back(record);
    return found;
}

} // namespace sorvane::app::testing
