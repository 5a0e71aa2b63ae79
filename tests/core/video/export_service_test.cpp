/*
 * Checks FfmpegExportService in three groups. Pure helpers come first: argument lists, subtitle
 * path escaping, the player's time shift, progress ratios, suggested names, log tails and failure
 * reasons. Next come exports through the real FFmpeg or through shell scripts standing in for it.
 * Last are remuxing for playback, choosing a destination and delivering the finished file.
 * StreamCapture records what an ExportStream emits through its progress, failed and closed
 * signals. Waiter holds the value given to a Completion callback. Both are polled with waitUntil.
 * Each service is built by makeService around a fresh BundledBinaryRunner, so a test can swap the
 * executable for a script.
 */
#include "video/ffmpeg_export_service.h"

#include "test_support.h"
#include "video_test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <vector>

using namespace lirenna;
using namespace std::chrono_literals;
using lirenna::test::waitUntil;

namespace {

QString tmp(const QString& relative)
{
    return QDir(test::tempDir()).filePath(relative);
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    // Creates the parent folder first, so any path under the temporary directory can be written in
    // one call.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Listens to an export stream until it closes.
struct StreamCapture {
    std::vector<FfmpegProgress> reports;
    std::vector<ExportException> errors;
    bool closed = false;
    // Stays -1 until closed fires, which tells a stream that never closed apart from one that
    // dropped no tracks.
    int subtitleTracksLeftOut = -1;
    std::function<void(const FfmpegProgress&)> onReport;

    explicit StreamCapture(ExportStream* stream)
    {
        // Each report is stored before onReport runs, so a test can act in the middle of an
        // export, for example by cancelling.
        QObject::connect(stream, &ExportStream::progress, [this](const FfmpegProgress& p) {
            reports.push_back(p);
            if (onReport) {
                onReport(p);
            }
        });
        QObject::connect(stream, &ExportStream::failed, [this](const ExportException& e) { errors.push_back(e); });
        QObject::connect(stream, &ExportStream::closed, [this, stream] {
            closed = true;
            // Read when the stream closes, which is where the tests look at it.
            subtitleTracksLeftOut = stream->subtitleTracksLeftOut();
        });
    }
    bool wait()
    {
        // Longer than the other waits, because some exports here encode real video in several
        // containers.
        return waitUntil([this] { return closed; }, 120s);
    }
    bool ratiosNeverFall() const
    {
        // True for zero or one report. Any ratio below the one before it makes the result false.
        for (size_t i = 1; i < reports.size(); ++i) {
            if (reports[i].ratio < reports[i - 1].ratio) {
                return false;
            }
        }
        return true;
    }
};

// Waits for a completion callback.
template <typename T>
struct Waiter {
    std::optional<Outcome<T>> outcome;
    Completion<T> callback()
    {
        // The lambda captures this, so the waiter must outlive the call it is handed to.
        return [this](Outcome<T> o) { outcome.emplace(std::move(o)); };
    }
    const Outcome<T>& wait()
    {
        // EXPECT rather than ASSERT because googletest allows fatal assertions only in functions
        // that return void.
        EXPECT_TRUE(waitUntil([this] { return outcome.has_value(); }, 60s));
        return *outcome;
    }
};

template <typename T>
ExportException exportError(const Outcome<T>& outcome)
{
    // value() is expected to throw an ExportException. If it returns, or throws anything else, an
    // unknown-coded placeholder comes back, so the caller's code and message checks fail visibly.
    try {
        outcome.value();
    } catch (const ExportException& e) {
        return e;
    } catch (...) {
    }
    return ExportException(ExportErrorCode::unknown, QStringLiteral("no ExportException"));
}

std::unique_ptr<FfmpegExportService> makeService(const QString& binary = test::ffmpegPath(),
                                                 std::shared_ptr<ExportSaveDialog> dialog = nullptr)
{
    // Without a dialog argument the service gets nullptr; PickDestination obtains its dialog
    // through the provider scope instead.
    return std::make_unique<FfmpegExportService>(new BundledBinaryRunner(binary), std::move(dialog));
}

class ScriptedSaveDialog : public ExportSaveDialog {
public:
    std::optional<QString> answer;
    QString askedTitle;
    QString askedName;
    QString askedExtension;
    void askSavePath(const QString& title, const QString& fileName, const QString& extension,
                     std::function<void(std::optional<QString>)> done) override
    {
        askedTitle = title;
        askedName = fileName;
        askedExtension = extension;
        // Answers before returning, with whatever answer the test set, after recording the three
        // arguments so they can be checked.
        done(answer);
    }
};

} // namespace

// --- pure parts -------------------------------------------------------------------

TEST(ExportOptions, EnumerationTables)
{
    EXPECT_EQ(containerExtension(ExportContainer::mp4), "mp4");
    EXPECT_EQ(containerMimeType(ExportContainer::mkv), "video/x-matroska");
    EXPECT_EQ(containerMuxer(ExportContainer::mkv), "matroska");
    EXPECT_EQ(containerMimeType(ExportContainer::mov), "video/quicktime");
    EXPECT_EQ(presetX264Preset(ExportPreset::fast), "veryfast");
    EXPECT_EQ(presetCrf(ExportPreset::fast), 23);
    EXPECT_EQ(presetX264Preset(ExportPreset::standard), "medium");
    EXPECT_EQ(presetCrf(ExportPreset::standard), 20);
    EXPECT_EQ(presetX264Preset(ExportPreset::quality), "slow");
    EXPECT_EQ(presetCrf(ExportPreset::quality), 17);
    EXPECT_EQ(containerFromName(QStringLiteral("mov")), ExportContainer::mov);
    EXPECT_EQ(containerFromName(QStringLiteral("avi")), std::nullopt);
    EXPECT_EQ(presetFromName(QStringLiteral("quality")), ExportPreset::quality);
    // Default options are MP4 at the standard preset.
    EXPECT_EQ(ExportOptions{}, (ExportOptions{ExportContainer::mp4, ExportPreset::standard}));
}

TEST(ExportException, TextForm)
{
    // The text form is ExportException(ExportErrorCode.<code>): <message>, followed by " -
    // <detail>" when a detail is given; what() returns the same text.
    EXPECT_EQ(ExportException(ExportErrorCode::cancelled, QStringLiteral("Export cancelled")).toString(),
              QStringLiteral("ExportException(ExportErrorCode.cancelled): Export cancelled"));
    const ExportException e(ExportErrorCode::fileNotFound, QStringLiteral("Video not found"), QStringLiteral("/v.mp4"));
    EXPECT_EQ(e.toString(), QStringLiteral("ExportException(ExportErrorCode.fileNotFound): Video not found - /v.mp4"));
    EXPECT_STREQ(e.what(), "ExportException(ExportErrorCode.fileNotFound): Video not found - /v.mp4");
}

TEST(FfmpegExportService, ArgumentsPerContainer)
{
    // In 0:V:0?, the capital V picks video streams that are not attached pictures. The trailing ?
    // on each map lets a missing stream be skipped instead of failing the run.
    const QStringList head{"-y", "-i", "/v/in.mp4", "-map", "0:V:0?", "-map", "0:a?"};
    const QStringList filter{"-vf", "ass='/t/s.ass'", "-c:v", "libx264", "-crf"};
    const QStringList picture{"-pix_fmt", "yuv420p", "-profile:v", "high", "-fps_mode", "passthrough", "-c:a", "copy"};
    const std::vector<std::pair<ExportOptions, QStringList>> cases{
        {{ExportContainer::mp4, ExportPreset::fast},
         head + filter + QStringList{"23", "-preset", "veryfast"} + picture
             + QStringList{"-movflags", "+faststart", "/o/x"}},
        {{ExportContainer::mkv, ExportPreset::standard},
         head + QStringList{"-map", "0:s?", "-map", "0:t?"} + filter + QStringList{"20", "-preset", "medium"} + picture
             + QStringList{"-c:s", "copy", "/o/x"}},
        {{ExportContainer::mov, ExportPreset::quality},
         head + filter + QStringList{"17", "-preset", "slow"} + picture
             + QStringList{"-movflags", "+faststart", "/o/x"}},
    };
    // Only Matroska also maps subtitle and attachment streams and copies subtitles; MP4 and MOV
    // instead get +faststart. The preset picks the CRF number and the x264 preset, and the output
    // path is always last.
    for (const auto& [options, expected] : cases) {
        EXPECT_EQ(FfmpegExportService::buildFfmpegArgs("/t/s.ass", options, "/o/x", "/v/in.mp4"), expected);
    }
}

TEST(FfmpegExportService, ShiftsTheSubtitleClockOnlyWhereThePlayerCountsOtherwise)
{
    // What FFmpeg prints for its input (after -hide_banner), and the shift it leads to.
    const QString mov = "Input #0, mov,mp4,m4a,3gp,3g2,mj2, from '/v/a, from 'b'.mp4':\n"
                        "  Metadata:\n    major_brand     : isom\n";
    const std::vector<std::tuple<const char*, QString, std::optional<Duration>>> descriptions{
        {"MP4 from 1.476009 s", mov + "  Duration: 00:00:03.50, start: 1.476009, bitrate: 50 kb/s\n", 1'476'009us},
        {"MP4 from 0", mov + "  Duration: 00:00:02.00, start: 0.000000, bitrate: 50 kb/s\n", 0us},
        {"MP4 before 0", mov + "  Duration: 00:00:02.00, start: -0.023220, bitrate: 5 kb/s\n", -23'220us},
        {"Matroska from 1.5 s",
         "Input #0, matroska,webm, from '/v/a.mkv':\n  Duration: 00:00:03.50, start: 1.500000, bitrate: 5 kb/s\n", 0us},
        {"MPEG-TS from 1.4 s",
         "Input #0, mpegts, from '/v/a.ts':\n  Duration: 00:00:02.00, start: 1.400000, bitrate: 5 kb/s\n", 0us},
        {"no description", "/v/a.mp4: Invalid data found when processing input\n", std::nullopt},
        {"cut short", mov, std::nullopt},
    };
    for (const auto& [what, log, shift] : descriptions) {
        // Among these inputs, only the mov-family one shifts by its start. A start of 1.476009 s
        // gives 1'476'009 µs and -0.023220 gives -23'220 µs. Matroska and MPEG-TS inputs with
        // later starts still give 0. A log without a Duration line gives no answer at all.
        EXPECT_EQ(FfmpegExportService::playerShiftFromDescription(log), shift) << what;
    }

    // Only numbers enter the filter; the frames get their times back after it.
    const std::vector<std::pair<Duration, QString>> filters{
        {0us, "ass='/t/it\\'\\''s.ass'"},
        {1'500'000us, "setpts=round(PTS+(1.500000)/TB),ass='/t/it\\'\\''s.ass',setpts=round(PTS-(1.500000)/TB)"},
        {-23'220us, "setpts=round(PTS+(-0.023220)/TB),ass='/t/it\\'\\''s.ass',setpts=round(PTS-(-0.023220)/TB)"},
        {3'600'000'001us,
         "setpts=round(PTS+(3600.000001)/TB),ass='/t/it\\'\\''s.ass',setpts=round(PTS-(3600.000001)/TB)"},
    };
    // The shift is added to each timestamp before ass and taken away after it, in seconds with six
    // decimals, so 3'600'000'001 µs prints as 3600.000001. A zero shift leaves the plain ass=
    // filter. Every other argument must match the unshifted list, which is why only the value
    // after -vf is replaced.
    const QStringList unshifted = FfmpegExportService::buildFfmpegArgs("/t/it's.ass", {}, "/o/x", "/v/in.mp4");
    for (const auto& [shift, filter] : filters) {
        QStringList expected = unshifted;
        expected[expected.indexOf("-vf") + 1] = filter;
        EXPECT_EQ(FfmpegExportService::buildFfmpegArgs("/t/it's.ass", {}, "/o/x", "/v/in.mp4", shift), expected);
    }
}

TEST(FfmpegExportService, EscapesTheSubtitlePathForTheFilter)
{
    const std::vector<std::pair<QString, QString>> cases{
        {R"(/tmp/a.ass)", R"(/tmp/a.ass)"},
        {R"(C:\subs\a.ass)", R"(C\:\\subs\\a.ass)"},
        {R"(/t/it's.ass)", R"(/t/it\'\''s.ass)"},
        {R"(/t/my subs, [v2].ass)", R"(/t/my\ subs,\ [v2].ass)"},
    };
    // In these cases backslashes are doubled, a colon gets a backslash, a single quote becomes
    // \'\'' and spaces are escaped. Commas and brackets are left as they are.
    for (const auto& [path, escaped] : cases) {
        EXPECT_EQ(FfmpegExportService::_escapeAss(path), escaped) << path.toStdString();
    }
}

TEST(FfmpegExportService, ProgressRatio)
{
    // With no known total the ratio is 0, and a total under one millisecond counts as unknown.
    // Otherwise elapsed over total is clamped into 0..1: 1 s of 4 s gives 0.25, 5 s of 4 s gives
    // 1.0, and -1 s gives 0.
    EXPECT_EQ(FfmpegExportService::progressRatio(1s, std::nullopt), 0.0);
    EXPECT_EQ(FfmpegExportService::progressRatio(1s, Duration(999)), 0.0); // under one millisecond
    EXPECT_EQ(FfmpegExportService::progressRatio(1s, 4s), 0.25);
    EXPECT_EQ(FfmpegExportService::progressRatio(5s, 4s), 1.0);
    EXPECT_EQ(FfmpegExportService::progressRatio(-1s, 4s), 0.0);
}

TEST(FfmpegExportService, SuggestedName)
{
    // Only the last extension is replaced, and inner dots stay. Surrounding spaces are trimmed. A
    // stem that is all blanks falls back to lirenna_hardburn.
    const std::vector<std::tuple<QString, ExportContainer, QString>> cases{
        {"/videos/holiday.final.mp4", ExportContainer::mkv, "holiday.final.mkv"},
        {"/videos/clip", ExportContainer::mov, "clip.mov"},
        {"/videos/   .mp4", ExportContainer::mp4, "lirenna_hardburn.mp4"},
        {"/videos/ trip .avi", ExportContainer::mp4, "trip.mp4"},
    };
    for (const auto& [video, container, name] : cases) {
        EXPECT_EQ(FfmpegExportService::suggestedExportName(video, container), name) << video.toStdString();
    }
}

TEST(FfmpegExportService, LogTailKeepsTheLastTwelveLines)
{
    QString log;
    for (int i = 1; i <= 20; ++i) {
        log += QStringLiteral("line %1\n").arg(i);
    }
    const QStringList tail = FfmpegExportService::logTail(log + QStringLiteral("  \n\n")).split(u'\n');
    ASSERT_EQ(tail.size(), 12);
    EXPECT_EQ(tail.first(), "line 9");
    EXPECT_EQ(tail.last(), "line 20");
    EXPECT_EQ(FfmpegExportService::logTail(QStringLiteral("a\nb\n")), "a\nb");
}

// --- burning with the real FFmpeg ---------------------------------------------------

TEST(FfmpegExportService, BurnsSubtitlesInEveryContainerAndPreset)
{
    const QString clip = test::testClip(QStringLiteral("clip.mp4"));
    const QString ass = tmp(QStringLiteral("burn/subs.ass"));
    test::writeTestAss(ass);
    // One gray frame at 1.0 s of the source, to compare with the same moment of each burnt output.
    const QByteArray sourceFrame = test::grayFrame(clip, 1.0);
    ASSERT_FALSE(sourceFrame.isEmpty());
    const QString sourceAudio = tmp(QStringLiteral("burn/source_audio.md5"));
    // Copying the audio into the md5 muxer hashes its packets, so a later match proves the export
    // did not re-encode them.
    ASSERT_EQ(test::runFfmpeg({"-y", "-i", clip, "-map", "0:a", "-c", "copy", "-f", "md5", sourceAudio}), 0);

    auto service = makeService();
    for (ExportContainer container : {ExportContainer::mp4, ExportContainer::mkv, ExportContainer::mov}) {
        for (ExportPreset preset : {ExportPreset::fast, ExportPreset::standard, ExportPreset::quality}) {
            SCOPED_TRACE((containerName(container) + u' ' + presetName(preset)).toStdString());
            const QString out =
                tmp(QStringLiteral("burn/out/%1_%2.%3")
                        .arg(presetName(preset), containerName(container), containerExtension(container)));
            StreamCapture capture(service->exportStream(ass, test::testFontConfig(), {container, preset}, out, clip));
            ASSERT_TRUE(capture.wait());
            ASSERT_TRUE(capture.errors.empty()) << capture.errors.front().toString().toStdString();
            ASSERT_FALSE(capture.reports.empty());
            // A finished export ends with ratio 1.0 and no speed.
            EXPECT_EQ(capture.reports.back(), (FfmpegProgress{1.0, std::nullopt}));
            EXPECT_TRUE(capture.ratiosNeverFall());

            ASSERT_TRUE(QFileInfo(out).isFile());
            // One run reads the duration and hashes the audio packets.
            QString report;
            const QString outAudio = out + QStringLiteral(".audio.md5");
            ASSERT_EQ(test::runFfmpeg({"-y", "-i", out, "-map", "0:a", "-c", "copy", "-f", "md5", outAudio}, &report),
                      0);
            EXPECT_EQ(readFile(outAudio), readFile(sourceAudio)) << "audio packets are copied unchanged";
            // The same FFmpeg run that hashed the audio printed the output's description, so its
            // Duration line is parsed from that report.
            const auto duration = BundledBinaryRunner::parseClock(BundledBinaryRunner::_durRe(), report);
            ASSERT_TRUE(duration.has_value());
            EXPECT_NEAR(double(duration->count()) / 1e6, 2.0, 0.1);

            // The text sits in the lower half; the upper half only carries coding noise.
            const QByteArray frame = test::grayFrame(out, 1.0);
            ASSERT_EQ(frame.size(), sourceFrame.size());
            int changedLow = 0;
            int changedHigh = 0;
            // With 160 bytes per row, index / 160 is the row, and rows from 45 on form the lower
            // half. A pixel counts as changed when its gray level moves by more than 80.
            for (int i = 0; i < frame.size(); ++i) {
                if (std::abs(int(quint8(frame[i])) - int(quint8(sourceFrame[i]))) > 80) {
                    (i / 160 >= 45 ? changedLow : changedHigh)++;
                }
            }
            EXPECT_GT(changedLow, 150);
            EXPECT_LT(changedHigh, 15);
        }
    }
}

TEST(FfmpegExportService, ProgressRisesFromTheDurationLineAndNeverFalls)
{
    // A stand-in for FFmpeg that prints a scripted report.
    const QString clip = test::testClip(QStringLiteral("clip.mp4"));
    const QString ass = tmp(QStringLiteral("progress/subs.ass"));
    test::writeTestAss(ass);
    const QByteArray progress = R"(
printf 'frame=1 time=00:00:01.00 bitrate=N/A speed=2.5x\r' >&2
printf 'frame=2 time=00:00:03.00 bitrate=N/A speed=N/A\r' >&2
printf 'frame=3 time=00:00:02.00 bitrate=N/A speed=1x\r' >&2
printf 'frame=4 time=00:00:05.00 bitrate=N/A speed=1x\n' >&2
)";
    struct Case {
        const char* what;
        QByteArray script;
        std::vector<FfmpegProgress> expected;
    };
    // With a known 4 s duration, 1 s gives 0.25 at speed 2.5 and 3 s gives 0.75 with speed N/A as
    // nullopt. The 2 s line would fall to 0.5 and is dropped. 5 s clamps to 1.0, and the finish
    // adds 1.0 without speed. With no duration every line reports 0, since nothing falls, and only
    // the finish reaches 1.0.
    const std::vector<Case> cases{
        {"known duration",
         "printf '  Duration: 00:00:04.00, start: 0.000000, bitrate: 1 kb/s\\n' >&2\n" + progress,
         {{0.25, 2.5}, {0.75, std::nullopt}, {1.0, 1.0}, {1.0, std::nullopt}}},
        {"no duration",
         "printf '  Duration: N/A, bitrate: N/A\\n' >&2\n" + progress,
         {{0, 2.5}, {0, std::nullopt}, {0, 1.0}, {0, 1.0}, {1.0, std::nullopt}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The script replaces the FFmpeg binary, so the service's own parsing sees exactly the
        // scripted lines.
        auto service = makeService(test::writeScript(QStringLiteral("progress.sh"), c.script));
        StreamCapture capture(
            service->exportStream(ass, std::nullopt, {}, tmp(QStringLiteral("progress/out.mp4")), clip));
        ASSERT_TRUE(capture.wait());
        EXPECT_TRUE(capture.errors.empty());
        EXPECT_EQ(capture.reports, c.expected);
    }
}

TEST(FfmpegExportService, RunsAgainAtThePlayersTimesWhenTheInputSaysSo)
{
    // A stand-in FFmpeg describes an MP4 that starts at 1.5 s. Without the shift in its
    // filter it would encode for half a minute; with it, it finishes at once. Each run
    // leaves its filter in the log.
    const QString clip = test::testClip(QStringLiteral("clip.mp4"));
    const QString ass = tmp(QStringLiteral("restart/subs.ass"));
    test::writeTestAss(ass);
    const QString log = tmp(QStringLiteral("restart/runs.log"));
    QFile::remove(log);
    // The script appends its ass= argument to a log. It describes an MP4 that starts at 1.5 s.
    // Without setpts in its arguments it sleeps 30 s, and with it it prints a final time and
    // exits. for a iterates over the positional parameters.
    const QByteArray script = "for a; do case \"$a\" in *ass=*) echo \"$a\" >> '" + log.toUtf8()
        + "';; esac; done\n"
          "printf \"Input #0, mov,mp4,m4a,3gp,3g2,mj2, from 'x.mp4':\\n\" >&2\n"
          "printf '  Duration: 00:00:04.00, start: 1.500000, bitrate: 1 kb/s\\n' >&2\n"
          "case \"$*\" in *setpts=*) ;; *) exec sleep 30;; esac\n"
          "printf 'frame=1 time=00:00:04.00 speed=1x\\n' >&2\n";
    auto service = makeService(test::writeScript(QStringLiteral("restart.sh"), script));
    QElapsedTimer took;
    took.start();
    StreamCapture capture(service->exportStream(ass, std::nullopt, {ExportContainer::mkv, ExportPreset::fast},
                                                tmp(QStringLiteral("restart/out.mkv")), clip));
    ASSERT_TRUE(capture.wait());
    // Finishing well under 30 s shows the unshifted run was stopped once the description was read,
    // not left to finish.
    EXPECT_LT(took.elapsed(), 20'000) << "the unshifted run was not stopped";
    EXPECT_TRUE(capture.errors.empty());
    QFile runs(log);
    ASSERT_TRUE(runs.open(QIODevice::ReadOnly));
    const QStringList filters = QString::fromUtf8(runs.readAll()).trimmed().split(QLatin1Char('\n'));
    // Exactly two runs: first the plain filter, then the one shifted by the 1.500000 s start.
    ASSERT_EQ(filters.size(), 2);
    EXPECT_TRUE(filters[0].startsWith(QStringLiteral("ass=")));
    EXPECT_TRUE(filters[1].startsWith(QStringLiteral("setpts=round(PTS+(1.500000)/TB),ass=")));
    EXPECT_EQ(capture.reports.back().ratio, 1.0);
}

TEST(FfmpegExportService, SubtitlePathsWithAwkwardCharactersReachTheFilter)
{
    // Run the service's own arguments through the runner to read FFmpeg's report of
    // the file it opened and of the font it chose through FONTCONFIG_FILE.
    const QString clip = test::testClip(QStringLiteral("clip.mp4"));
    // Each name mixes in a character the filter escaping must handle, including a trailing space
    // after the extension.
    const QStringList names{"it's.ass",      "a:b.ass",       R"(back\slash.ass)",  "two  spaces.ass",
                            "com,ma.ass",    "[bracket].ass", "semi;colon=eq%.ass", R"(all ' : \ , [ ] x.ass)",
                            "trailing .ass "};
    BundledBinaryRunner runner(test::ffmpegPath());
    runner.setFontConfig(test::testFontConfig());
    for (const QString& name : names) {
        // The folder name is awkward too, so the whole path is escaped, not only the file name.
        const QString ass = tmp(QStringLiteral("paths/dir ' : \\ , [ ]/") + name);
        test::writeTestAss(ass);
        const QString out = tmp(QStringLiteral("paths/out.mkv"));
        std::optional<Outcome<FfmpegRunResult>> outcome;
        // Runs the service's argument list straight through a runner, so the check does not depend
        // on the rest of the export logic.
        runner.run(FfmpegExportService::buildFfmpegArgs(ass, {ExportContainer::mkv, ExportPreset::fast}, out, clip),
                   nullptr, [&](Outcome<FfmpegRunResult> o) { outcome.emplace(std::move(o)); });
        ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }, 60s));
        const FfmpegRunResult& result = outcome->value();
        EXPECT_TRUE(result.ok) << name.toStdString() << "\n" << FfmpegExportService::logTail(result.log).toStdString();
        // FFmpeg's own report of the subtitle file it opened must show the original path,
        // unescaped.
        EXPECT_TRUE(result.log.contains(QStringLiteral("Added subtitle file: '") + ass + u'\'')) << name.toStdString();
        // The chosen font file comes from the test font configuration, which proves
        // FONTCONFIG_FILE reached FFmpeg.
        EXPECT_TRUE(result.log.contains(QStringLiteral("subtitle_fonts/Arimo_700Bold.ttf"))) << name.toStdString();
    }
}

TEST(FfmpegExportService, CancelEndsTheStreamAndRemovesThePartialOutput)
{
    const QString clip = test::testClip(QStringLiteral("long.mp4"), 20, QStringLiteral("320x180"));
    const QString ass = tmp(QStringLiteral("cancel/subs.ass"));
    test::writeTestAss(ass);
    const QString out = tmp(QStringLiteral("cancel/out.mp4"));
    auto service = makeService();
    StreamCapture capture(
        service->exportStream(ass, test::testFontConfig(), {ExportContainer::mp4, ExportPreset::quality}, out, clip));
    qint64 pid = 0;
    // Cancels at the first report past zero, once FFmpeg is really encoding, and keeps its pid for
    // the later check.
    capture.onReport = [&](const FfmpegProgress& p) {
        if (p.ratio > 0 && pid == 0) {
            pid = service->runner().runningProcessId();
            service->cancel();
        }
    };
    ASSERT_TRUE(capture.wait());
    ASSERT_EQ(capture.errors.size(), 1u);
    EXPECT_EQ(capture.errors[0].code(), ExportErrorCode::cancelled);
    EXPECT_EQ(capture.errors[0].toString(), "ExportException(ExportErrorCode.cancelled): Export cancelled");
    // The export stopped before completion, so no report reached 1.0.
    EXPECT_LT(capture.reports.back().ratio, 1.0);
    // A partial output must not be left behind after a cancel.
    EXPECT_FALSE(QFileInfo::exists(out));
    ASSERT_GT(pid, 0);
    EXPECT_NE(::kill(pid_t(pid), 0), 0) << "FFmpeg is still running";
    EXPECT_FALSE(service->runner().isRunning());

    // A cancel that comes before FFmpeg has started still stops the export.
    StreamCapture early(
        service->exportStream(ass, std::nullopt, {ExportContainer::mkv, ExportPreset::fast}, out, clip));
    // Sent straight after exportStream returns, before the test waits on anything.
    service->cancel();
    ASSERT_TRUE(early.wait());
    ASSERT_EQ(early.errors.size(), 1u);
    EXPECT_EQ(early.errors[0].code(), ExportErrorCode::cancelled);
    EXPECT_FALSE(QFileInfo::exists(out));

    // And the service works normally afterwards.
    StreamCapture after(service->exportStream(ass, std::nullopt, {ExportContainer::mkv, ExportPreset::fast}, out,
                                              test::testClip(QStringLiteral("clip.mp4"))));
    ASSERT_TRUE(after.wait());
    EXPECT_TRUE(after.errors.empty());
    EXPECT_TRUE(QFileInfo(out).isFile());
}

TEST(FfmpegExportService, FailuresReachTheStreamAsOneError)
{
    const QString clip = test::testClip(QStringLiteral("clip.mp4"));
    const QString ass = tmp(QStringLiteral("fail/subs.ass"));
    test::writeTestAss(ass);
    const QString corrupt = tmp(QStringLiteral("fail/corrupt.mp4"));
    writeFile(corrupt, QByteArray(4096, 'x'));
    writeFile(tmp(QStringLiteral("fail/plainfile")), "x");

    struct Case {
        const char* what;
        QString binary;
        QString video;
        QString assPath;
        QString out;
        ExportErrorCode code;
        QString message;
        std::optional<QString> detail; // checked when given
    };
    const QString out = tmp(QStringLiteral("fail/out/result.mp4"));
    const QString missingBinary = tmp(QStringLiteral("fail/no/ffmpeg"));
    // Each failure maps to its own code and message. A missing binary gives ffmpegMissing, a
    // missing video fileNotFound and missing subtitles invalidAss. A corrupt video gives
    // codecError with the FFmpeg log as detail. An output folder blocked by a plain file gives
    // unknown.
    const std::vector<Case> cases{
        {"missing ffmpeg", missingBinary, clip, ass, out, ExportErrorCode::ffmpegMissing, "Bundled FFmpeg not found",
         missingBinary},
        {"missing video", test::ffmpegPath(), tmp("fail/none.mp4"), ass, out, ExportErrorCode::fileNotFound,
         "Video not found", tmp("fail/none.mp4")},
        {"missing subtitles", test::ffmpegPath(), clip, tmp("fail/none.ass"), out, ExportErrorCode::invalidAss,
         "ASS not found", tmp("fail/none.ass")},
        {"corrupt video", test::ffmpegPath(), corrupt, ass, out, ExportErrorCode::codecError, "FFmpeg failed", {}},
        {"folder cannot be made",
         test::ffmpegPath(),
         clip,
         ass,
         tmp("fail/plainfile/out.mp4"),
         ExportErrorCode::unknown,
         "Export failed",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written before each case, so a later missing file shows that a failed export also
        // removes what was already at its output.
        writeFile(out, "stale output"); // whatever lies at the output is gone after a failure
        auto service = makeService(c.binary);
        StreamCapture capture(service->exportStream(c.assPath, std::nullopt, {}, c.out, c.video));
        ASSERT_TRUE(capture.wait());
        ASSERT_EQ(capture.errors.size(), 1u);
        // A failure may come before any progress or after some, but never after a report of 1.0.
        EXPECT_TRUE(capture.reports.empty() || capture.reports.back().ratio < 1.0);
        const ExportException& e = capture.errors[0];
        EXPECT_EQ(e.code(), c.code);
        EXPECT_EQ(e.message(), c.message);
        if (c.detail) {
            EXPECT_EQ(e.detail(), c.detail);
        }
        EXPECT_FALSE(QFileInfo::exists(c.out));
        if (c.code == ExportErrorCode::codecError) {
            ASSERT_TRUE(e.detail().has_value());
            const QStringList lines = e.detail()->split(u'\n');
            // The detail is the log tail, at most twelve lines, and must still name the input that
            // failed.
            EXPECT_LE(lines.size(), 12);
            EXPECT_TRUE(e.detail()->contains(QStringLiteral("corrupt.mp4"))) << e.detail()->toStdString();
        }
    }
}

TEST(FfmpegExportService, ReasonsAndTheLogShownComeFromWhatFfmpegSaid)
{
    const std::vector<std::tuple<const char*, QString, std::optional<QString>, bool>> cases{
        // what, log, reason, output incomplete although FFmpeg may exit with 0
        {"full disk at the trailer",
         "frame=   50 fps=0.0 q=-1.0 size=1kB\nError writing trailer of /t/x.mkv: No space left on device\n"
         "Error closing file /t/x.mkv: Input/output error\n",
         "No space left on device", true},
        {"full disk at the header",
         "Could not write header for output file #0 (incorrect codec parameters ?): No space left on device\n",
         "No space left on device", false},
        {"a write that failed midway", "av_interleaved_write_frame(): Input/output error\n", "Input/output error",
         true},
        {"not a video", "/v/x.mp4: Invalid data found when processing input\n",
         "Invalid data found when processing input", false},
        {"a clean run", "frame=   50 fps=0.0 q=-1.0 Lsize=43kB\nvideo:42kB audio:0kB subtitle:0kB\n", std::nullopt,
         false},
    };
    for (const auto& [what, log, reason, incomplete] : cases) {
        SCOPED_TRACE(what);
        // The reason is the text after the colon of an error line. When the disk fills at the
        // trailer, the earlier No space line wins over the later Input/output error.
        EXPECT_EQ(FfmpegExportService::failureReason(log), reason);
        // Only failures in the middle of writing mark the output as incomplete; a header that
        // could not be written does not.
        EXPECT_EQ(FfmpegExportService::outputIncomplete(log), incomplete);
    }

    // The encoder's closing statistics do not push the error out of the lines shown.
    QString log = QStringLiteral("Error closing file /t/x.mkv: No space left on device\n");
    for (const char* stat :
         {"frame I:1     Avg QP:20.00  size: 7000", "frame P:49    Avg QP:23.00  size:   500",
          "mb I  I16..4: 100.0%  0.0%  0.0%", "mb P  I16..4:  2.9%  0.0%  0.0%  P16..4: 16.3%",
          "8x8 transform intra:0.0%", "coded y,u,v intra: 11.7% 7.8% 7.7%", "i16 v,h,dc,p: 64%  6%  4% 26%",
          "i8c dc,h,v,p: 52% 20% 15% 13%", "Weighted P-Frames: Y:0.0% UV:0.0%", "ref P L0: 70.2%  9.3% 20.5%",
          "kb/s:168.56", "final ratefactor: 20.51", "i4 v,h,dc,ddl: 10% 20%"}) {
        log += QStringLiteral("[libx264 @ 0x55f7c681d2c0] ") + QLatin1String(stat) + u'\n';
    }
    log += QStringLiteral("[libx264 @ 0x55f7c681d2c0] height not divisible by 2 (160x89)\n");
    // One error line, thirteen statistic lines and one more error make fifteen lines. A plain
    // twelve-line tail would lose the first error, so the statistic lines must be dropped before
    // the tail is taken.
    const QString shown = FfmpegExportService::failureLog(log);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Error closing file"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("height not divisible by 2 (160x89)"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("kb/s"))) << shown.toStdString();
}

TEST(FfmpegExportService, AFullDiskFailsWithItsReasonInEveryContainer)
{
    const QString clip = test::testClip(QStringLiteral("clip.mp4"));
    const QString ass = tmp(QStringLiteral("full/subs.ass"));
    test::writeTestAss(ass);
    // Without the device the test cannot make every write fail, so it skips.
    if (!QFileInfo(QStringLiteral("/dev/full")).exists()) {
        GTEST_SKIP() << "no /dev/full";
    }
    for (const ExportContainer container : {ExportContainer::mp4, ExportContainer::mkv, ExportContainer::mov}) {
        SCOPED_TRACE(containerName(container).toStdString());
        // Every write to the output meets a full device.
        const QString out = tmp(QStringLiteral("full/out.") + containerExtension(container));
        QFile::remove(out);
        // The output name is a symbolic link to /dev/full, so every write by FFmpeg fails with a
        // full device.
        ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), out));
        auto service = makeService();
        StreamCapture capture(service->exportStream(ass, std::nullopt, {container, ExportPreset::fast}, out, clip));
        ASSERT_TRUE(capture.wait());
        ASSERT_EQ(capture.errors.size(), 1u) << "never reported as done";
        const ExportException& e = capture.errors[0];
        EXPECT_EQ(e.code(), ExportErrorCode::codecError);
        EXPECT_EQ(e.reason(), QStringLiteral("No space left on device")) << e.toString().toStdString();
        // After the failure the link is gone and the device itself is untouched, so cleanup
        // removed the link rather than its target.
        EXPECT_FALSE(QFileInfo(out).isSymLink());
        EXPECT_TRUE(QFileInfo(QStringLiteral("/dev/full")).exists());
    }
}

