/*
 * Each test gets a fresh folder under the test temp dir, with TMPDIR pointed at its own tmp
 * subfolder, an editor Session over a boxes folder, and a Scope whose export service and font
 * library are built on the bundle's FFmpeg and fonts. A shown 800x560 screen widget is the parent
 * the flow's dialogs and snack bar hang from. The free helpers run FFmpeg directly to make clips,
 * pull grey frames and hash files, and find top-level widgets by object name, polling when asked.
 * SetUp must run before anything that uses root, temp, service or the scope. TearDown closes stray
 * windows, drops the screen and session, and restores TMPDIR.
 */
#pragma once

// The export flow in a scope of its own: the editor controller with a box folder,
// the real export service over the bundle's FFmpeg, the toolkit's save dialog,
// a font library over the delivered fonts, and a private temporary folder.

#include "../../core/editor/editor_fixture.h"

#include "common/theme.h"
#include "features/export/export_prefs.h"
#include "features/export/export_save_dialog.h"
#include "features/export/hard_burn_flow.h"
#include "fonts/font_box_store.h"
#include "fonts/font_library.h"
#include "storage/preferences.h"
#include "video/ffmpeg_export_service.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCryptographicHash>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>
#include <QWidget>

namespace lirenna::test {

// The FFmpeg binary inside the bundle folder; both these helpers and the fixture's export service
// run this one.
inline QString ffmpegPath()
{
    return QDir(bundleDir()).filePath(QStringLiteral("lib/ffmpeg/ffmpeg"));
}

// Runs FFmpeg to completion; the exit code (-1 when it crashed) and its diagnostics.
inline int runFfmpeg(const QStringList& args, QString* log = nullptr)
{
    // Input and output go to the null device, so FFmpeg never waits on stdin and only stderr is
    // kept for the log.
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(ffmpegPath(), args);
    // Waits at most 300000 ms, five minutes, for the run to end.
    p.waitForFinished(300000);
    if (log) {
        *log = QString::fromUtf8(p.readAllStandardError());
    }
    // A crash gives -1, because the exit code of a crashed process carries no meaning.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// A testsrc clip with a sine track (H.264 + AAC), made once per name.
inline QString testClip(const QString& name, double seconds, const QString& size)
{
    // Clips are cached by name under the temp folder, so callers put length and size into the name
    // to avoid getting a clip of another shape.
    const QString path = QDir(tempDir()).filePath(QStringLiteral("clips/") + name);
    if (QFileInfo::exists(path)) {
        return path;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString dur = QString::number(seconds);
    QString log;
    // Two lavfi sources, a test pattern and a 440 Hz tone of the same length, encoded to H.264 and
    // AAC; -shortest ends the file at the shorter stream.
    const int rc = runFfmpeg(
        {"-hide_banner", "-loglevel", "error",   "-y",
         "-f",           "lavfi",     "-i",      QStringLiteral("testsrc=size=%1:rate=25:duration=%2").arg(size, dur),
         "-f",           "lavfi",     "-i",      QStringLiteral("sine=frequency=440:duration=%1").arg(dur),
         "-c:v",         "libx264",   "-preset", "ultrafast",
         "-pix_fmt",     "yuv420p",   "-c:a",    "aac",
         "-shortest",    path},
        &log);
    if (rc != 0) {
        // The failure is recorded but the path is still returned, so the caller goes on and fails
        // on its own checks.
        ADD_FAILURE() << "could not generate " << name.toStdString() << ": " << log.toStdString();
    }
    return path;
}

// The grey pixels of the frame at the given second.
inline QByteArray grayFrame(const QString& video, double second, int width, int height)
{
    QProcess p;
    // Seeks to the given second, takes one frame, scales it to width by height and writes raw
    // 8-bit grey to stdout, so a whole frame is width times height bytes: 14400 for 160x90.
    p.start(ffmpegPath(),
            {"-v", "error", "-ss", QString::number(second), "-i", video, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt",
             "gray", "-s", QStringLiteral("%1x%2").arg(width).arg(height), "-"});
    p.waitForFinished(60000);
    return p.readAllStandardOutput();
}

inline QByteArray fileHash(const QString& path)
{
    QFile f(path);
    // An empty array when the file can't be opened, which never equals the 32-byte SHA-256 of a
    // readable file.
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&f);
    return hash.result();
}

// The visible top-level widget with that name, if any.
template <typename T = QWidget>
T* visibleTopLevel(const QString& name)
{
    // Returns the first widget in the list that has the name, is visible and is of type T; a
    // hidden one or one of another type is skipped.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == name && w->isVisible()) {
            if (auto* typed = qobject_cast<T*>(w)) {
                return typed;
            }
        }
    }
    return nullptr;
}

// Polls visibleTopLevel until it finds the widget or the timeout passes (10 s by default), then
// returns it or nullptr.
template <typename T = QWidget>
T* waitForTopLevel(const QString& name, std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    T* found = nullptr;
    // The assignment inside the predicate keeps the widget found on the last successful check.
    waitUntil([&] { return (found = visibleTopLevel<T>(name)) != nullptr; }, timeout);
    return found;
}

class ExportFlowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The function-local static applies typeface and theme once per process, even when several
        // suites derive from this fixture.
        static const bool themed = [] {
            AppTheme::loadUiTypeface(QDir(bundleDir()).filePath(QStringLiteral("data/assets")));
            AppTheme::apply(*qApp);
            return true;
        }();
        Q_UNUSED(themed);
    }

    void SetUp() override
    {
        // A new UUID folder per test keeps one test's files away from another's.
        root = QDir(tempDir()).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces));
        // The flow's temporary files go to a folder only this test uses.
        temp = root + QStringLiteral("/tmp");
        QDir().mkpath(temp);
        // The previous TMPDIR is kept so TearDown can restore it.
        _oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", temp.toUtf8());
        QDir().mkpath(root + QStringLiteral("/boxes"));
        // Clears remembered export options so every test starts from the defaults.
        Preferences::remove(ExportPrefs::formatKey);
        Preferences::remove(ExportPrefs::presetKey);

        session = std::make_unique<Session>(root + QStringLiteral("/boxes"));
        Scope& scope = session->scope;
        installExportServices(scope);
        // The factory keeps a raw pointer to the service it builds in service, so tests can reach
        // its runner; the shared_ptr made here owns the service.
        scope.overrideWith<std::shared_ptr<VideoExportService>>(
            videoExportServiceProvider, [this](Ref& ref) -> std::shared_ptr<VideoExportService> {
                auto* s =
                    new FfmpegExportService(new BundledBinaryRunner(ffmpegPath()), ref.read(exportSaveDialogProvider));
                service = s;
                return std::shared_ptr<VideoExportService>(s);
            });
        // Delivered fonts come from the bundle; imported fonts and fontconfig files go under this
        // test's root.
        const FontPaths paths{QDir(bundleDir()).filePath(QStringLiteral("data/assets/subtitle_fonts")),
                              root + QStringLiteral("/imported"), root + QStringLiteral("/fontconfig"),
                              root + QStringLiteral("/fc-cache")};
        scope.overrideWith<std::shared_ptr<FontLibrary>>(fontLibraryProvider, [paths](Ref&) {
            return std::make_shared<FontLibrary>(std::make_shared<FontBoxStore>(), paths);
        });

        // A shown top-level widget stands in as the window the flow's dialogs and snack bar hang
        // from; its object name keeps it apart from the names visibleTopLevel looks for.
        screen = std::make_unique<QWidget>();
        screen->setObjectName(QStringLiteral("test-screen"));
        screen->resize(800, 560);
        screen->show();
        editor();
    }

    void TearDown() override
    {
        // Every visible window but the screen is closed first, so a dialog left open by a failed
        // assertion does not reach the next test.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w != screen.get() && w->isVisible()) {
                w->close();
            }
        }
        screen.reset();
        session.reset();
        qputenv("TMPDIR", _oldTmp);
    }

    EditorController& editor() { return session->editor(); }
    Scope& scope() { return session->scope; }
    // Empty string when the editor has no status message.
    QString status() { return editor().state().statusMessage.value_or(QString()); }
    QString file(const QString& name) const { return root + u'/' + name; }

    // The flow's temporary files still present.
    QStringList leftovers() const
    {
        // Only the flow's two temporary name patterns, hidden and system entries included; an
        // empty list means the flow cleaned up after itself.
        return QDir(temp).entryList({QStringLiteral("lirenna_burn_*"), QStringLiteral("lirenna_hardburn_*")},
                                    QDir::Files | QDir::System | QDir::Hidden);
    }

    // Presses "Export video" and answers the options dialog (Render with the given
    // options, or Cancel when none).
    void startExport(std::optional<ExportOptions> options)
    {
        exportHardBurn(screen.get(), scope());
        // exportHardBurn returns with the options dialog still up, so the dialog is found by
        // polling.
        auto* dialog = waitForTopLevel<QDialog>(QStringLiteral("export-options-dialog"));
        ASSERT_NE(dialog, nullptr);
        if (!options) {
            dialog->findChild<QAbstractButton*>(QStringLiteral("export-options-cancel"))->click();
            return;
        }
        // Format and preset buttons are found by object names built from the container and preset
        // names, then Render is pressed.
        dialog->findChild<QAbstractButton*>(QStringLiteral("export-format-") + containerName(options->container))
            ->click();
        dialog->findChild<QAbstractButton*>(QStringLiteral("export-preset-") + presetName(options->preset))->click();
        dialog->findChild<QAbstractButton*>(QStringLiteral("export-render"))->click();
    }

    // Answers the save dialog: the path, or Cancel when none.
    void answerSaveDialog(const std::optional<QString>& path)
    {
        auto* dialog = waitForTopLevel<QFileDialog>(QStringLiteral("export-save-dialog"));
        ASSERT_NE(dialog, nullptr);
        if (!path) {
            dialog->reject();
            return;
        }
        // A timer 50 ms ahead clicks Yes on any visible message box, so the replace question
        // raised during the accept below gets answered.
        if (QFileInfo::exists(*path)) {
            // The dialog asks whether to replace the file: yes.
            QTimer::singleShot(50, [] {
                for (QWidget* w : QApplication::topLevelWidgets()) {
                    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                        box->button(QMessageBox::Yes)->click();
                    }
                }
            });
        }
        dialog->selectFile(*path);
        // accept is invoked through the meta-object, as a press of Save would, instead of clicking
        // a button.
        QMetaObject::invokeMethod(dialog, "accept");
    }

    QString root;
    QString temp;
    std::unique_ptr<Session> session;
    std::unique_ptr<QWidget> screen;
    // Set by the override factory when the service is first read; null until then.
    FfmpegExportService* service = nullptr;

private:
    // The TMPDIR value from before SetUp, restored in TearDown.
    QByteArray _oldTmp;
};

} // namespace lirenna::test
