// "Export video" from press to finished file, with the real FFmpeg of the bundle:
// options, destination, progress, cancel, failures, closing the window.
#include "export_flow_fixture.h"

#include "ass/ass_parser.h"
#include "common/snack_bar.h"
#include "features/export/export_progress_dialog.h"

#include <QMessageBox>
#include <QPlainTextEdit>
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

class HardBurnFlow : public ExportFlowTest {
protected:
    // A clip made with testsrc, and the script above with an entrance fade.
    QString prepareDocument(double seconds = 1.5, const QString& size = QStringLiteral("160x90"))
    {
        const QString clip = testClip(QStringLiteral("clip_%1_%2.mp4").arg(seconds).arg(size), seconds, size);
        auto document = AssParser::parse(QString::fromUtf8(kScript));
        editor().loadDocument(document);
        const QString id = editor().state().document->events.first()->id;
        editor().select(id);
        editor().setTransitionOfSelected(300, TransitionPreset::fade, std::nullopt, std::nullopt);
        editor().setVideoPath(clip);
        return clip;
    }

    void waitForEnd()
    {
        ASSERT_TRUE(waitUntil([&] { return !hardBurnRunning(scope()); }, std::chrono::seconds(240)));
        QCoreApplication::processEvents();
    }
};

TEST_F(HardBurnFlow, WithoutVideoShowsTheSnackBarAndNoDialog)
{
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
    EXPECT_FALSE(Preferences::getString(ExportPrefs::formatKey));
    EXPECT_EQ(visibleTopLevel(QStringLiteral("export-save-dialog")), nullptr);

    // Confirming stores them even though the save dialog is then cancelled.
    startExport(ExportOptions{ExportContainer::mov, ExportPreset::fast});
    answerSaveDialog(std::nullopt);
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
    startExport(ExportOptions{});
    // Another spelling of the same file.
    answerSaveDialog(QFileInfo(clip).absolutePath() + QStringLiteral("/./") + QFileInfo(clip).fileName());
    ASSERT_TRUE(waitUntil([&] { return !status().isEmpty(); }));
    EXPECT_EQ(status(), QStringLiteral("Can't overwrite the source video; pick another name or folder"));
    EXPECT_EQ(visibleTopLevel(QStringLiteral("export-progress-dialog")), nullptr);
    EXPECT_EQ(fileHash(clip), before);
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(HardBurnFlow, BurnsTheSubtitlesIntoANewVideo)
{
    const QString clip = prepareDocument();
    const QByteArray before = fileHash(clip);
    const QString destination = file(QStringLiteral("out/burnt"));
    QDir().mkpath(file(QStringLiteral("out")));

    startExport(ExportOptions{ExportContainer::mkv, ExportPreset::fast});
    answerSaveDialog(destination);
    auto* progress = waitForTopLevel<QDialog>(QStringLiteral("export-progress-dialog"));
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(progress->isModal());
    EXPECT_TRUE(hardBurnRunning(scope()));
    // The temporary script holds the document while FFmpeg runs.
    EXPECT_EQ(QDir(temp).entryList({QStringLiteral("lirenna_burn_*.ass")}).size(), 1);
    waitForEnd();

    const QString final = destination + QStringLiteral(".mkv");
    EXPECT_EQ(status(), QStringLiteral("Video created: ") + final);
    EXPECT_EQ(visibleTopLevel(QStringLiteral("export-progress-dialog")), nullptr);
    EXPECT_EQ(visibleTopLevel(QStringLiteral("export-failure-dialog")), nullptr);
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
    EXPECT_EQ(fileHash(clip), before);

    // A whole, decodable video of the clip's length with its audio.
    QString log;
    ASSERT_EQ(runFfmpeg({"-v", "error", "-i", final, "-f", "null", "-"}, &log), 0) << log.toStdString();
    runFfmpeg({"-hide_banner", "-i", final}, &log);
    EXPECT_TRUE(log.contains(QStringLiteral("Video: h264"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Audio: aac"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Duration: 00:00:01.5"))) << log.toStdString();

    // The line is burnt in at the bottom, where it is placed, and nowhere else.
    const QByteArray source = grayFrame(clip, 1.0, 160, 90);
    const QByteArray burnt = grayFrame(final, 1.0, 160, 90);
    ASSERT_EQ(source.size(), 160 * 90);
    ASSERT_EQ(burnt.size(), 160 * 90);
    auto changed = [&](int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = 0; x < 160; ++x) {
                n += std::abs(int(uchar(source[y * 160 + x])) - int(uchar(burnt[y * 160 + x]))) > 60;
            }
        }
        return n;
    };
    EXPECT_GT(changed(55, 90), 150);
    EXPECT_LT(changed(0, 40), 20);
}

