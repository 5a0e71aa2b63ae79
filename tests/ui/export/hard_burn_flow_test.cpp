// "Export video" from press to finished file, with the real FFmpeg of the bundle:
// options, destination, progress, cancel, failures, closing the window.
#include "export_flow_fixture.h"

#include "ass/ass_parser.h"
#include "common/snack_bar.h"
#include "features/export/export_progress_dialog.h"

#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <csignal>

namespace lirenna::test {
namespace {

// A 160x90 script: one bottom-centred line in a delivered display face, with CJK
// text that falls back to the Japanese face (the script's language is ja).
const char* const kScript =
    "[Script Info]\nScriptType: v4.00+\nPlayResX: 160\nPlayResY: 90\nLanguage: ja\n\n"
    "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, "
    "Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, "
    "MarginR, MarginV, Encoding\n"
    "Style: Default,Bangers,30,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,2,0,2,4,4,4,1\n\n"
    "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
    "Dialogue: 0,0:00:00.00,0:00:10.00,Default,,0,0,0,,HI 字幕\n";

// Adds a way to load the script with a clip and a wait for the flow to end.
class HardBurnFlow : public ExportFlowTest {
protected:
    // A clip made with testsrc, and the script above with an entrance fade.
    QString prepareDocument(double seconds = 1.5, const QString& size = QStringLiteral("160x90"))
    {
        // The clip name carries the length and size, so each shape is made once and reused.
        const QString clip = testClip(QStringLiteral("clip_%1_%2.mp4").arg(seconds).arg(size), seconds, size);
        auto document = AssParser::parse(QString::fromUtf8(kScript));
        editor().loadDocument(document);
        // The fade is set on the script's only event through the selection, then the clip is
        // attached.
        const QString id = editor().state().document->events.first()->id;
        editor().select(id);
        editor().setTransitionOfSelected(300, TransitionPreset::fade, std::nullopt, std::nullopt);
        editor().setVideoPath(clip);
        return clip;
    }