TEST(FfmpegExportService, AFileWithoutAMovingPictureIsNeverExported)
{
    const QString ass = tmp(QStringLiteral("nopicture/subs.ass"));
    test::writeTestAss(ass);
    const QString audio = tmp(QStringLiteral("nopicture/sound.mp4"));
    const QString still = tmp(QStringLiteral("nopicture/still.mp4"));
    ASSERT_EQ(test::runFfmpeg({"-y", "-f", "lavfi", "-i", "sine=duration=2", "-c:a", "aac", audio}), 0);
    // A single PNG image written under an .mp4 name: it has a picture, but not a moving one.
    ASSERT_EQ(test::runFfmpeg({"-y", "-f", "lavfi", "-i", "testsrc=size=160x90", "-frames:v", "1", "-c:v", "png", "-f",
                               "image2", "-update", "1", still}),
              0);
    for (const QString& video : {audio, still}) {
        SCOPED_TRACE(video.toStdString());
        const QString out = tmp(QStringLiteral("nopicture/out.mp4"));
        auto service = makeService();
        StreamCapture capture(service->exportStream(ass, std::nullopt, {}, out, video));
        ASSERT_TRUE(capture.wait());
        ASSERT_EQ(capture.errors.size(), 1u);
        EXPECT_EQ(capture.errors[0].code(), ExportErrorCode::codecError);
        // Both files fail with the same reason, whether there is no picture at all or only a
        // still.
        EXPECT_EQ(capture.errors[0].reason(), QStringLiteral("The file has no video picture"));
        EXPECT_TRUE(capture.reports.empty() || capture.reports.back().ratio < 1.0);
        EXPECT_FALSE(QFileInfo::exists(out));
    }
}

