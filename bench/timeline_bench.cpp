// The timeline while a video plays: the UI-thread cost of one playhead step (a
// 30 fps frame) at 1280 px, with 10,000 lines over two hours against 10 lines;
// the cost after a page change (blocks rebuilt); hit-testing. Each step counts the
// rebuilds it caused: a step inside a page must cause none. Also the step with the
// shot changes and keyframes of a two-hour film marked, and one snap lookup.

#include "common/playhead_value.h"
#include "features/timeline/timeline_layout.h"
#include "features/timeline/timeline_snap.h"
#include "features/timeline/timeline_view.h"
#include "frames/video_frame_timing.h"
#include "l10n/lookup_app_localizations.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <random>

using namespace lirenna;

namespace {

constexpr Duration twoHours{7'200'000'000};
constexpr Duration frame{33'333};

AssEventList spreadEvents(int count)
{
    AssEventList events;
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> len(800, 4000);
    const qint64 spacing = twoHours.count() / count;
    for (int i = 0; i < count; ++i) {
        const Duration start(i * spacing);
        events.append(AssEvent::make(newEventId(), start, start + Duration(len(rng) * 1000),
                                     QStringLiteral("Line %1 with a few words of dialogue").arg(i)));
    }
    return events;
}

struct Fixture {
    explicit Fixture(int count) : view(lookupAppLocalizations(AppLocale::fromTag(QStringLiteral("en"))), &playhead)
    {
        view.resize(1282, 260);
        TimelineViewInputs in;
        in.events = spreadEvents(count);
        in.length = projectLength(in.events, twoHours);
        in.zoom = 80;
        // Every tenth line selected, so selected blocks with grips are painted too.
        for (int i = 0; i < in.events.size(); i += 10) {
            in.selectedIds.insert(in.events.at(i)->id);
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

    PlayheadValue playhead;
    TimelineView view;
    QImage image;
};

// One presented video frame: the playhead moves 1/30 s and the view repaints.
void BM_PlayheadStep(benchmark::State& state)
{
    Fixture f(static_cast<int>(state.range(0)));
    const int rebuildsBefore = f.view.rebuildCount();
    qint64 steps = 0;
    for (auto _ : state) {
        Duration next = f.playhead.value() + frame;
        if (next > std::chrono::minutes(90)) {
            next = std::chrono::minutes(30);
        }
        f.playhead.setValue(next);
        f.repaint();
        ++steps;
    }
    state.counters["rebuilds_per_step"] =
        static_cast<double>(f.view.rebuildCount() - rebuildsBefore) / static_cast<double>(steps);
    state.counters["blocks_built"] = static_cast<double>(f.view.builtBlockIds().size());
}
BENCHMARK(BM_PlayheadStep)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The same step while staying inside one page: no rebuild at all.
void BM_PlayheadStepInPage(benchmark::State& state)
{
    Fixture f(static_cast<int>(state.range(0)));
    const Duration base = f.playhead.value();
    const int rebuildsBefore = f.view.rebuildCount();
    int i = 0;
    for (auto _ : state) {
        f.playhead.setValue(base + (i++ % 60) * Duration(1000)); // 60 ms of travel, inside the page
        f.repaint();
    }
    state.counters["rebuilds"] = f.view.rebuildCount() - rebuildsBefore;
}
BENCHMARK(BM_PlayheadStepInPage)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A jump of one page: the blocks are rebuilt, then painted.
void BM_PageChange(benchmark::State& state)
{
    Fixture f(static_cast<int>(state.range(0)));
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
BENCHMARK(BM_PageChange)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A new event list (an edit): lanes, index and blocks made again.
void BM_EditRebuild(benchmark::State& state)
{
    Fixture f(static_cast<int>(state.range(0)));
    TimelineViewInputs in = f.view.inputs();
    for (auto _ : state) {
        AssEventList events = in.events;
        events.replace(0, events.at(0)->copyWith({.text = QStringLiteral("edited")}));
        in.events = events;
        f.view.setInputs(in);
        f.repaint();
    }
}
BENCHMARK(BM_EditRebuild)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Two hours at 30 fps: a keyframe every two seconds and a shot change every 3.6 s.
FrameTable twoHourFilm(std::vector<ShotScore>* shots = nullptr)
{
    const int frames = static_cast<int>(twoHours / frame);
    std::vector<Duration> times(static_cast<std::size_t>(frames));
    std::vector<bool> keys(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        times[static_cast<std::size_t>(i)] = Duration(std::llround(i * 1e6 / 30.0));
        keys[static_cast<std::size_t>(i)] = i % 60 == 0;
        if (shots && i % 108 == 50) {
            shots->push_back({times[static_cast<std::size_t>(i)], 0.7});
        }
    }
    return FrameTable(std::move(times), std::move(keys));
}

// The two-hour film's table with its shot changes, all found.
void markFilm(VideoFrameTiming& timing)
{
    std::vector<ShotScore> shots;
    timing.adoptTable(twoHourFilm(&shots));
    timing.addShotScores(shots);
    timing.setShotsComplete(true);
}

// A playhead step inside a page with 10,000 lines, without (0) and with (1) the
// film's 2,000 shot changes and 3,600 keyframes marked.
void BM_PlayheadStepWithMarks(benchmark::State& state)
{
    Fixture f(10000);
    VideoFrameTiming timing{QString()};
    if (state.range(0) == 1) {
        markFilm(timing);
    }
    f.view.setFrameTiming(&timing);
    const Duration base = f.playhead.value();
    int i = 0;
    for (auto _ : state) {
        f.playhead.setValue(base + (i++ % 60) * Duration(1000));
        f.repaint();
    }
    state.counters["cuts"] = static_cast<double>(f.view.snap().cutMarks().size());
    f.view.setFrameTiming(nullptr);
}
BENCHMARK(BM_PlayheadStepWithMarks)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The same at the fit zoom, where the whole film's marks share the width, without (0)
// and with (1) them.
void BM_PlayheadStepWithMarksZoomedOut(benchmark::State& state)
{
    Fixture f(10); // few lines: at this zoom ten thousand blocks cost far more than any mark
    TimelineViewInputs in = f.view.inputs();
    in.zoom = 0.01; // raised to the fit zoom
    f.view.setInputs(in);
    VideoFrameTiming timing{QString()};
    if (state.range(0) == 1) {
        markFilm(timing);
    }
    f.view.setFrameTiming(&timing);
    const Duration base = f.playhead.value();
    int i = 0;
    for (auto _ : state) {
        f.playhead.setValue(base + (i++ % 60) * frame);
        f.repaint();
    }
    f.view.setFrameTiming(nullptr);
}
BENCHMARK(BM_PlayheadStepWithMarksZoomedOut)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One pointer step of a drag: the nearest of 2,000 shot changes, 3,600 keyframes and
// 20,000 line edges, and the frame it lands on.
void BM_SnapLookup(benchmark::State& state)
{
    std::vector<ShotScore> shots;
    const FrameTable table = twoHourFilm(&shots);
    TimelineSnap snap;
    snap.setTable(&table);
    std::vector<Duration> cuts;
    for (const ShotScore& s : shots) {
        cuts.push_back(s.time);
    }
    snap.setCuts(cuts);
    std::vector<Duration> edges;
    for (const auto& e : spreadEvents(10000)) {
        edges.push_back(e->start);
        edges.push_back(e->end);
    }
    snap.setEdges(edges);
    snap.setPlayhead(std::chrono::minutes(30));
    std::mt19937 rng(5);
    std::uniform_int_distribution<qint64> at(0, twoHours.count());
    for (auto _ : state) {
        benchmark::DoNotOptimize(snap.land(SnapSubject::end, Duration(at(rng)), 80, true));
    }
}
BENCHMARK(BM_SnapLookup)->Unit(benchmark::kNanosecond);

void BM_HitTest(benchmark::State& state)
{
    Fixture f(static_cast<int>(state.range(0)));
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> x(0, 1280);
    std::uniform_real_distribution<double> y(f.view.trackRect().top(), f.view.trackRect().bottom());
    QString id;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.view.hitTest(QPointF(x(rng), y(rng)), &id));
    }
}
BENCHMARK(BM_HitTest)->Arg(10)->Arg(10000)->Unit(benchmark::kNanosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
