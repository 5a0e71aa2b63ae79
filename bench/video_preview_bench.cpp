// The video preview on libmpv.
//
// Playback: a 1080p 30 fps clip plays for 10 s in the preview at 1280 x 720 with a
// two-line subtitle overlay; reports the share of the clip's frames presented and
// the process CPU time per presented frame, against the player alone rendering the
// same clip into the same size (the overlay's share is the difference).
//
// Scrubbing while paused: the time from a playhead change to the new picture,
// median and 95th percentile, against a bare libmpv seek to the same times.
//
// Frame steps while paused: the time from a step to the new picture with the
// playhead on its time: forward (the player's own step), back by an exact seek to
// the previous frame's time, and back by the player's own step (no frame times).

#include "common/playhead_value.h"
#include "features/preview/libass_subtitle_layer.h"
#include "features/preview/mpv_video_player.h"
#include "features/preview/preview_providers.h"
#include "features/preview/video_preview.h"
#include "fonts/font_config_writer.h"
#include "frames/frame_table.h"
#include "l10n/locale_controller.h"
#include "l10n/lookup_app_localizations.h"
#include "lir_library.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <clocale>
#include <ctime>

using namespace lirenna;
using namespace std::chrono_literals;

namespace {

// Every path this file uses for ffmpeg, the ASS library and the delivered fonts is built from this
// compile-time directory.
const QString bundle = QStringLiteral(LIRENNA_BUNDLE_DIR);
QTemporaryDir& work()
{
    // A single temporary directory per process, shared by every benchmark, so the clip and font
    // files are made once and reused by later runs.
    static QTemporaryDir dir;
    return dir;
}

// CPU time of the whole process across all its threads, so the player's decoding and rendering
// threads are counted along with the UI thread.
double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Runs the Qt event loop in slices of at most 5 ms until the predicate holds or the limit passes.
// Running out of time is silent, so callers record the elapsed time either way. Given a predicate
// that is always false, it is a wait that keeps events flowing.
void spin(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < limit.count()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// A 12 s, 30 fps, 1920 x 1080 test pattern, which leaves room past the 10 s of playback and the
// scrub targets up to 9.3 s. It is encoded only when the file is not already there.
QString clip1080()
{
    const QString path = QDir(work().path()).filePath(QStringLiteral("clip1080.mp4"));
    if (!QFile::exists(path)) {
        QProcess::execute(bundle + QStringLiteral("/lib/ffmpeg/ffmpeg"),
                          {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                           QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                           QStringLiteral("testsrc=size=1920x1080:rate=30:duration=12"), QStringLiteral("-c:v"),
                           QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
                           QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), path});
    }
    return path;
}

// A scope whose engine renders with the delivered fonts.
std::unique_ptr<Scope> previewScope()
{
    LirLibrary::setPath(bundle + QStringLiteral("/lib/liblirenna_ass.so"));
    const QString root = work().path();
    QDir().mkpath(root + QStringLiteral("/imported"));
    const FontConfigWriter writer(bundle + QStringLiteral("/data/assets/subtitle_fonts"),
                                  root + QStringLiteral("/imported"), root + QStringLiteral("/fc-cache"),
                                  QStringLiteral("linux"), {});
    // Writes the fontconfig files under the work directory and takes the local configuration for
    // the ja Han fallback, which the engine below is given.
    const QString conf = writer.writeAll(root + QStringLiteral("/fontconfig")).local(HanFallback::ja);
    auto scope = std::make_unique<Scope>();
    // The scope serves English strings, a subtitle engine on that configuration, and a preview
    // with approximate mode forced off.
    scope->overrideWith<std::shared_ptr<const AppLocalizations>>(appLocalizationsProvider, [](Ref&) {
        return lookupAppLocalizations(AppLocale::fromTag(QStringLiteral("en")));
    });
    scope->overrideWith<std::shared_ptr<SubtitleEngine>>(subtitleEngineProvider, [conf](Ref& ref) {
        auto engine = std::make_shared<SubtitleEngine>();
        engine->setConf(conf, 1);
        SubtitleEngine* e = engine.get();
        // The raw pointer is captured rather than the shared pointer, so the dispose callback adds
        // no owner of the engine.
        ref.onDispose([e] { e->dispose(); });
        return engine;
    });
    scope->overrideWith<bool>(previewForceApproximateProvider, [](Ref&) { return false; });
    return scope;
}

// Twelve one-second lines cover 0 to 12 s, each with two rows and a 200 ms fade in and out, so the
// overlay has text to draw on every frame of the 10 s run.
AssDocumentPtr twoLines()
{
    auto doc = AssDocument::empty();
    auto style = std::make_shared<AssStyle>();
    style->fontName = QStringLiteral("Arimo");
    doc->styles.insert(QStringLiteral("Default"), style);
    for (int i = 0; i < 12; ++i) {
        doc->events.append(
            AssEvent::make(newEventId(), std::chrono::seconds(i), std::chrono::seconds(i + 1),
                           QStringLiteral("{\\fad(200,200)}Line %1 of the subtitles\\Nsecond row").arg(i)));
    }
    return doc;
}

struct Playback {
    double cpuPerFrameMs = 0;
    double presentedShare = 0;
};

// Opens the clip with false first and waits for the player, then settles for 500 ms so startup is
// left out of the baseline. It then reopens with true and waits until the playhead, kept in step
// through onSeek, passes 10 s. Example: the playhead at 10.0 s gives 300 clip frames. With 290
// frames rendered in 2.9 s of CPU time, the share is 0.967 and the cost is 10 ms per frame.
Playback playInPreview(bool withOverlay)
{
    auto scope = previewScope();
    PlayheadValue playhead(0s);
    const AssDocumentPtr doc = twoLines();
    VideoPreviewCallbacks c;
    c.onSeek = [&](Duration t) { playhead.setValue(t); };
    if (withOverlay) {
        c.overlayBuilder = [&](QSize storage) -> QWidget* {
            return new LibassSubtitleLayer(*scope, playhead, doc, storage);
        };
    }
    VideoPreview preview(scope->read(appLocalizationsProvider), playhead, c);
    preview.resize(1280, 720);
    preview.show();
    preview.setInputs(clip1080(), doc, false);
    spin([&] { return preview.player() != nullptr; }, 30s);
    auto* player = dynamic_cast<MpvVideoPlayer*>(preview.player());
    // Zeros are returned when no mpv player appears within 30 s.
    if (!player) {
        return {};
    }
    spin([] { return false; }, 500ms);
    const qint64 frames0 = player->renderedFrames();
    const double cpu0 = cpuSeconds();
    preview.setInputs(clip1080(), doc, true);
    spin([&] { return playhead.value() >= 10s; }, 40s);
    const double cpu = cpuSeconds() - cpu0;
    const qint64 frames = player->renderedFrames() - frames0;
    const double clipFrames =
        double(std::chrono::duration_cast<std::chrono::milliseconds>(playhead.value()).count()) * 30.0 / 1000.0;
    return Playback{frames > 0 ? cpu * 1000.0 / double(frames) : 0, clipFrames > 0 ? double(frames) / clipFrames : 0};
}

void BM_PlaybackWithOverlay(benchmark::State& state)
{
    for (auto _ : state) {
        const Playback bare = playInPreview(false);
        const Playback overlay = playInPreview(true);
        state.counters["presented_share_bare"] = bare.presentedShare;
        state.counters["presented_share_overlay"] = overlay.presentedShare;
        state.counters["cpu_ms_per_frame_bare"] = bare.cpuPerFrameMs;
        state.counters["cpu_ms_per_frame_overlay"] = overlay.cpuPerFrameMs;
        // Example: 8 ms per frame bare against 10 ms with the overlay gives 20 %.
        state.counters["overlay_share_pct"] = overlay.cpuPerFrameMs > 0
            ? 100.0 * (overlay.cpuPerFrameMs - bare.cpuPerFrameMs) / overlay.cpuPerFrameMs
            : 0;
    }
}
// A single iteration, since each one plays the clip twice for 10 s.
BENCHMARK(BM_PlaybackWithOverlay)->Iterations(1)->Unit(benchmark::kSecond);

// Takes a copy, so sorting leaves the caller's samples alone. With 30 samples, the median is
// element 15 and the 95th percentile is element 28, since 28.5 is floored. The index is clamped so
// that small counts stay in range.
std::pair<double, double> medianP95(std::vector<double> v)
{
    if (v.empty()) {
        return {0, 0};
    }
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v[std::min(v.size() - 1, size_t(double(v.size()) * 0.95))]};
}

