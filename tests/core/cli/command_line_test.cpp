/*
 * Tests the command-line layer: parseLaunchArguments sorts launch arguments into a mode, existing
 * files to open and warnings, and runConvert converts one subtitle file into another format.
 * runConvert writes a summary to one stream and notes or errors to another, and returns an exit
 * code. The fixture keeps a temporary folder for input files. It captures both streams into
 * strings, which convert() clears before each run. The SRT sample carries italics, a line break,
 * top alignment and a red font, so conversions have formatting to keep.
 */
#include "ass/subtitle_import.h"
#include "cli/command_line.h"
#include "qt_printers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lirenna;

namespace {

class CommandLineTest : public ::testing::Test {
protected:
    // Creates or overwrites name inside the temporary folder and returns its full path; the result
    // of open is not checked, so the path comes back either way.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
    // An absent or unreadable file reads as an empty array, so checks on a file that was never
    // written fail as comparisons instead of stopping the test.
    QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Clearing out and err first means every assertion sees only this run's messages; the return
    // value is runConvert's exit code.
    int convert(const QStringList& arguments)
    {
        out.clear();
        err.clear();
        QTextStream o(&out);
        QTextStream e(&err);
        return runConvert(arguments, o, e);
    }

    // Each test gets its own fresh folder, removed together with the fixture.
    QTemporaryDir dir;
    QString out;
    QString err;
};

// Every block ends in a blank line, and the byte-for-byte round trip below depends on that.
const QByteArray kSrt = "1\n00:00:01,000 --> 00:00:02,500\n<i>Hello</i>\nthere\n\n"
                        "2\n00:00:03,000 --> 00:00:04,000\n{\\an8}<font color=\"#ff0000\">Top</font>\n\n";

} // namespace

// Existing paths are kept in argument order whatever they contain, since the video holds plain
// text. An unknown option, a missing path and a folder each add one warning, in the order they
// appear.
TEST_F(CommandLineTest, ArgumentsOpenFilesAndWarnAboutTheRest)
{
    const QString srt = write(QStringLiteral("subs.srt"), kSrt);
    const QString video = write(QStringLiteral("clip.mp4"), "not really");
    const LaunchRequest request = parseLaunchArguments(
        {video, QStringLiteral("--bogus"), dir.filePath(QStringLiteral("missing.ass")), dir.path(), srt});
    EXPECT_EQ(request.mode, LaunchRequest::Mode::window);
    EXPECT_EQ(request.files, (QStringList{video, srt}));
    EXPECT_EQ(request.warnings,
              (QStringList{QStringLiteral("lirenna: unknown option --bogus (see --help)"),
                           QStringLiteral("lirenna: %1: no such file").arg(dir.filePath(QStringLiteral("missing.ass"))),
                           QStringLiteral("lirenna: %1: is a folder, not a file").arg(dir.path())}));

    EXPECT_EQ(parseLaunchArguments({QStringLiteral("--help")}).mode, LaunchRequest::Mode::help);
    // --version after a file still selects version mode rather than opening the file.
    EXPECT_EQ(parseLaunchArguments({srt, QStringLiteral("--version")}).mode, LaunchRequest::Mode::version);
    // After "--" a name that looks like an option is a file.
    const QString dashed = write(QStringLiteral("-odd.srt"), kSrt);
    // The current folder belongs to the whole process, so the relative "-odd.srt" resolves inside
    // dir and comes back as the same full path that write returned; the change outlasts this test.
    QDir::setCurrent(dir.path());
    EXPECT_EQ(parseLaunchArguments({QStringLiteral("--"), QStringLiteral("-odd.srt")}).files, QStringList{dashed});
    // With convert first, the remaining arguments are handed on untouched, so a.srt need not exist
    // at this stage.
    const LaunchRequest convert = parseLaunchArguments({QStringLiteral("convert"), QStringLiteral("a.srt")});
    EXPECT_EQ(convert.mode, LaunchRequest::Mode::convert);
    EXPECT_EQ(convert.arguments, QStringList{QStringLiteral("a.srt")});
}

