// "lirenna burn": the built program, without a window, against the window's export.
#include "export_flow_fixture.h"

#include "ass/ass_generator.h"
#include "ass/ass_parser.h"

#include <QRegularExpression>

#include <csignal>

namespace lirenna::test {
namespace {

// A 160×90 script with one Default style (Bangers 30, alignment 2, bottom centre) and one line,
// BURNT. The line lasts 30 s, longer than any clip here, so every sampled frame has the subtitle.
const char* const kScript =
    "[Script Info]\nScriptType: v4.00+\nPlayResX: 160\nPlayResY: 90\n\n"
    "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, "
    "Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, "
    "MarginR, MarginV, Encoding\n"
    "Style: Default,Bangers,30,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,2,0,2,4,4,4,1\n\n"
    "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
    "Dialogue: 0,0:00:00.00,0:00:30.00,Default,,0,0,0,,BURNT\n";

// exitCode stays −1 when the process timed out or did not exit normally.
struct BurnRun {
    int exitCode = -1;
    QString out;
    QString err;
};

class BurnCommand : public ExportFlowTest {
protected:
    static QString program() { return QDir(bundleDir()).filePath(QStringLiteral("lirenna")); }

    // The script above as a file, the same document loaded in the editor.
    QString writeScript(const QString& clip)
    {
        // The same script goes into the editor, so the window's export and the command use one
        // document. The file written is the generator's output of that document, not kScript
        // itself.
        editor().loadDocument(AssParser::parse(QString::fromUtf8(kScript)));
        editor().setVideoPath(clip);
        const QString path = file(QStringLiteral("subs.ass"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(AssGenerator::generate(*editor().state().document).toUtf8());
        return path;
    }

    static BurnRun run(const QStringList& arguments)
    {
        QProcess p;
        p.start(program(), QStringList{QStringLiteral("burn")} + arguments);
        BurnRun r;
        // After four minutes the process is killed and reaped, and the run reports "did not
        // finish" with exit code −1.
        if (!p.waitForFinished(240000)) {
            p.kill();
            p.waitForFinished();
            r.err = QStringLiteral("did not finish");
            return r;
        }
        // A crash counts as −1 rather than a possibly meaningless exit code.
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }
};

TEST_F(BurnCommand, WritesTheSameVideoAsTheWindow)
{
    const QString clip = testClip(QStringLiteral("burn_1.5.mp4"), 1.5, QStringLiteral("160x90"));
    const QString script = writeScript(clip);

    // The window's export runs first, saving to screen.mp4 through the answered save dialog, for
    // the comparison below.
    startExport(ExportOptions{ExportContainer::mp4, ExportPreset::fast});
    answerSaveDialog(file(QStringLiteral("screen.mp4")));
    ASSERT_TRUE(
        waitUntil([&] { return status().startsWith(QStringLiteral("Video created")); }, std::chrono::seconds(240)))
        << status().toStdString();

    // Without an extension the output gets the format's.
    const BurnRun r =
        run({QStringLiteral("--subtitles"), script, QStringLiteral("--video"), clip, QStringLiteral("--output"),
             file(QStringLiteral("cli")), QStringLiteral("--quality"), QStringLiteral("fast")});
    // "--output cli" has no extension, so the expected file is cli.mp4.
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("lirenna burn: 100%"))) << r.err.toStdString();
    const QString cli = file(QStringLiteral("cli.mp4"));
    EXPECT_EQ(r.out, QStringLiteral("written to ") + cli + u'\n');
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();

