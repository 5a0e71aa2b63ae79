/*
 * Checks BundledBinaryRunner, which starts an executable with an argument list, turns its standard
 * error into progress reports and a log, and ends each run with one completion callback carrying
 * an Outcome<FfmpegRunResult>. The static helpers are checked directly. The other tests drive the
 * runner with small shell scripts from test::writeScript, or with the real FFmpeg from
 * test::ffmpegPath, and poll for results through waitUntil. Separate tests cover cancelling, the
 * kill after a grace time, the child ending when the test program itself is killed, and the rule
 * of one run at a time.
 */
#include "video/bundled_binary_runner.h"

#include "test_support.h"
#include "video/export_exception.h"
#include "video_test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

using namespace lirenna;
using namespace std::chrono_literals;
using lirenna::test::waitUntil;

namespace {

// The two values passed to one progress callback; the defaulted comparison lets a whole vector of
// them be checked in one EXPECT_EQ.
struct Report {
    Duration time;
    double speed;
    bool operator==(const Report&) const = default;
};

// Runs the runner to completion and collects what it reported.
struct RunCapture {
    // Stays empty until the completion callback fires, which is what wait polls for.
    std::optional<Outcome<FfmpegRunResult>> outcome;
    std::vector<Report> reports;

    void start(BundledBinaryRunner& runner, const QStringList& args)
    {
        // Both lambdas capture this, so the capture must outlive the run; reports are appended in
        // arrival order and the outcome is moved in.
        runner.run(
            args,
            [this](Duration t, double s) {
            reports.push_back({t, s});
            },
            [this](Outcome<FfmpegRunResult> o) { outcome.emplace(std::move(o)); });
    }
    bool wait()
    {
        // A false result means no completion arrived within 60 s, so callers ASSERT on it before
        // touching outcome.
        return waitUntil([this] { return outcome.has_value(); }, 60s);
    }
};

bool processGone(qint64 pid)
{
    // kill with signal 0 only tests whether the process can still be signalled, and a failure
    // counts as gone. A pid of zero or below would address a process group rather than one
    // process, so it is never reported as gone.
    return pid > 0 && ::kill(pid_t(pid), 0) != 0;
}

} // namespace