// --- remux, destination, delivery ----------------------------------------------------

TEST(FfmpegExportService, RemuxGivesAPlayableCopyOnce)
{
    const QString clip = test::testClip(QStringLiteral("clip.mp4"));
    const QString target = tmp(QStringLiteral("remux/lirenna_playback"));
    auto service = makeService();
    Waiter<QString> first;
    service->remuxForPlayback(clip, target, first.callback());
    const QString copy = first.wait().value();
    // The copy keeps the source's file name inside the target folder.
    EXPECT_EQ(copy, QDir(target).filePath(QStringLiteral("clip.mp4")));
    const auto duration = BundledBinaryRunner::parseClock(BundledBinaryRunner::_durRe(), test::probeText(copy));
    ASSERT_TRUE(duration.has_value());
    EXPECT_NEAR(double(duration->count()) / 1e6, 2.0, 0.1);

    // Asking again for that copy fails at once, without running FFmpeg.
    Waiter<QString> again;
    // The copy is given as the source with a trailing slash on the folder, so the service must see
    // that it is its own earlier result.
    service->remuxForPlayback(copy, target + u'/', again.callback());
    // Checked right after the call: the refusal must come before FFmpeg is started.
    EXPECT_FALSE(service->runner().isRunning());
    const ExportException e = exportError(again.wait());
    EXPECT_EQ(e.code(), ExportErrorCode::codecError);
    EXPECT_EQ(e.message(), "Video is not playable");
    EXPECT_EQ(e.detail(), copy);

    // A video FFmpeg cannot read leaves nothing behind.
    const QString corrupt = tmp(QStringLiteral("remux/broken.mp4"));
    writeFile(corrupt, QByteArray(2048, 'z'));
    Waiter<QString> broken;
    service->remuxForPlayback(corrupt, target, broken.callback());
    const ExportException b = exportError(broken.wait());
    EXPECT_EQ(b.code(), ExportErrorCode::codecError);
    EXPECT_EQ(b.message(), "Video could not be remuxed");
    // A failed remux leaves no file of its name in the target folder.
    EXPECT_FALSE(QFileInfo::exists(QDir(target).filePath(QStringLiteral("broken.mp4"))));
}

