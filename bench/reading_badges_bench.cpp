// The reading badges' cost on 10,000 lines: the timeline's page change (blocks laid
// out, each looked up in the reading cache and drawn) and its rebuild after one edit,
// and the list's update after one edit with the visible rows repainted, each with
// the badges against without them. A quarter of the lines break a rule, so badges
// are painted. Prints the ratios (the budget is 1.1).
#include "common/playhead_value.h"
#include "features/subtitle_list/subtitle_list_model.h"
#include "features/subtitle_list/subtitle_list_view.h"
#include "features/timeline/timeline_layout.h"
#include "features/timeline/timeline_view.h"
#include "l10n/lookup_app_localizations.h"
#include "reading/reading_controller.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace lirenna;

namespace {

constexpr int lineCount = 10'000;

AssEventList lines()
{
    AssEventList events;
    for (int i = 0; i < lineCount; ++i) {
        const Duration start(qint64(i) * 720'000);
        // Every fourth line is read too fast (about 30 characters per second).
        const Duration length(i % 4 == 0 ? 1'100'000 : 2'500'000);
        events.append(AssEvent::make(newEventId(), start, start + length,
                                     QStringLiteral("Line %1 with a few words of dialogue").arg(i)));
    }
    return events;
}

std::shared_ptr<const AppLocalizations> english()
{
    static const auto l10n = lookupAppLocalizations(AppLocale::fromTag(QStringLiteral("en")));
    return l10n;
}

struct TimelineFixture {
    explicit TimelineFixture(bool badges) : view(english(), &playhead)
    {
        view.resize(1282, 260);
        TimelineViewInputs in;
        in.events = lines();
        in.length = projectLength(in.events, Duration(qint64(lineCount) * 720'000));
        in.zoom = 80;
        if (badges) {
            in.reading = [this](const AssEventList& events, qsizetype i) { return reading.resultAt(events, i); };
            in.readingReasons = [this](const ReadingResult& r) {
                return readingReasons(*english(), r, reading.settings().profile());
            };
        }
        view.setInputs(in);
        playhead.setValue(std::chrono::minutes(30));
        image = QImage(view.size(), QImage::Format_ARGB32_Premultiplied);
        view.render(&image);
    }
    void repaint()
    {
        QPainter p(&image);
        view.render(&p);
    }

    ReadingController reading;
    PlayheadValue playhead;
    TimelineView view;
    QImage image;
};

// A jump of one page: the blocks are laid out again, each drawn anew with its badge.
void BM_TimelinePageChange(benchmark::State& state)
{
    TimelineFixture f(state.range(0) == 1);
    const Duration page(static_cast<qint64>(1280.0 / 80.0 * 1e6));
    for (auto _ : state) {
        Duration next = f.playhead.value() + page;
        if (next > std::chrono::minutes(90)) {
            next = std::chrono::minutes(30);
        }
        f.playhead.setValue(next);
        f.repaint();
    }
}
BENCHMARK(BM_TimelinePageChange)->Arg(0)->Arg(1)->ArgNames({"badges"})->Unit(benchmark::kMicrosecond);

// One line on screen edited: a new list, the blocks rebuilt and painted.
void BM_TimelineEdit(benchmark::State& state)
{
    TimelineFixture f(state.range(0) == 1);
    TimelineViewInputs in = f.view.inputs();
    const qsizetype shown = 30 * 60 * 1'000'000 / 720'000 + 1;
    const AssEventList before = in.events;
    AssEventList edited = before;
    AssEvent::Changes text;
    text.text = QStringLiteral("Edited, and now much longer than it was before the edit");
    edited.replace(shown, before.at(shown)->copyWith(text));
    const AssEventList* lists[] = {&before, &edited};
    int n = 0;
    for (auto _ : state) {
        in.events = *lists[++n % 2];
        f.view.setInputs(in);
        f.repaint();
    }
}
BENCHMARK(BM_TimelineEdit)->Arg(0)->Arg(1)->ArgNames({"badges"})->Unit(benchmark::kMicrosecond);

// One visible line edited: the model's update and the repaint of the visible rows.
void BM_ListUpdate(benchmark::State& state)
{
    ReadingController reading;
    SubtitleListModel model;
    if (state.range(0) == 1) {
        model.setReading([&reading](const AssEventList& events, qsizetype i) { return reading.resultAt(events, i); },
                         [&reading](const ReadingResult& r) {
            return readingReasons(*english(), r, reading.settings().profile());
        });
    }
    SubtitleListView view;
    view.setModel(&model);
    view.resize(420, 640);
    const AssEventList before = lines();
    model.update(before, {}, std::nullopt);
    view.show();
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
    }
    AssEventList edited = before;
    AssEvent::Changes start;
    start.start = before.at(2)->start + std::chrono::milliseconds(100);
    edited.replace(2, before.at(2)->copyWith(start));
    const AssEventList* lists[] = {&before, &edited};
    int n = 0;
    for (auto _ : state) {
        model.update(*lists[++n % 2], {}, std::nullopt);
        view.viewport()->repaint();
    }
}
BENCHMARK(BM_ListUpdate)->Arg(0)->Arg(1)->ArgNames({"badges"})->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const char* name : {"BM_TimelinePageChange", "BM_TimelineEdit", "BM_ListUpdate"}) {
        const std::string base = std::string(name) + "/badges:";
        // The medians when the runs were repeated.
        const auto time = [&](const std::string& name) {
            const auto median = reporter.times.find(name + "_median");
            return median != reporter.times.end() ? median->second : reporter.times[name];
        };
        const double without = time(base + "0");
        const double with = time(base + "1");
        if (without > 0) {
            std::printf("%s with badges / without: %.3f (budget 1.1)\n", name, with / without);
        }
    }
    return 0;
}
