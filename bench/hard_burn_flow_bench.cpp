// "Export video" from the screen against the same FFmpeg command run by hand: one
// burn-in of a generated 10 s clip through the whole flow (options dialog answered,
// destination answered, temporary script and font configuration written, progress
// dialog shown and repainted on every report, delivery, clean-up) and the identical
// command with the same font configuration. The two alternate within each iteration.
// Counters: direct_s and flow_s (mean wall seconds) and ratio (flow / direct); prints
// the ratio of the medians against its target.

#include "ass/ass_generator.h"
#include "editor/editor_controller.h"
#include "editor/editor_services.h"
#include "features/export/hard_burn_flow.h"
#include "fonts/font_box_store.h"
#include "fonts/font_library.h"
#include "l10n/locale_controller.h"
#include "l10n/lookup_app_localizations.h"
#include "storage/box_store.h"
#include "video/ffmpeg_export_service.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace lirenna;

namespace {

// The bundle root comes from the LIRENNA_BUNDLE_DIR macro; both the FFmpeg binary and the
// delivered subtitle fonts are found under it.
const QString bundle = QStringLiteral(LIRENNA_BUNDLE_DIR);

// The same bundled binary makes the test clip, runs the direct command and, through
// BundledBinaryRunner, runs the flow's export, so both sides of the comparison use one FFmpeg.
QString ffmpeg()
{
    return bundle + QStringLiteral("/lib/ffmpeg/ffmpeg");
}

// Answers the save dialog at once with the next path.
class ScriptedSaveDialog final : public ExportSaveDialog {
public:
    // Its three string arguments are ignored. The answer is posted through a zero-delay timer
    // rather than given at once, so done runs from the event loop after askSavePath has returned.
    // It is never empty, so the cancel path is not taken.
    void askSavePath(const QString&, const QString&, const QString&,
                     std::function<void(std::optional<QString>)> done) override
    {
        QTimer::singleShot(0, [this, done = std::move(done)] { done(next); });
    }
    // Set by flowRun before each export and read when the timer fires, not when askSavePath is
    // called.
    QString next;
};

// Returns null when no visible top-level widget has that object name, and flowRun treats that as
// fatal. The visibility check passes over hidden widgets with the same name.
QWidget* visibleTopLevel(const QString& name)
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == name && w->isVisible()) {
            return w;
        }
    }
    return nullptr;
}

// Built once per benchmark and shared by every run. Members are destroyed in reverse order, so
// screen goes first, then scope, then the temporary directory with everything written into it.
struct Fixture {
    QTemporaryDir dir;
    QString clip;
    FontPaths paths;
    std::shared_ptr<ScriptedSaveDialog> saveDialog = std::make_shared<ScriptedSaveDialog>();
    std::unique_ptr<Scope> scope;
    std::unique_ptr<QWidget> screen;

    Fixture()
    {
        clip = dir.filePath(QStringLiteral("clip.mp4"));
        // Makes a 10 s clip at 640x360 and 25 fps with a 440 Hz tone. Standard input comes from
        // the null device so FFmpeg cannot wait on a terminal, and -y overwrites the file.
        QProcess make;
        make.setStandardInputFile(QProcess::nullDevice());
        make.start(ffmpeg(), {"-hide_banner", "-loglevel", "error",   "-y",
                              "-f",           "lavfi",     "-i",      "testsrc=size=640x360:rate=25:duration=10",
                              "-f",           "lavfi",     "-i",      "sine=frequency=440:duration=10",
                              "-c:v",         "libx264",   "-preset", "ultrafast",
                              "-pix_fmt",     "yuv420p",   "-c:a",    "aac",
                              "-shortest",    clip});
        make.waitForFinished(-1);
        // Points the process's temporary location at dir, so files made there go away with it.
        qputenv("TMPDIR", dir.path().toUtf8());
        // The directory must exist before BoxStore::init is handed it.
        QDir().mkpath(dir.filePath(QStringLiteral("boxes")));
        BoxStore::init(dir.filePath(QStringLiteral("boxes")));
        // Only the delivered fonts come from the bundle; the imported fonts, the font
        // configuration and the cache all live under dir.
        paths =
            FontPaths{bundle + QStringLiteral("/data/assets/subtitle_fonts"), dir.filePath(QStringLiteral("imported")),
                      dir.filePath(QStringLiteral("fontconfig")), dir.filePath(QStringLiteral("fc-cache"))};

        scope = std::make_unique<Scope>();
        // English strings are needed because flowRun waits for the literal "Video created: "
        // message.
        scope->overrideWith<std::shared_ptr<const AppLocalizations>>(
            appLocalizationsProvider, [](Ref&) { return lookupAppLocalizations(AppLocale(QStringLiteral("en"))); });
        scope->overrideWith<std::shared_ptr<ExportSaveDialog>>(
            exportSaveDialogProvider, [this](Ref&) -> std::shared_ptr<ExportSaveDialog> { return saveDialog; });
        // Reads the save dialog through ref, so the export service gets the scripted dialog rather
        // than a real one.
        scope->overrideWith<std::shared_ptr<VideoExportService>>(
            videoExportServiceProvider, [this](Ref& ref) -> std::shared_ptr<VideoExportService> {
                return std::shared_ptr<VideoExportService>(
                    new FfmpegExportService(new BundledBinaryRunner(ffmpeg()), ref.read(exportSaveDialogProvider)));
            });
        // The direct run takes its FONTCONFIG_FILE from this same library, so both sides render
        // with one font configuration.
        scope->overrideWith<std::shared_ptr<FontLibrary>>(fontLibraryProvider, [this](Ref&) {
            return std::make_shared<FontLibrary>(std::make_shared<FontBoxStore>(), paths);
        });
        auto& editor = *scope->read(editorControllerProvider);
        // Lets events queued while the editor was being built run before the video is set.
        QCoreApplication::processEvents();
        editor.setVideoPath(clip);
        // The direct run reads the same script the flow writes.
        QFile script(dir.filePath(QStringLiteral("by_hand.ass")));
        script.open(QIODevice::WriteOnly);
        script.write(AssGenerator::generate(*editor.state().document).toUtf8());
        script.close();
        // The parent for exportHardBurn. It is shown so the dialogs have a visible window to open
        // over.
        screen = std::make_unique<QWidget>();
        screen->resize(800, 560);
        screen->show();
    }