// The preview is driven only through the playhead. The bare player, on the same clip at the same
// view size with no overlay, is seeked directly, so the gap between the two is the preview's own
// cost.
void BM_ScrubWhilePaused(benchmark::State& state)
{
    auto scope = previewScope();
    PlayheadValue playhead(0s);
    const AssDocumentPtr doc = twoLines();
    VideoPreviewCallbacks c;
    c.overlayBuilder = [&](QSize storage) -> QWidget* {
        return new LibassSubtitleLayer(*scope, playhead, doc, storage);
    };
    VideoPreview preview(scope->read(appLocalizationsProvider), playhead, c);
    preview.resize(1280, 720);
    preview.show();
    preview.setInputs(clip1080(), doc, false);
    spin([&] { return preview.player() != nullptr; }, 30s);
    VideoPlayer* player = preview.player();

    MpvVideoPlayer bare(clip1080());
    bool bareReady = false;
    // The bare player is ready once its initialize callback has run, whatever info or error it
    // reports.
    bare.initialize([&](std::optional<VideoInfo>, const QString&) { bareReady = true; });
    spin([&] { return bareReady; }, 30s);
    bare.setViewSize(QSize(1280, 720));

    std::vector<double> viaPreview;
    std::vector<double> viaBare;
    for (auto _ : state) {
        for (int i = 0; i < 30; ++i) {
            // The targets run from 300 ms to 9,299 ms in scattered order. For example, i = 0, 1, 2
            // and 3 give 300, 3,470, 6,640 and 810 ms, because 9,510 mod 9,000 is 510.
            const Duration t = std::chrono::milliseconds(300 + (i * 3170) % 9000);
            spin([] { return false; }, 150ms); // past the throttle's interval: every change seeks at once
            int pictures = 0;
            // A fresh connection for each target, so only pictures that arrive after this change
            // are counted.
            auto conn = QObject::connect(player, &VideoPlayer::pictureChanged, [&] { ++pictures; });
            QElapsedTimer timer;
            timer.start();
            playhead.setValue(t);
            spin(
                [&] {
                // Done once at least one picture has arrived and the position is within 40 ms of
                // the target, a little more than one 33.3 ms frame.
                return pictures > 0 && player->position() && std::abs((*player->position() - t).count()) < 40'000;
                },
                5s);
            viaPreview.push_back(double(timer.nsecsElapsed()) / 1e6);
            QObject::disconnect(conn);

            int barePictures = 0;
            auto bareConn = QObject::connect(&bare, &VideoPlayer::pictureChanged, [&] { ++barePictures; });
            timer.restart();
            bare.seek(t, {});
            spin(
                [&] {
                return barePictures > 0 && bare.position() && std::abs((*bare.position() - t).count()) < 40'000;
                },
                5s);
            viaBare.push_back(double(timer.nsecsElapsed()) / 1e6);
            QObject::disconnect(bareConn);
        }
    }
    const auto [pm, p95] = medianP95(viaPreview);
    const auto [bm, b95] = medianP95(viaBare);
    state.counters["preview_median_ms"] = pm;
    state.counters["preview_p95_ms"] = p95;
    state.counters["bare_median_ms"] = bm;
    state.counters["bare_p95_ms"] = b95;
    // The bare player is disposed before it leaves scope, while the event loop still exists.
    bare.dispose();
}
BENCHMARK(BM_ScrubWhilePaused)->Iterations(1)->Unit(benchmark::kSecond);