TEST(BundledBinaryRunner, ParsesClockFieldsToHundredths)
{
    struct Case {
        const QRegularExpression& re;
        QString text;
        std::optional<Duration> expected;
    };
    // Clocks are kept to hundredths and returned in microseconds. 00:01:02.5 is 62.5 s, which
    // gives 62'500'000. In 01:00:00.123 the third decimal is dropped, giving 3600.12 s, which is
    // 3'600'120'000. N/A and a negative clock give no value.
    const std::vector<Case> cases{
        {BundledBinaryRunner::_timeRe(), "frame=5 time=00:00:04.00 bitrate=1 speed=1.5x", Duration(4'000'000)},
        {BundledBinaryRunner::_timeRe(), "size=1kB time=00:01:02.5 bitrate", Duration(62'500'000)},
        {BundledBinaryRunner::_timeRe(), "time=00:00:01.5", Duration(1'500'000)},
        {BundledBinaryRunner::_timeRe(), "time=01:00:00.123", Duration(3'600'120'000)},
        {BundledBinaryRunner::_timeRe(), "frame=0 time=N/A bitrate=N/A speed=N/A", std::nullopt},
        {BundledBinaryRunner::_timeRe(), "time=-577014:32:22.77", std::nullopt},
        {BundledBinaryRunner::_durRe(), "  Duration: 00:00:02.02, start: 0.000000", Duration(2'020'000)},
        {BundledBinaryRunner::_durRe(), "  Duration: N/A, bitrate: N/A", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BundledBinaryRunner::parseClock(c.re, c.text), c.expected) << c.text.toStdString();
    }
}

TEST(BundledBinaryRunner, EnvironmentHoldsOnlyTheFontConfiguration)
{
    // With no font configuration the environment is empty rather than holding an empty
    // FONTCONFIG_FILE.
    EXPECT_TRUE(BundledBinaryRunner::environmentFor(std::nullopt).isEmpty());
    const auto env = BundledBinaryRunner::environmentFor(QStringLiteral("/x/fonts.conf"));
    ASSERT_EQ(env.size(), 1);
    EXPECT_EQ(env.value(QStringLiteral("FONTCONFIG_FILE")), QStringLiteral("/x/fonts.conf"));
}

TEST(BundledBinaryRunner, DefaultPathLiesBesideTheProgram)
{
    EXPECT_EQ(BundledBinaryRunner::defaultBinaryPath(),
              QCoreApplication::applicationDirPath() + QStringLiteral("/lib/ffmpeg/ffmpeg"));
}

TEST(BundledBinaryRunner, SplitsLinesReportsTimesAndPassesArgumentsAsTheyAre)
{
    // The "\r" ending the progress line and the "\n" after it arrive in separate reads.
    const QString script = test::writeScript(QStringLiteral("lines.sh"), R"(
for a in "$@"; do printf 'arg=[%s]\n' "$a" >&2; done
printf 'first\r\n' >&2
printf 'frame=1 time=N/A speed=N/A\r' >&2
printf 'frame=2 time=00:00:04.00 bitrate=1 speed=1.5x\r' >&2
sleep 0.2
printf '\nsize=1 time=00:00:01.5 \n\nfc=%s\n' "$FONTCONFIG_FILE" >&2
printf 'out\n'
printf 'last' >&2
exit 3
)");
    // The script stands in for FFmpeg. It echoes each argument in brackets, mixes \r\n, bare \r
    // and \n endings on standard error, writes one line to standard output, leaves its last line
    // unterminated and exits with 3.
    BundledBinaryRunner runner(script);
    runner.setFontConfig(QStringLiteral("/x/fonts.conf"));
    RunCapture capture;
    // The arg= lines show that each of these arrives as one argument, spaces, quotes, $ and
    // backticks untouched.
    capture.start(runner, {QStringLiteral("a b"), QStringLiteral("'q'; $HOME `x`")});
    ASSERT_TRUE(capture.wait());
    const FfmpegRunResult& result = capture.outcome->value();
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.cancelled);
    // Here \r\n gives one break and a bare \r ends a line. A \r followed a moment later by \n
    // still counts as one break. The blank line between two \n is kept, the unterminated last line
    // gets a \n, and the stdout line is absent.
    EXPECT_EQ(result.log,
              QStringLiteral("arg=[a b]\narg=['q'; $HOME `x`]\nfirst\nframe=1 time=N/A speed=N/A\n"
                             "frame=2 time=00:00:04.00 bitrate=1 speed=1.5x\nsize=1 time=00:00:01.5 \n"
                             "\nfc=/x/fonts.conf\nlast\n"));
    // Lines with time=N/A give no report. The 00:00:04.00 line with speed=1.5x gives {4 s, 1.5}.
    // The later 1.5 s line has no speed, so its speed is reported as 0.
    EXPECT_EQ(capture.reports, (std::vector<Report>{{4s, 1.5}, {1500ms, 0}}));
    EXPECT_FALSE(runner.isRunning());
}

TEST(BundledBinaryRunner, OutputThatIsNotUtf8IsKept)
{
    // FFmpeg prints a video's metadata byte for byte; a Latin-1 title must not break
    // the run of a perfectly good video.
    const QString clip = test::testClip(QStringLiteral("clip.mp4"));
    const QString latin = QDir(test::tempDir()).filePath(QStringLiteral("clips/latin1.mkv"));
    ASSERT_EQ(test::runFfmpeg(
                  {"-y", "-i", clip, "-c", "copy", "-metadata", QString::fromLatin1("title=Caf\xe9 cr\xe8me"), latin}),
              0);
    // QProcess hands the title to FFmpeg as UTF-8; rewrite those bytes as Latin-1.
    QFile file(latin);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    ASSERT_TRUE(bytes.contains("Caf\xc3\xa9 cr\xc3\xa8me"));
    // Each two-byte letter becomes one byte plus a space, so nothing else in the container moves.
    bytes.replace("Caf\xc3\xa9 cr\xc3\xa8me", "Caf\xe9  cr\xe8me "); // same length
    file.seek(0);
    file.write(bytes);
    file.close();

    BundledBinaryRunner runner(test::ffmpegPath());
    RunCapture capture;
    // Exit status 3 still arrives as a value, so value() returns even though FFmpeg writes no
    // output here.
    capture.start(runner, {QStringLiteral("-hide_banner"), QStringLiteral("-i"), latin});
    ASSERT_TRUE(capture.wait());
    const FfmpegRunResult& result = capture.outcome->value();
    // Each stray byte becomes U+FFFD while the rest of the line survives.
    EXPECT_TRUE(result.log.contains(QStringLiteral("Caf\uFFFD  cr\uFFFDme"))) << result.log.toStdString();
    EXPECT_TRUE(result.log.contains(QStringLiteral("Duration: 00:00:0")));
}

TEST(BundledBinaryRunner, CancelStopsTheRunWithSigterm)
{
    BundledBinaryRunner idle(test::ffmpegPath());
    // Calling cancel with no run in progress must change nothing.
    idle.cancel(); // nothing runs: nothing happens
    EXPECT_FALSE(idle.isRunning());

    // On SIGTERM the script logs a line and exits with 255; otherwise it reports progress every
    // 0.1 s forever.
    const QString script = test::writeScript(QStringLiteral("endless.sh"), R"(
trap 'echo terminated >&2; exit 255' TERM
while :; do printf 'frame=1 time=00:00:00.10 speed=1x\r' >&2; sleep 0.1; done
)");
    BundledBinaryRunner runner(script);
    RunCapture capture;
    runner.run(
        {}, [&](Duration, double) { runner.cancel(); },
        [&](Outcome<FfmpegRunResult> o) { capture.outcome.emplace(std::move(o)); });
    const qint64 pid = runner.runningProcessId();
    ASSERT_TRUE(capture.wait());
    const FfmpegRunResult& result = capture.outcome->value();
    EXPECT_TRUE(result.cancelled);
    EXPECT_FALSE(result.ok);
    // What the TERM handler writes still reaches the log, so output is read until the process has
    // ended.
    EXPECT_TRUE(result.log.contains(QStringLiteral("terminated\n")));
    EXPECT_TRUE(processGone(pid));

    // The next run starts uncancelled.
    BundledBinaryRunner again(test::writeScript(QStringLiteral("quick.sh"), "exit 0\n"));
    RunCapture second;
    second.start(again, {});
    ASSERT_TRUE(second.wait());
    EXPECT_TRUE(second.outcome->value().ok);
    EXPECT_FALSE(second.outcome->value().cancelled);
}

TEST(BundledBinaryRunner, AProcessThatIgnoresSigtermIsKilledAfterTheGraceTime)
{
    // trap '' TERM makes the shell ignore SIGTERM, so only a harder signal can end it.
    const QString script = test::writeScript(QStringLiteral("stubborn.sh"), R"(
trap '' TERM
while :; do printf 'frame=1 time=00:00:00.10 speed=1x\r' >&2; sleep 0.1; done
)");
    BundledBinaryRunner runner(script);
    RunCapture capture;
    QElapsedTimer clock;
    runner.run(
        {},
        [&](Duration, double) {
        // isValid stays false until start, so cancel is sent on the first report only.
        if (!clock.isValid()) {
            clock.start();
            runner.cancel();
        }
        },
        [&](Outcome<FfmpegRunResult> o) { capture.outcome.emplace(std::move(o)); });
    const qint64 pid = runner.runningProcessId();
    ASSERT_TRUE(capture.wait());
    EXPECT_TRUE(capture.outcome->value().cancelled);
    EXPECT_TRUE(processGone(pid));
    // Two seconds of grace, then the kill; a loaded machine adds a little.
    EXPECT_GE(clock.elapsed(), 1900);
    // The lower bound allows for timer rounding around the two-second grace. The upper bound rules
    // out the script running on until the 60 s wait gives up.
    EXPECT_LT(clock.elapsed(), 6000);
}

// The part of the next test that runs in a program of its own: it starts an
// endless "FFmpeg", writes its process id to a file and waits to be killed.
TEST(BundledBinaryRunner, ChildProgramThatIsKilledMidRun)
{
    // Only FfmpegDiesWithTheProgram sets this variable, naming the file to write; run directly,
    // this test skips.
    const QByteArray pidFile = qgetenv("LIRENNA_TEST_PID_FILE");
    if (pidFile.isEmpty()) {
        GTEST_SKIP() << "run by FfmpegDiesWithTheProgram";
    }
    // exec replaces the shell with sleep, so the process whose id is written is the long-running
    // one.
    BundledBinaryRunner runner(test::writeScript(QStringLiteral("forever.sh"), "exec sleep 600\n"));
    runner.run({}, nullptr, [](Outcome<FfmpegRunResult>) {});
    ASSERT_TRUE(waitUntil([&] { return runner.runningProcessId() > 0; }));
    QFile out(QString::fromLocal8Bit(pidFile));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QByteArray::number(runner.runningProcessId()));
    out.close();
    // Keeps this program alive with its child until the parent kills it; the 120 s limit ends it
    // otherwise.
    waitUntil([] { return false; }, 120s);
}