TEST(FfmpegExportService, PickDestinationEndsTheNameInTheContainersExtension)
{
    auto dialog = std::make_shared<ScriptedSaveDialog>();
    Scope scope;
    // Overrides the dialog provider in this scope, so the service read from
    // videoExportServiceProvider asks the scripted dialog.
    scope.overrideWith<std::shared_ptr<ExportSaveDialog>>(
        exportSaveDialogProvider, [dialog](Ref&) -> std::shared_ptr<ExportSaveDialog> { return dialog; });
    VideoExportService& service = *scope.read(videoExportServiceProvider);

    // A cancelled dialog gives no destination. The container's extension is added unless the name
    // already ends in it, in any letter case. Another extension, a dot in a folder name or a name
    // equal to the extension does not count.
    const std::vector<std::tuple<std::optional<QString>, ExportContainer, std::optional<QString>>> cases{
        {std::nullopt, ExportContainer::mp4, std::nullopt},
        {"/home/u/out", ExportContainer::mov, "/home/u/out.mov"},
        {"/home/u/out.mov", ExportContainer::mov, "/home/u/out.mov"},
        {"/home/u/OUT.MOV", ExportContainer::mov, "/home/u/OUT.MOV"},
        // Another extension is part of the name: the file says what it holds.
        {"/home/u/out.mp4", ExportContainer::mov, "/home/u/out.mp4.mov"},
        {"/home/u/cut.v2", ExportContainer::mp4, "/home/u/cut.v2.mp4"},
        {"/home/u/my.video/out", ExportContainer::mkv, "/home/u/my.video/out.mkv"},
        {"/home/u/mkv", ExportContainer::mkv, "/home/u/mkv.mkv"},
    };
    for (const auto& [answer, container, expected] : cases) {
        dialog->answer = answer;
        Waiter<std::optional<ExportDestination>> waiter;
        service.pickDestination(container, QStringLiteral("Save video"), QStringLiteral("clip.mov"), waiter.callback());
        const std::optional<ExportDestination>& chosen = waiter.wait().value();
        EXPECT_EQ(chosen ? std::optional<QString>(chosen->path) : std::nullopt, expected);
        EXPECT_EQ(dialog->askedTitle, "Save video");
        EXPECT_EQ(dialog->askedName, "clip.mov");
        // The dialog is always asked for the extension of the chosen container, whatever the
        // suggested name ends in.
        EXPECT_EQ(dialog->askedExtension, containerExtension(container));
    }
}