void BM_FrameStep(benchmark::State& state)
{
    auto scope = previewScope();
    PlayheadValue playhead(0s);
    std::vector<Duration> times;
    // 360 frame times for 12 s at 30 fps, in rounded microseconds: frame 1 is at 33,333 and frame
    // 2 at 66,667. The table carries no keyframe flags.
    for (int k = 0; k < 12 * 30; ++k) {
        times.push_back(Duration{std::llround(k * 1e6 / 30.0)});
    }
    const FrameTable table(times, {});
    bool useTable = true;
    VideoPreviewCallbacks c;
    c.onSeek = [&](Duration t) { playhead.setValue(t); };
    // The table is offered only while useTable is set. Clearing it makes the preview step back
    // with the player alone.
    c.frameTable = [&]() -> const FrameTable* { return useTable ? &table : nullptr; };
    VideoPreview preview(scope->read(appLocalizationsProvider), playhead, c);
    preview.resize(1280, 720);
    preview.show();
    preview.setInputs(clip1080(), twoLines(), false);
    spin([&] { return preview.player() != nullptr; }, 30s);
    VideoPlayer* player = preview.player();

    // Frames spread over the clip (the keyframe before them at various distances).
    std::vector<double> forward;
    std::vector<double> back;
    std::vector<double> backByPlayer;
    // Parks the playhead on frame from and waits until the player shows that frame, then waits 150
    // ms. The timed step ends only when three things hold: a picture has arrived, the playhead is
    // within 1 ms of the target frame's time, and the player's position maps to the target frame.
    const auto step = [&](int from, int direction, std::vector<double>& out) {
        playhead.setValue(table.frameTime(from));
        spin([&] { return player->position() && table.frameAt(*player->position()) == from; }, 10s);
        spin([] { return false; }, 150ms);
        int pictures = 0;
        auto conn = QObject::connect(player, &VideoPlayer::pictureChanged, [&] { ++pictures; });
        const Duration target = table.frameTime(from + direction);
        QElapsedTimer timer;
        timer.start();
        preview.stepFrame(direction);
        spin(
            [&] {
            return pictures > 0 && std::abs((playhead.value() - target).count()) < 1000 && player->position()
                && table.frameAt(*player->position()) == from + direction;
            },
            10s);
        out.push_back(double(timer.nsecsElapsed()) / 1e6);
        QObject::disconnect(conn);
    };
    for (auto _ : state) {
        for (int i = 0; i < 20; ++i) {
            // Start frames lie between 20 and 319, so from - 1 and from + 1 always fall inside the
            // 360-frame table. For example, i = 0 to 4 give 20, 117, 214, 311 and 108.
            const int from = 20 + (i * 97) % 300;
            useTable = true;
            step(from, 1, forward);
            step(from, -1, back);
            useTable = false;
            step(from, -1, backByPlayer);
        }
    }
    const auto [fm, f95] = medianP95(forward);
    const auto [bm, b95] = medianP95(back);
    const auto [pm, p95] = medianP95(backByPlayer);
    state.counters["forward_median_ms"] = fm;
    state.counters["forward_p95_ms"] = f95;
    state.counters["back_seek_median_ms"] = bm;
    state.counters["back_seek_p95_ms"] = b95;
    state.counters["back_player_median_ms"] = pm;
    state.counters["back_player_p95_ms"] = p95;
}
BENCHMARK(BM_FrameStep)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform lets the benchmarks run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // libmpv needs LC_NUMERIC set to "C", and constructing QApplication can set the locale from
    // the environment, so this call comes after it.
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