TEST_F(CommandLineTest, ConvertRoundTripsAndSaysWhatIsLost)
{
    const QString srt = write(QStringLiteral("in.srt"), kSrt);
    const QString ass = dir.filePath(QStringLiteral("out.ass"));
    // Streaming err into the failure message shows why a conversion failed.
    ASSERT_EQ(convert({srt, ass}), 0) << err.toStdString();
    EXPECT_EQ(out, QStringLiteral("2 lines written to %1\n").arg(ass));
    EXPECT_TRUE(err.isEmpty());
    // SRT italics become {\i1}…{\i0}, and the line break inside the block becomes \N.
    EXPECT_TRUE(read(ass).contains("{\\i1}Hello{\\i0}\\Nthere"));

    // ASS → SRT gives the first file back; → WebVTT keeps the red as its own class.
    const QString back = dir.filePath(QStringLiteral("back.srt"));
    ASSERT_EQ(convert({ass, back}), 0) << err.toStdString();
    // Byte equality means the {\an8} and the red font colour held in the ASS file come back
    // exactly as first written.
    EXPECT_EQ(read(back), kSrt);
    const QString vtt = dir.filePath(QStringLiteral("out.vtt"));
    ASSERT_EQ(convert({ass, vtt}), 0) << err.toStdString();
    // Top alignment turns into the cue setting line:0, and the red font becomes a c.red span.
    EXPECT_TRUE(read(vtt).contains("00:00:03.000 --> 00:00:04.000 line:0\n<c.red>Top</c>\n"));

    // Both lines fade, so both count as losing transitions. Only the second has \pos, so one line
    // loses its position. The wording turns singular or plural to match each count.
    const QString faded =
        write(QStringLiteral("faded.ass"),
              "[Script Info]\nScriptType: v4.00+\n\n[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, "
              "MarginR, MarginV, Effect, Text\nDialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,{\\fad(200,0)}A\n"
              "Dialogue: 0,0:00:03.00,0:00:04.00,Default,,0,0,0,,{\\pos(1,2)\\fad(1,1)}B\n");
    ASSERT_EQ(convert({faded, dir.filePath(QStringLiteral("faded.srt"))}), 0);
    EXPECT_EQ(err,
              QStringLiteral("lirenna convert: 2 lines lose their transitions\n"
                             "lirenna convert: 1 line loses its position\n"));
}

// A stray NUL (a broken editor or transfer) does not make a text file binary: every
// block reads, the NUL dropped.
TEST_F(CommandLineTest, AStrayNulByteKeepsEveryBlock)
{
    // The explicit length keeps the bytes after the embedded \0; a QByteArray built from the
    // literal alone would stop at the NUL and drop the rest of the file.
    const QString srt = write(QStringLiteral("stray.srt"),
                              QByteArray("1\n00:00:01,000 --> 00:00:02,000\nHello\n\n2\n00:00:03,000 --> "
                                         "00:00:04,000\nWo\0rld\n\n3\n00:00:05,000 --> 00:00:06,000\nLast\n",
                                         116));
    const QString ass = dir.filePath(QStringLiteral("stray.ass"));
    ASSERT_EQ(convert({srt, ass}), 0) << err.toStdString();
    EXPECT_EQ(out, QStringLiteral("3 lines written to %1\n").arg(ass));
    // The middle block's text arrives as World at the end of its Dialogue line.
    EXPECT_TRUE(read(ass).contains(",World\n"));
}

TEST_F(CommandLineTest, ConvertFailuresExitWithOneLine)
{
    const QString srt = write(QStringLiteral("in.srt"), kSrt);
    const QString binary = write(QStringLiteral("bad.ass"), QByteArray("\0\1\2garbage", 10));
    // Exit code 2 covers wrong argument counts and unsupported extensions, and 1 covers files that
    // cannot be read, decoded or written. in.mp4 never exists yet still yields 2, so the format is
    // judged before the input is opened.
    const struct {
        QStringList arguments;
        int code;
    } cases[] = {
        {{}, 2},
        {{srt}, 2},
        {{srt, dir.filePath(QStringLiteral("out.txt"))}, 2},
        {{dir.filePath(QStringLiteral("in.mp4")), dir.filePath(QStringLiteral("out.srt"))}, 2},
        {{dir.filePath(QStringLiteral("missing.srt")), dir.filePath(QStringLiteral("out.ass"))}, 1},
        {{binary, dir.filePath(QStringLiteral("out.srt"))}, 1},
        {{srt, dir.filePath(QStringLiteral("no/such/folder/out.ass"))}, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(convert(c.arguments), c.code) << c.arguments.join(u' ').toStdString();
        // Every failure is exactly one line on err and nothing on out.
        EXPECT_EQ(err.count(u'\n'), 1) << err.toStdString();
        EXPECT_TRUE(out.isEmpty());
    }
    // Neither the missing input nor the binary one leaves an out.srt behind.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("out.srt"))));
}
