// One redraw of the desktop lyrics as a new lyric line causes it: the part of the
// 1920 × 150 window the letters can reach drawn afresh, and the window shape taken from
// it; and the whole window drawn, as a background colour makes it.
#include "lyrics/ui/LyricsRenderer.h"
#include "lyrics/ui/LyricsWindow.h"
#include "text/Encoding.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

QApplication &app()
{
    static int argc = 1;
    static char name[] = "lyrics_ui_bench";
    static char *argv[] = { name, nullptr };
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication instance(argc, argv);
    return instance;
}

const QSize kFrame(1920, 150);

void BM_RenderLine(benchmark::State &state)
{
    app();
    sorvane::lyrics::LyricsRenderer renderer;
    const QString lines[] = { QStringLiteral("我们都是追梦人 千山万水 奔向天地跑道"),
        QStringLiteral("我们都是追梦人 在亮丽的春光里") };
    std::size_t n = 0;
    for (auto _ : state) {
        renderer.setText(lines[n++ % 2]);
        benchmark::DoNotOptimize(renderer.render(kFrame, 1.0, renderer.inkRect(kFrame)));
    }
}
BENCHMARK(BM_RenderLine)->Unit(benchmark::kMillisecond);

void BM_RenderWholeWindow(benchmark::State &state)
{
    app();
    sorvane::lyrics::LyricsRenderer renderer;
    renderer.setText(QStringLiteral("我们都是追梦人 千山万水 奔向天地跑道"));
    for (auto _ : state)
        benchmark::DoNotOptimize(renderer.render(kFrame));
}
BENCHMARK(BM_RenderWholeWindow)->Unit(benchmark::kMillisecond);

// A hostile reply's 1 MB lyric line (or one from anywhere else): converted and drawn,
// as a line change does it. Only what the frame can show may be laid out.
void BM_RenderHugeLine(benchmark::State &state)
{
    app();
    std::string line;
    for (int i = 0; i < 500000; ++i)
        line += "\xD6\xD0"; // 中
    sorvane::lyrics::LyricsRenderer renderer;
    for (auto _ : state) {
        renderer.setText(QString::fromStdU16String(sorvane::text::gbToUtf16(line)));
        benchmark::DoNotOptimize(renderer.render(kFrame));
    }
}
BENCHMARK(BM_RenderHugeLine)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_WindowShape(benchmark::State &state)
{
    app();
    sorvane::lyrics::LyricsRenderer renderer;
    renderer.setText(QStringLiteral("我们都是追梦人 千山万水 奔向天地跑道"));
    const QImage frame = renderer.render(kFrame, 1.0, renderer.inkRect(kFrame));
    for (auto _ : state)
        benchmark::DoNotOptimize(sorvane::lyrics::LyricsWindow::visibleRegion(frame));
}
BENCHMARK(BM_WindowShape)->Unit(benchmark::kMillisecond);

} // namespace