    void waitForEnd()
    {
        // Up to 240 s, enough for the 20-second 640x360 clips; the processEvents afterwards lets
        // queued updates reach the widgets before the checks.
        ASSERT_TRUE(waitUntil([&] { return !hardBurnRunning(scope()); }, std::chrono::seconds(240)));
        QCoreApplication::processEvents();
    }
};

TEST_F(HardBurnFlow, WithoutVideoShowsTheSnackBarAndNoDialog)
{
    // No video is set, so the flow stops before any options dialog.
    exportHardBurn(screen.get(), scope());
    QCoreApplication::processEvents();
    auto* bar = SnackBar::current(screen.get());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->text(), QStringLiteral("Choose a video first"));
    EXPECT_EQ(visibleTopLevel(QStringLiteral("export-options-dialog")), nullptr);
}

TEST_F(HardBurnFlow, OptionsAreRememberedOnlyWhenConfirmed)
{
    prepareDocument();
    // Cancelling the options changes nothing, not even what is remembered.
    startExport(std::nullopt);
    ASSERT_TRUE(waitUntil([] { return !visibleTopLevel(QStringLiteral("export-options-dialog")); }));
    // getString gives an empty optional for an unset key, so nothing was stored.
    EXPECT_FALSE(Preferences::getString(ExportPrefs::formatKey));
    EXPECT_EQ(visibleTopLevel(QStringLiteral("export-save-dialog")), nullptr);

    // Confirming stores them even though the save dialog is then cancelled.
    startExport(ExportOptions{ExportContainer::mov, ExportPreset::fast});
    answerSaveDialog(std::nullopt);
    // Cancelling the save dialog is reported through the status line only.
    ASSERT_TRUE(waitUntil([&] { return status() == QStringLiteral("Video not saved (cancelled)"); }));
    EXPECT_EQ(ExportPrefs::load(), (ExportOptions{ExportContainer::mov, ExportPreset::fast}));
    EXPECT_TRUE(leftovers().isEmpty());

    // The next run starts from them.
    exportHardBurn(screen.get(), scope());
    auto* dialog = waitForTopLevel<QDialog>(QStringLiteral("export-options-dialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->findChild<QAbstractButton*>(QStringLiteral("export-format-mov"))->isChecked());
    EXPECT_TRUE(dialog->findChild<QAbstractButton*>(QStringLiteral("export-preset-fast"))->isChecked());
    dialog->reject();
}

TEST_F(HardBurnFlow, TheSourceItselfIsRefusedBeforeAnyWork)
{
    const QString clip = prepareDocument();
    const QByteArray before = fileHash(clip);
    // ExportOptions{} gives the default container and preset.
    startExport(ExportOptions{});
    // Another spelling of the same file.
    answerSaveDialog(QFileInfo(clip).absolutePath() + QStringLiteral("/./") + QFileInfo(clip).fileName());
    ASSERT_TRUE(waitUntil([&] { return !status().isEmpty(); }));
    EXPECT_EQ(status(), QStringLiteral("Can't overwrite the source video; pick another name or folder"));
    // No progress dialog means the render never started, and the unchanged hash shows the clip was
    // not touched.
    EXPECT_EQ(visibleTopLevel(QStringLiteral("export-progress-dialog")), nullptr);
    EXPECT_EQ(fileHash(clip), before);
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(HardBurnFlow, BurnsTheSubtitlesIntoANewVideo)
{
    const QString clip = prepareDocument();
    const QByteArray before = fileHash(clip);
    // Typed without an extension, with characters a command line or the dialog's
    // own reading would take apart.
    const QString destination = file(QStringLiteral(R"(out/my "best" cut: $(x) -y)"));
    QDir().mkpath(file(QStringLiteral("out")));

    startExport(ExportOptions{ExportContainer::mkv, ExportPreset::fast});
    answerSaveDialog(destination);
    auto* progress = waitForTopLevel<QDialog>(QStringLiteral("export-progress-dialog"));
    ASSERT_NE(progress, nullptr);
    // Nothing blocks the window: a request to close it reaches its question.
    EXPECT_FALSE(progress->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(hardBurnRunning(scope()));
    // The temporary script holds the document while FFmpeg runs.
    EXPECT_EQ(QDir(temp).entryList({QStringLiteral("lirenna_burn_*.ass")}).size(), 1);
    waitForEnd();

    // mkv was chosen, so the final name is the destination plus .mkv.
    const QString final = destination + QStringLiteral(".mkv");
    EXPECT_EQ(status(), QStringLiteral("Video created: ") + final);
    EXPECT_EQ(visibleTopLevel(QStringLiteral("export-progress-dialog")), nullptr);
    EXPECT_EQ(visibleTopLevel(QStringLiteral("export-failure-dialog")), nullptr);
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
    // The out folder holds only the final file: nothing partial or temporary lands beside it.
    EXPECT_EQ(QDir(file(QStringLiteral("out"))).entryList(QDir::Files), QStringList{QFileInfo(final).fileName()});
    EXPECT_EQ(fileHash(clip), before);

    // A whole, decodable video of the clip's length with its audio.
    QString log;
    // Decoding the whole file to the null muxer at -v error prints nothing and exits 0 only when
    // every frame decodes.
    ASSERT_EQ(runFfmpeg({"-v", "error", "-i", final, "-f", "null", "-"}, &log), 0) << log.toStdString();
    // With an input and no output, FFmpeg prints the stream details to stderr and exits with an
    // error; only the log is used.
    runFfmpeg({"-hide_banner", "-i", final}, &log);
    EXPECT_TRUE(log.contains(QStringLiteral("Video: h264"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Audio: aac"))) << log.toStdString();
    // The 00:00:01.5 prefix accepts any hundredths after 1.5 seconds.
    EXPECT_TRUE(log.contains(QStringLiteral("Duration: 00:00:01.5"))) << log.toStdString();

    // The line is burnt in at the bottom, where it is placed, and nowhere else.
    const QByteArray source = grayFrame(clip, 1.0, 160, 90);
    const QByteArray burnt = grayFrame(final, 1.0, 160, 90);
    ASSERT_EQ(source.size(), 160 * 90);
    ASSERT_EQ(burnt.size(), 160 * 90);
    // Counts pixels in rows y0 to y1-1 whose grey level differs by more than 60 of 255 between the
    // two frames.
    auto changed = [&](int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = 0; x < 160; ++x) {
                n += std::abs(int(uchar(source[y * 160 + x])) - int(uchar(burnt[y * 160 + x]))) > 60;
            }
        }
        return n;
    };
    // Rows 55 to 89, the bottom 35 of 90 where the bottom-centred line sits, must change in more
    // than 150 pixels; rows 0 to 39 in fewer than 20, leaving room for small differences from
    // encoding.
    EXPECT_GT(changed(55, 90), 150);
    EXPECT_LT(changed(0, 40), 20);
}

TEST_F(HardBurnFlow, CancelEndsWithTheStatusAndNoFiles)
{
    // A 20-second 640x360 clip keeps the render going long enough to cancel it midway.
    prepareDocument(20, QStringLiteral("640x360"));
    const QString destination = file(QStringLiteral("cancelled.mp4"));
    startExport(ExportOptions{ExportContainer::mp4, ExportPreset::quality});
    answerSaveDialog(destination);
    auto* progress = waitForTopLevel<QDialog>(QStringLiteral("export-progress-dialog"));
    ASSERT_NE(progress, nullptr);
    // Escape and closing the window leave it up.
    QTest::keyClick(progress, Qt::Key_Escape);
    progress->close();
    EXPECT_TRUE(progress->isVisible());

    // Cancel only once FFmpeg is running, so the test covers stopping a live process.
    ASSERT_TRUE(waitUntil([&] { return service->runner().isRunning(); }, std::chrono::seconds(60)));
    progress->findChild<QAbstractButton*>(QStringLiteral("export-progress-cancel"))->click();
    waitForEnd();
    EXPECT_EQ(status(), QStringLiteral("Export cancelled"));
    EXPECT_EQ(visibleTopLevel(QStringLiteral("export-failure-dialog")), nullptr);
    EXPECT_EQ(visibleTopLevel(QStringLiteral("export-progress-dialog")), nullptr);
    // The destination was never created.
    EXPECT_FALSE(QFileInfo::exists(destination));
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
}

TEST_F(HardBurnFlow, FailuresShowOneReportWithTheLogTail)
{
    struct Case {
        const char* what;
        bool killFfmpeg; // else the "video" is not a video
        QString heading; // the reason leads, FFmpeg's lines follow a blank line
    };
    // When FFmpeg gives a reason, it follows the heading after a colon; the killed run has no
    // reason, so the heading stands alone.
    const Case cases[] = {
        {"FFmpeg rejects the input", false,
         QStringLiteral("FFmpeg couldn't process the video: Invalid data found when processing input\n\n")},
        {"FFmpeg is killed from outside", true, QStringLiteral("FFmpeg couldn't process the video\n\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString video;
        if (c.killFfmpeg) {
            // The long clip keeps FFmpeg busy long enough to be killed.
            video = prepareDocument(20, QStringLiteral("640x360"));
        } else {
            prepareDocument();
            // 4096 bytes of 'x' under an .mp4 name, which FFmpeg can't read as a video.
            video = file(QStringLiteral("not_a_video.mp4"));
            QFile f(video);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(4096, 'x'));
            f.close();
            editor().setVideoPath(video);
        }
        const QString destination = file(QStringLiteral("failed.mp4"));
        // Kept to show the failure leaves the status line as it was.
        const QString statusBefore = status();
        startExport(ExportOptions{ExportContainer::mp4, ExportPreset::quality});
        answerSaveDialog(destination);
        ASSERT_NE(waitForTopLevel(QStringLiteral("export-progress-dialog")), nullptr);
        if (c.killFfmpeg) {
            // Waits for a process id, not just a start, because the kill below needs one.
            ASSERT_TRUE(waitUntil([&] { return service->runner().runningProcessId() > 0; }, std::chrono::seconds(60)));
            // Let it write some of the output first.
            waitUntil(
                [&] {
                // The temporary output matches lirenna_hardburn_* in temp; a size above 0 means
                // FFmpeg has written to it.
                const auto outputs = QDir(temp).entryInfoList({QStringLiteral("lirenna_hardburn_*")});
                return !outputs.isEmpty() && outputs.first().size() > 0;
                },
                std::chrono::seconds(20));
            ::kill(pid_t(service->runner().runningProcessId()), SIGKILL);
        }
        // Up to 120 s for the flow to notice the end and show its report.
        auto* failure = waitForTopLevel<QDialog>(QStringLiteral("export-failure-dialog"), std::chrono::seconds(120));
        ASSERT_NE(failure, nullptr);
        EXPECT_EQ(failure->windowTitle(), QStringLiteral("Export failed"));
        const QString text = failure->findChild<QPlainTextEdit*>(QStringLiteral("export-failure-text"))->toPlainText();
        EXPECT_TRUE(text.startsWith(c.heading)) << text.toStdString();
        EXPECT_GT(text.size(), c.heading.size());
        // The heading's two newlines plus at most 11 inside the log tail, which bounds how much of
        // the log is shown.
        EXPECT_LE(text.count(u'\n'), 2 + 11);
        // One report only: the status line is left alone, the progress is gone.
        EXPECT_EQ(status(), statusBefore);
        EXPECT_EQ(visibleTopLevel(QStringLiteral("export-progress-dialog")), nullptr);
        EXPECT_FALSE(hardBurnRunning(scope()));
        EXPECT_FALSE(QFileInfo::exists(destination));
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
        failure->findChild<QAbstractButton*>(QStringLiteral("export-failure-close"))->click();
        ASSERT_TRUE(waitUntil([] { return !visibleTopLevel(QStringLiteral("export-failure-dialog")); }));
    }
    // Still usable: the next press opens the options again.
    exportHardBurn(screen.get(), scope());
    auto* dialog = waitForTopLevel<QDialog>(QStringLiteral("export-options-dialog"));
    ASSERT_NE(dialog, nullptr);
    dialog->reject();
}

TEST_F(HardBurnFlow, ClosingTheWindowAsksAndStopsTheExport)
{
    prepareDocument(20, QStringLiteral("640x360"));
    EXPECT_TRUE(confirmCloseWhileExporting(screen.get(), scope())) << "nothing runs: no question";
    const QString destination = file(QStringLiteral("closing.mp4"));
    startExport(ExportOptions{ExportContainer::mp4, ExportPreset::quality});
    answerSaveDialog(destination);
    ASSERT_TRUE(waitUntil([&] { return service->runner().isRunning(); }, std::chrono::seconds(60)));

    // The question is answered from the event loop that it runs.
    auto answer = [](const QString& button) {
        // A zero-delay timer fires inside the message box's own event loop, once
        // confirmCloseWhileExporting has opened it, and there clicks the named button.
        QTimer::singleShot(0, [button] {
            auto* box = waitForTopLevel<QMessageBox>(QStringLiteral("export-close-confirm"));
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->text(),
                      QStringLiteral("A video is still being exported. Closing the window stops the export "
                                     "and deletes the unfinished file."));
            box->findChild<QAbstractButton*>(button)->click();
        });
    };
    // Keep: the call returns false and FFmpeg goes on running.
    answer(QStringLiteral("export-close-keep"));
    EXPECT_FALSE(confirmCloseWhileExporting(screen.get(), scope()));
    EXPECT_TRUE(hardBurnRunning(scope()));
    EXPECT_TRUE(service->runner().isRunning());

    // Stop: the call returns true, and the status reads the same as for a cancel.
    answer(QStringLiteral("export-close-stop"));
    EXPECT_TRUE(confirmCloseWhileExporting(screen.get(), scope()));
    // Stopped and cleaned up before the answer came back.
    EXPECT_FALSE(hardBurnRunning(scope()));
    EXPECT_FALSE(service->runner().isRunning());
    EXPECT_FALSE(QFileInfo::exists(destination));
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
    EXPECT_EQ(status(), QStringLiteral("Export cancelled"));
}

TEST_F(HardBurnFlow, EndingTheProgramMidExportRemovesTheFiles)
{
    prepareDocument(20, QStringLiteral("640x360"));
    startExport(ExportOptions{ExportContainer::mp4, ExportPreset::quality});
    answerSaveDialog(file(QStringLiteral("ended.mp4")));
    ASSERT_TRUE(waitUntil([&] { return service->runner().isRunning(); }, std::chrono::seconds(60)));
    // Two flow files exist mid-run, the temporary script and the temporary output.
    EXPECT_EQ(leftovers().size(), 2);
    // Destroying the session alone, with no close question and no cancel, must stop the run and
    // remove both files and the destination.
    session.reset();
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("ended.mp4"))));
}

TEST(HardBurnFiles, TheDestinationIsCheckedBeforeTheRender)
{
    const QString folder = QDir(tempDir()).filePath(QStringLiteral("destination-check"));
    QDir().mkpath(folder);
    QFile plain(QDir(folder).filePath(QStringLiteral("plain")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // Each case holds a description, a destination, an expected size in bytes and the expected
    // error text or none. 1 << 20 is 1 MiB; 1 << 60 is about an exabyte, more than any free space.
    const std::vector<std::tuple<const char*, QString, qint64, std::optional<QString>>> cases{
        {"a folder that takes the file", QDir(folder).filePath(QStringLiteral("out.mp4")), 1 << 20, std::nullopt},
        {"a missing folder", QDir(folder).filePath(QStringLiteral("gone/out.mp4")), 1 << 20,
         QStringLiteral("No such file or directory")},
        {"a file where the folder should be", QDir(folder).filePath(QStringLiteral("plain/out.mp4")), 1 << 20,
         QStringLiteral("Not a directory")},
        {"more than any disk holds", QDir(folder).filePath(QStringLiteral("out.mp4")), qint64(1) << 60,
         QStringLiteral("No space left on device")},
    };
    for (const auto& [what, destination, estimate, problem] : cases) {
        // The texts match the system's wording for a missing folder, a file in the folder's place
        // and a full disk.
        EXPECT_EQ(exportDestinationProblem(destination, estimate), problem) << what;
    }
    // The probe leaves nothing behind.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"plain"});
}

TEST(HardBurnFiles, AStartRemovesOnlyTheFilesOfRunsThatAreGone)
{
    // A process that has ended: its id names a dead run.
    QProcess ended;
    // A finished sleep leaves a process id with no live process; kill with signal 0 only checks
    // that the process exists, and here it must fail.
    ended.start(QStringLiteral("/bin/sleep"), {QStringLiteral("0")});
    ASSERT_TRUE(ended.waitForStarted());
    const qint64 dead = ended.processId();
    ASSERT_TRUE(ended.waitForFinished());
    ASSERT_GT(dead, 0);
    ASSERT_NE(::kill(pid_t(dead), 0), 0);
    const QString self = QString::number(QCoreApplication::applicationPid());
    const QString folder = QDir(tempDir()).filePath(QStringLiteral("dead-runs"));
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    // Only names with the flow's burn or hardburn prefix and an id of a process that is gone are
    // removed. Id 1 always names a live process, a name with no process id is kept, and another
    // prefix is kept even with the dead id.
    const std::vector<std::pair<QString, bool>> files{
        // name, removed
        {QStringLiteral("lirenna_burn_%1_1765790000000.ass").arg(dead), true},
        {QStringLiteral("lirenna_hardburn_%1_1765790000000_2.mp4").arg(dead), true},
        {QStringLiteral("lirenna_burn_%1_1765790000000.ass").arg(self), false}, // this program's own run
        {QStringLiteral("lirenna_hardburn_1_1765790000000.mkv"), false}, // a process that lives
        {QStringLiteral("lirenna_burn_1765790000000.ass"), false}, // no process named
        {QStringLiteral("lirenna_notes_%1_1.txt").arg(dead), false},
    };
    for (const auto& [name, removed] : files) {
        QFile f(QDir(folder).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Returns how many files were removed: the two of the dead run.
    EXPECT_EQ(removeDeadExportFiles(folder), 2);
    for (const auto& [name, removed] : files) {
        EXPECT_EQ(QFileInfo::exists(QDir(folder).filePath(name)), !removed) << name.toStdString();
    }
}

} // namespace
} // namespace lirenna::test