    QString fontConfig() { return scope->read(fontLibraryProvider)->confFiles().full(HanFallback::ja); }
};

// Returns wall seconds for one FFmpeg process: nanoseconds / 1e9, so 2.5e9 ns becomes 2.5. The
// font configuration lookup falls inside the timed span. All three streams go to the null device,
// so no pipe can fill and stall the process. A nonzero exit code ends the whole program.
double directRun(Fixture& fx, const QString& out)
{
    // The same script the flow writes, prepared beforehand: by hand it already exists.
    const QString ass = fx.dir.filePath(QStringLiteral("by_hand.ass"));
    QElapsedTimer timer;
    timer.start();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FONTCONFIG_FILE"), fx.fontConfig());
    p.setProcessEnvironment(env);
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    // mp4 and the fast preset match the two buttons flowRun clicks.
    p.start(ffmpeg(),
            FfmpegExportService::buildFfmpegArgs(ass, ExportOptions{ExportContainer::mp4, ExportPreset::fast}, out,
                                                 fx.clip));
    p.waitForFinished(-1);
    if (p.exitCode() != 0) {
        qFatal("direct FFmpeg run failed");
    }
    return timer.nsecsElapsed() / 1e9;
}

double flowRun(Fixture& fx, const QString& out)
{
    // Must be set before the flow asks for a path, because the dialog reads it when it answers.
    fx.saveDialog->next = out;
    // The last run's "Video created" names the same file: the wait below must see this run's.
    auto& editor = *fx.scope->read(editorControllerProvider);
    editor.clearStatus();
    QElapsedTimer timer;
    timer.start();
    exportHardBurn(fx.screen.get(), *fx.scope);
    QWidget* options = visibleTopLevel(QStringLiteral("export-options-dialog"));
    if (!options) {
        qFatal("no options dialog");
    }
    options->findChild<QAbstractButton*>(QStringLiteral("export-format-mp4"))->click();
    options->findChild<QAbstractButton*>(QStringLiteral("export-preset-fast"))->click();
    options->findChild<QAbstractButton*>(QStringLiteral("export-render"))->click();
    // Success means this exact message; any other status keeps the loop waiting.
    const QString done = QStringLiteral("Video created: ") + out;
    bool started = false;
    while (editor.state().statusMessage != done) {
        // Each pass waits at most 5 ms for events. started latches once the export has been seen
        // running.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        started = started || hardBurnRunning(*fx.scope);
        // The message is checked again because it may have arrived during processEvents, after the
        // loop condition was tested. If the export stopped without it, the run failed.
        if (started && !hardBurnRunning(*fx.scope) && editor.state().statusMessage != done) {
            qFatal("export through the flow failed");
        }
    }
    return timer.nsecsElapsed() / 1e9;
}

// Takes its argument by value, so sorting leaves the caller's vector alone. {3,1,2} gives 2,
// {4,1,3,2} gives (2+3)/2 = 2.5, and an empty vector gives 0.
double medianOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0.0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void BM_HardBurnFlowAgainstDirect(benchmark::State& state)
{
    // Its widgets go before the application does.
    Fixture fx;
    double direct = 0;
    double flow = 0;
    std::vector<double> directs;
    std::vector<double> flows;
    int round = 0;
    for (auto _ : state) {
        const QString a = fx.dir.filePath(QStringLiteral("direct.mp4"));
        const QString b = fx.dir.filePath(QStringLiteral("flow.mp4"));
        double d = 0;
        double f = 0;
        // Even rounds run direct first and odd rounds run flow first, so across six iterations
        // each order runs three times.
        if (round++ % 2 == 0) {
            d = directRun(fx, a);
            f = flowRun(fx, b);
        } else {
            f = flowRun(fx, b);
            d = directRun(fx, a);
        }
        direct += d;
        flow += f;
        directs.push_back(d);
        flows.push_back(f);
        // With UseManualTime, the reported iteration time is the flow's time only.
        state.SetIterationTime(f);
        // Removing the outputs means every run writes a new file.
        QFile::remove(a);
        QFile::remove(b);
    }
    // round ends equal to the iteration count. ratio is a ratio of sums, which equals the ratio of
    // the means.
    state.counters["direct_s"] = direct / round;
    state.counters["flow_s"] = flow / round;
    state.counters["ratio"] = flow / direct;
    std::printf("export through the flow / by hand, median of %d alternating runs: %.3f (target <= 1.02)\n", round,
                medianOf(flows) / medianOf(directs));
}
BENCHMARK(BM_HardBurnFlowAgainstDirect)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);

} // namespace

int main(int argc, char** argv)
{
    // Must be set before QApplication is constructed, because that is when the platform plugin is
    // chosen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Remembered options and boxes go to the test locations, not the user's.
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