TEST(FfmpegExportService, DeliverMovesTheFileInPlace)
{
    auto service = makeService();
    struct Case {
        const char* what;
        QString from;
    };
    std::vector<Case> cases{{"same file system", tmp(QStringLiteral("deliver/temp.mp4"))}};
    struct stat shm { };
    struct stat work { };
    if (::stat("/dev/shm", &shm) == 0 && ::stat(QFile::encodeName(test::tempDir()).constData(), &work) == 0
        && shm.st_dev != work.st_dev && QFileInfo(QStringLiteral("/dev/shm")).isWritable()) {
        cases.push_back(
            Case{"across file systems",
                 QStringLiteral("/dev/shm/lirenna_video_test_%1.mp4").arg(QCoreApplication::applicationPid())});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString dest = tmp(QStringLiteral("deliver/final/out.mp4"));
        // An existing file at the destination must be replaced.
        writeFile(dest, "an older file the user chose to replace");
        writeFile(c.from, "rendered video");
        Waiter<QString> waiter;
        service->deliver(c.from, ExportDestination{dest}, waiter.callback());
        EXPECT_EQ(waiter.wait().value(), dest);
        EXPECT_EQ(readFile(dest), "rendered video");
        EXPECT_FALSE(QFileInfo::exists(c.from));
        // Only the delivered file is left in the destination folder, with no temporary files
        // beside it.
        EXPECT_EQ(QDir(QFileInfo(dest).absolutePath()).entryList(QDir::Files), QStringList{"out.mp4"});
    }

    // A destination that cannot be written is an error, and the rendered file stays.
    const QString from = tmp(QStringLiteral("deliver/temp2.mp4"));
    writeFile(from, "rendered video");
    writeFile(tmp(QStringLiteral("deliver/afile")), "x");
    Waiter<QString> waiter;
    service->deliver(from, ExportDestination{tmp(QStringLiteral("deliver/afile/out.mp4"))}, waiter.callback());
    // The destination's parent is a plain file, so the move cannot happen.
    EXPECT_FALSE(waiter.wait().ok());
    // The rendered file must survive a failed delivery.
    EXPECT_TRUE(QFileInfo::exists(from));
}