TEST(BundledBinaryRunner, FfmpegDiesWithTheProgram)
{
    const QString pidFile = QDir(test::tempDir()).filePath(QStringLiteral("child-ffmpeg.pid"));
    // A pid left by an earlier run would let the wait below pass at once with a stale number.
    QFile::remove(pidFile);
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LIRENNA_TEST_PID_FILE"), pidFile);
    program.setProcessEnvironment(env);
    program.setStandardOutputFile(QProcess::nullDevice());
    program.setStandardErrorFile(QProcess::nullDevice());
    // Starts this same test binary, filtered to the child test above, with the pid file path in
    // its environment.
    program.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_filter=BundledBinaryRunner.ChildProgramThatIsKilledMidRun")});
    ASSERT_TRUE(program.waitForStarted());
    // Waits for content rather than existence, since the file is created before the id is written.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(pidFile).size() > 0; }, 60s));
    QFile in(pidFile);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const qint64 ffmpeg = in.readAll().toLongLong();
    ASSERT_GT(ffmpeg, 0);
    // The child must be alive before the kill, or the final check would prove nothing.
    EXPECT_FALSE(processGone(ffmpeg));

    // A crash leaves no chance to clean up: the system ends the child.
    ::kill(pid_t(program.processId()), SIGKILL);
    ASSERT_TRUE(program.waitForFinished());
    EXPECT_TRUE(waitUntil([&] { return processGone(ffmpeg); }, 10s));
}