    // The subtitle is in the picture, and the picture is the window's.
    const QByteArray source = grayFrame(clip, 1.0, 160, 90);
    const QByteArray burnt = grayFrame(cli, 1.0, 160, 90);
    ASSERT_EQ(burnt.size(), 160 * 90);
    int changed = 0;
    // Rows 55 to 89 are the bottom band, where a bottom-centred subtitle lands. A pixel counts
    // when its gray value differs by more than 60 from the source.
    for (int i = 55 * 160; i < 90 * 160; ++i) {
        changed += std::abs(int(uchar(source[i])) - int(uchar(burnt[i]))) > 60;
    }
    EXPECT_GT(changed, 150);
    QString log;
    runFfmpeg(
        {"-hide_banner", "-i", file(QStringLiteral("screen.mp4")), "-i", cli, "-lavfi", "psnr", "-f", "null", "-"},
        &log);
    // FFmpeg's psnr filter prints "average:inf" for identical videos. Otherwise the match must be
    // at least 40 dB.
    const QRegularExpressionMatch psnr = QRegularExpression(QStringLiteral(R"(average:(inf|[\d.]+))")).match(log);
    ASSERT_TRUE(psnr.hasMatch()) << log.toStdString();
    if (psnr.captured(1) != u"inf") {
        EXPECT_GE(psnr.captured(1).toDouble(), 40.0) << log.toStdString();
    }
}

TEST_F(BurnCommand, AnInterruptStopsItAndLeavesNothing)
{
    // A 20 s clip at 640×360 with the quality preset, so encoding lasts long enough to interrupt.
    const QString clip = testClip(QStringLiteral("burn_20.mp4"), 20, QStringLiteral("640x360"));
    const QString script = writeScript(clip);
    const QString output = file(QStringLiteral("stopped.mkv"));
    QProcess p;
    p.start(program(),
            {QStringLiteral("burn"), QStringLiteral("--subtitles"), script, QStringLiteral("--video"), clip,
             QStringLiteral("--output"), output, QStringLiteral("--quality"), QStringLiteral("quality")});
    QString err;
    // Interrupted once FFmpeg reports progress, as Ctrl+C in a terminal would.
    ASSERT_TRUE(waitUntil(
        [&] {
        // Polls stderr every 50 ms until a percentage appears or the process has ended.
        p.waitForReadyRead(50);
        err += QString::fromUtf8(p.readAllStandardError());
        return err.contains(u'%') || p.state() == QProcess::NotRunning;
        },
        std::chrono::seconds(120)))
        << err.toStdString();
    // If it ended before the interrupt, the test would prove nothing about stopping.
    ASSERT_EQ(p.state(), QProcess::Running) << err.toStdString();
    ::kill(pid_t(p.processId()), SIGINT);
    ASSERT_TRUE(p.waitForFinished(60000));
    err += QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    // An interrupted burn exits normally with code 1, writes no output file and leaves no
    // leftovers.
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(err.contains(QStringLiteral("stopped; nothing written"))) << err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(output));
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
}

TEST_F(BurnCommand, WrongUsageAndBadFilesSayWhy)
{
    const QString clip = testClip(QStringLiteral("burn_1.5.mp4"), 1.5, QStringLiteral("160x90"));
    const QString script = writeScript(clip);
    const QString taken = file(QStringLiteral("taken.mp4"));
    // An empty existing file. Its size must still be 0 at the end, so it was not overwritten.
    QFile(taken).open(QIODevice::WriteOnly);
    const QString sub = QStringLiteral("--subtitles");
    const QString vid = QStringLiteral("--video");
    const QString out = QStringLiteral("--output");
    struct Case {
        QStringList arguments;
        int exitCode;
        QString message;
    };
    // Usage errors exit with 2 and file errors with 1. For the missing .srt, only the "gone.srt: "
    // prefix is checked.
    const Case cases[] = {
        {{}, 2, QStringLiteral("needs --subtitles, --video and --output")},
        {{sub, script, vid, clip, out, file(QStringLiteral("x.mp4")), QStringLiteral("--format"),
          QStringLiteral("avi")},
         2,
         QStringLiteral("--format is mp4, mkv or mov, not avi")},
        {{sub, script, vid, clip, out, file(QStringLiteral("x.mp4")), QStringLiteral("--fast")},
         2,
         QStringLiteral("unknown argument --fast")},
        {{sub, script, vid, file(QStringLiteral("gone.mp4")), out, file(QStringLiteral("x.mp4"))},
         1,
         QStringLiteral("gone.mp4: no such file")},
        {{sub, file(QStringLiteral("gone.srt")), vid, clip, out, file(QStringLiteral("x.mp4"))},
         1,
         QStringLiteral("gone.srt: ")},
        {{sub, script, vid, clip, out, taken}, 1, QStringLiteral("exists (pass --overwrite to replace it)")},
        {{sub, script, vid, clip, out, clip}, 1, QStringLiteral("is the video itself")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const BurnRun r = run(c.arguments);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
        // Each failure writes exactly one line to stderr and nothing to stdout.
        EXPECT_EQ(r.err.count(u'\n'), 1) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
    EXPECT_EQ(QFile(taken).size(), 0);
    // No case creates x.mp4, not even the cases whose arguments are all well formed.
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("x.mp4"))));
    EXPECT_TRUE(leftovers().isEmpty());
}

} // namespace
} // namespace lirenna::test