TEST_F(HardBurnFlow, CancelEndsWithTheStatusAndNoFiles)
{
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

    ASSERT_TRUE(waitUntil([&] { return service->runner().isRunning(); }, std::chrono::seconds(60)));
    progress->findChild<QAbstractButton*>(QStringLiteral("export-progress-cancel"))->click();
    waitForEnd();
    EXPECT_EQ(status(), QStringLiteral("Export cancelled"));
    EXPECT_EQ(visibleTopLevel(QStringLiteral("export-failure-dialog")), nullptr);
    EXPECT_EQ(visibleTopLevel(QStringLiteral("export-progress-dialog")), nullptr);
    EXPECT_FALSE(QFileInfo::exists(destination));
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
}

TEST_F(HardBurnFlow, FailuresShowOneReportWithTheLogTail)
{
    struct Case {
        const char* what;
        bool killFfmpeg; // else the "video" is not a video
    };
    for (const Case c : {Case{"FFmpeg rejects the input", false}, Case{"FFmpeg is killed from outside", true}}) {
        SCOPED_TRACE(c.what);
        QString video;
        if (c.killFfmpeg) {
            video = prepareDocument(20, QStringLiteral("640x360"));
        } else {
            prepareDocument();
            video = file(QStringLiteral("not_a_video.mp4"));
            QFile f(video);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(4096, 'x'));
            f.close();
            editor().setVideoPath(video);
        }
        const QString destination = file(QStringLiteral("failed.mp4"));
        const QString statusBefore = status();
        startExport(ExportOptions{ExportContainer::mp4, ExportPreset::quality});
        answerSaveDialog(destination);
        ASSERT_NE(waitForTopLevel(QStringLiteral("export-progress-dialog")), nullptr);
        if (c.killFfmpeg) {
            ASSERT_TRUE(waitUntil([&] { return service->runner().runningProcessId() > 0; }, std::chrono::seconds(60)));
            // Let it write some of the output first.
            waitUntil(
                [&] {
                const auto outputs = QDir(temp).entryInfoList({QStringLiteral("lirenna_hardburn_*")});
                return !outputs.isEmpty() && outputs.first().size() > 0;
                },
                std::chrono::seconds(20));
            ::kill(pid_t(service->runner().runningProcessId()), SIGKILL);
        }
        auto* failure = waitForTopLevel<QDialog>(QStringLiteral("export-failure-dialog"), std::chrono::seconds(120));
        ASSERT_NE(failure, nullptr);
        EXPECT_EQ(failure->windowTitle(), QStringLiteral("Export failed"));
        const QString text = failure->findChild<QPlainTextEdit*>(QStringLiteral("export-failure-text"))->toPlainText();
        EXPECT_TRUE(text.startsWith(QStringLiteral("FFmpeg couldn't process the video\n\n"))) << text.toStdString();
        EXPECT_GT(text.size(), QStringLiteral("FFmpeg couldn't process the video\n\n").size());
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
        QTimer::singleShot(0, [button] {
            auto* box = waitForTopLevel<QMessageBox>(QStringLiteral("export-close-confirm"));
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->text(),
                      QStringLiteral("A video is still being exported. Closing the window stops the export "
                                     "and deletes the unfinished file."));
            box->findChild<QAbstractButton*>(button)->click();
        });
    };
    answer(QStringLiteral("export-close-keep"));
    EXPECT_FALSE(confirmCloseWhileExporting(screen.get(), scope()));
    EXPECT_TRUE(hardBurnRunning(scope()));
    EXPECT_TRUE(service->runner().isRunning());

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
    EXPECT_EQ(leftovers().size(), 2);
    session.reset();
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("ended.mp4"))));
}

} // namespace
} // namespace lirenna::test
