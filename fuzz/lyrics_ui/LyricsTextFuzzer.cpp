// Feeds arbitrary program texts (GB18030 bytes, as replies and files give them) through
// the desktop lyrics' text path: conversion, the renderer's cut to what the area can show,
// measuring and drawing into an offscreen image. The first bytes choose the area, the font
// size and the highlight.
#include "lyrics/ui/DesktopLyrics.h"
#include "lyrics/ui/LyricsRenderer.h"

#include <QGuiApplication>
#include <QImage>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <utility>

using namespace sorvane;

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

// Finding a font costs far more than drawing a line: one renderer per size and weight.
lyrics::LyricsRenderer &rendererFor(int pixelSize, bool bold)
{
    static std::map<std::pair<int, bool>, lyrics::LyricsRenderer> renderers;
    const auto key = std::make_pair(pixelSize, bold);
    auto it = renderers.find(key);
    if (it == renderers.end()) {
        it = renderers.emplace(key, lyrics::LyricsRenderer()).first;
        it->second.setFont(QStringLiteral("黑体"), pixelSize, bold);
    }
    return it->second;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: Qt's own statics are gone by the time exit handlers would run.
    new QGuiApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const QSize area(in.ConsumeIntegralInRange(0, 400), in.ConsumeIntegralInRange(0, 100));
    const int pixelSize = in.ConsumeIntegralInRange(-5, 120);
    const int percent = in.ConsumeIntegralInRange(-20, 120);
    const bool bold = in.ConsumeBool();
    const text::GbString line = in.ConsumeRemainingBytesAsString();

    lyrics::LyricsRenderer &renderer = rendererFor(pixelSize, bold);
    renderer.setText(lyrics::desktopLyricsText(line), percent);
    check(renderer.text().size() <= lyrics::LyricsRenderer::kMaxTextUnits);
    check(renderer.highlightPercent() >= 0 && renderer.highlightPercent() <= 100);

    const QString shown = renderer.shownText(area);
    check(renderer.text().startsWith(shown));
    if (renderer.font())
        check(shown.size() <= area.width() / std::max(1.0, pixelSize / 10.0) + 1);
    check(shown.isEmpty() || !shown.back().isHighSurrogate());

    const QImage image = renderer.render(area);
    check(image.size() == area || image.isNull());
    return 0;
}