// The source's sound and subtitle tracks and frame times reach the burnt video as far
// as its container allows, and the picture is one phones and browsers play.
TEST(FfmpegExportService, KeepsWhatTheSourceHas)
{
    const QString dir = tmp(QStringLiteral("keep"));
    QDir().mkpath(dir);
    const QString srt = dir + QStringLiteral("/in.srt");
    writeFile(srt, "1\n00:00:00,000 --> 00:00:00,800\nhello\n");
    const QStringList picture{"-f", "lavfi", "-i", "testsrc2=s=160x90:r=25:d=1"};
    const QStringList sine{"-f", "lavfi", "-i", "sine=d=1"};
    // Each source is made with -v error, so the log shown on failure holds only errors.
    const auto make = [&](const QString& name, const QStringList& args) {
        const QString path = dir + u'/' + name;
        QString log;
        EXPECT_EQ(test::runFfmpeg(QStringList{"-y", "-v", "error"} + args + QStringList{path}, &log), 0)
            << name.toStdString() << ": " << log.toStdString();
        return path;
    };
    const QString fourTracks = make("four.mp4",
                                    picture + sine + sine + sine + sine
                                        + QStringList{"-map", "0", "-map", "1", "-map", "2", "-map", "3", "-map", "4",
                                                      "-c:v", "libx264", "-c:a", "aac"});
    const QString tenBit = make("ten.mkv",
                                picture + sine
                                    + QStringList{"-c:v", "libx265", "-pix_fmt", "yuv420p10le", "-x265-params",
                                                  "log-level=error", "-c:a", "aac"});
    const QString pcm = make("pcm.mov", picture + sine + QStringList{"-c:v", "libx264", "-c:a", "pcm_s16le"});
    const QString withSrt = make("subs.mkv",
                                 picture + sine
                                     + QStringList{"-i", srt, "-map", "0", "-map", "1", "-map", "2", "-c:v", "libx264",
                                                   "-c:a", "aac", "-c:s", "srt"});
    const QString movText = make("subs.mp4",
                                 picture + sine
                                     + QStringList{"-i", srt, "-map", "0", "-map", "1", "-map", "2", "-c:v", "libx264",
                                                   "-c:a", "aac", "-c:s", "mov_text"});
    // Half a second at 50 frames a second, then half a second at 25.
    const QString vfr =
        make("vfr.mkv",
             QStringList{"-f", "lavfi", "-i", "testsrc2=s=160x90:r=50:d=1", "-vf",
                         "select='lt(t\\,0.5)+not(mod(n\\,2))'", "-fps_mode", "vfr", "-c:v", "libx264"});

    // Counts matches of the pattern across the whole text.
    const auto count = [](const QString& text, const QRegularExpression& pattern) {
        int n = 0;
        for (auto it = pattern.globalMatch(text); it.hasNext(); it.next()) {
            ++n;
        }
        return n;
    };
    // The frame times of a file, in milliseconds.
    const auto frameTimes = [](const QString& path) {
        QString log;
        test::runFfmpeg({"-hide_banner", "-i", path, "-map", "0:v:0", "-vf", "showinfo", "-f", "null", "-"}, &log);
        QList<qint64> times;
        // showinfo prints a pts_time for every decoded frame. Each is rounded to whole
        // milliseconds before comparing.
        static const QRegularExpression pts(QStringLiteral(R"(pts_time:\s*([\d.]+))"));
        for (auto it = pts.globalMatch(log); it.hasNext();) {
            times << qRound64(it.next().captured(1).toDouble() * 1000);
        }
        return times;
    };
    struct Case {
        const char* what;
        QString source;
        ExportContainer container;
        QStringList present; // patterns of the output's description
        QStringList absent;
    };
    // Expected results: four AAC tracks survive in MP4, and 10-bit HEVC becomes 8-bit High-profile
    // H.264. PCM is re-encoded to AAC for MP4 but kept in MOV. Subtitles reach Matroska as SubRip,
    // including MP4 text subtitles, and are left out of MP4.
    const Case cases[] = {
        {"four sound tracks",
         fourTracks,
         ExportContainer::mp4,
         {R"(Audio: aac.*\n(.*\n)*.*Audio: aac.*\n(.*\n)*.*Audio: aac.*\n(.*\n)*.*Audio: aac)"},
         {}},
        {"10-bit HEVC", tenBit, ExportContainer::mp4, {R"(Video: h264 \(High\).*yuv420p\()"}, {"yuv420p10"}},
        {"PCM into MP4", pcm, ExportContainer::mp4, {"Audio: aac"}, {"pcm_"}},
        {"PCM into MOV", pcm, ExportContainer::mov, {"Audio: pcm_s16le"}, {}},
        {"subtitles into Matroska", withSrt, ExportContainer::mkv, {"Subtitle: subrip"}, {}},
        {"subtitles left out of MP4", withSrt, ExportContainer::mp4, {"Audio: aac"}, {"Subtitle:"}},
        {"MP4 text subtitles into Matroska", movText, ExportContainer::mkv, {"Subtitle: subrip"}, {}},
        {"variable frame rate", vfr, ExportContainer::mp4, {"Video: h264"}, {}},
    };
    const QString ass = tmp(QStringLiteral("keep/subs.ass"));
    test::writeTestAss(ass);
    auto service = makeService();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QFileInfo(c.source).isFile());
        // A numbered name per case, so no output overwrites an earlier one still being checked.
        const QString out = dir + QStringLiteral("/out%1.").arg(++n) + containerExtension(c.container);
        StreamCapture capture(
            service->exportStream(ass, test::testFontConfig(), {c.container, ExportPreset::fast}, out, c.source));
        ASSERT_TRUE(capture.wait());
        ASSERT_TRUE(capture.errors.empty()) << capture.errors.front().toString().toStdString();
        // What was left out is told, for the result's message.
        EXPECT_EQ(capture.subtitleTracksLeftOut, c.source == withSrt && c.container != ExportContainer::mkv ? 1 : 0);
        // Only the SRT source exported to MP4 should report one left-out subtitle track; every
        // other case reports 0.
        const QString description = test::probeText(out);
        for (const QString& pattern : c.present) {
            EXPECT_TRUE(QRegularExpression(pattern).match(description).hasMatch()) << pattern.toStdString() << "\n"
                                                                                   << description.toStdString();
        }
        for (const QString& text : c.absent) {
            EXPECT_FALSE(description.contains(text)) << text.toStdString() << "\n" << description.toStdString();
        }
        // Exactly one video stream, so no attached picture or extra stream was carried over.
        EXPECT_EQ(count(description, QRegularExpression(QStringLiteral("Video: "))), 1) << description.toStdString();
        if (c.source == fourTracks) {
            EXPECT_EQ(count(description, QRegularExpression(QStringLiteral("Audio: aac"))), 4)
                << description.toStdString();
        }
        if (c.source == vfr) {
            const QList<qint64> before = frameTimes(c.source);
            // At 50 frames a second, frames 0 to 24 fall before 0.5 s, which makes 25. After that
            // only the even frames from 26 to 48 are kept, which makes 12. That gives 37 frames.
            ASSERT_EQ(before.size(), 37);
            // Every frame time of the variable-rate source must survive the export unchanged.
            EXPECT_EQ(frameTimes(out), before);
        }
    }
}