TEST(BundledBinaryRunner, OneRunAtATime)
{
    BundledBinaryRunner runner(test::writeScript(QStringLiteral("short.sh"), "sleep 0.3\n"));
    RunCapture first;
    RunCapture second;
    first.start(runner, {});
    // Requested while the first script is still sleeping; it must fail through its own outcome
    // while the first still succeeds.
    second.start(runner, {});
    ASSERT_TRUE(first.wait());
    ASSERT_TRUE(second.wait());
    EXPECT_TRUE(first.outcome->value().ok);
    EXPECT_FALSE(second.outcome->ok());
}

TEST(BundledBinaryRunner, MissingOrRelativeExecutableIsFfmpegMissing)
{
    // Paths tried: one that does not exist, a bare name that would need a PATH search, and an
    // empty string. Each must be refused with ffmpegMissing, with the path in the message.
    for (const QString& path :
         {QDir(test::tempDir()).filePath(QStringLiteral("nowhere/ffmpeg")), QStringLiteral("ffmpeg"), QString()}) {
        BundledBinaryRunner runner(path);
        RunCapture capture;
        capture.start(runner, {QStringLiteral("-version")});
        ASSERT_TRUE(capture.wait());
        try {
            capture.outcome->value();
            ADD_FAILURE() << "no error for " << path.toStdString();
        } catch (const ExportException& e) {
            EXPECT_EQ(e.code(), ExportErrorCode::ffmpegMissing);
            EXPECT_EQ(e.toString(),
                      QStringLiteral("ExportException(ExportErrorCode.ffmpegMissing): Bundled FFmpeg not found - ")
                          + path);
        }
        // The outer optional records whether the callback has run and the inner one what it
        // passed. A missing executable must give an empty duration, not an error.
        std::optional<std::optional<Duration>> probed;
        runner.probeDuration(test::testClip(QStringLiteral("clip.mp4")), [&](auto d) { probed = d; });
        ASSERT_TRUE(waitUntil([&] { return probed.has_value(); }));
        EXPECT_FALSE(probed->has_value());
    }
}

TEST(BundledBinaryRunner, ProbesTheDurationOfARealVideo)
{
    BundledBinaryRunner runner(test::ffmpegPath());
    runner.setFontConfig(test::testFontConfig());
    std::optional<std::optional<Duration>> probed;
    runner.probeDuration(test::testClip(QStringLiteral("clip.mp4")), [&](auto d) { probed = d; });
    ASSERT_TRUE(waitUntil([&] { return probed.has_value(); }));
    ASSERT_TRUE(probed->has_value());
    // The test clip lasts about two seconds, so the probe must land within 100 ms of that.
    EXPECT_GE(**probed, 1900ms);
    EXPECT_LE(**probed, 2100ms);

    // Cleared so the next wait sees only the second probe's answer.
    probed.reset();
    runner.probeDuration(QDir(test::tempDir()).filePath(QStringLiteral("missing.mp4")), [&](auto d) { probed = d; });
    ASSERT_TRUE(waitUntil([&] { return probed.has_value(); }));
    EXPECT_FALSE(probed->has_value());
}
