// Start-up, restore, files, drops, video, playback clock and zoom.
#include "editor_fixture.h"

#include "ass/ass_generator.h"
#include "ass/ass_parser.h"

#include <QFile>

#include <csignal>
#include <functional>

#include <sys/resource.h>
#include <sys/stat.h>

using namespace lirenna;
using namespace lirenna::test;

namespace {

// Wraps a count of milliseconds as a Duration.
Duration ms(qint64 v)
{
    return std::chrono::milliseconds(v);
}

} // namespace

TEST_F(EditorTest, StartsWithTheWelcomeDocumentAndAHistoryAtIt)
{
    const AssDocument& d = *state().document;
    ASSERT_EQ(d.events.size(), 3);
    EXPECT_EQ(d.events[0]->text, "{\\c&H00FFFFFF&\\3c&H00000000&\\bord2}Welcome to Lirenna!");
    EXPECT_EQ(d.events[1]->text, "Edit your subtitle here \\N Second line");
    EXPECT_EQ(d.events[2]->text, "{\\c&H00FFFF00&}Colorful {\\c&H00FF00FF&}and {\\c&H00FFFFFF&}mixed");
    EXPECT_EQ(timesMs(), (QList<std::pair<qint64, qint64>>{{1000, 3500}, {4000, 6000}, {7000, 10000}}));
    EXPECT_EQ(d.styles.value("Default")->outline, 3.0);
    EXPECT_EQ(d.scriptInfo->language, "en");
    EXPECT_FALSE(state().statusMessage);
    // The welcome document is where the history starts, so there is nothing to undo.
    EXPECT_FALSE(history().canUndo());
    EXPECT_TRUE(history().state().present.document->sameContent(d));
    EXPECT_EQ(state().timelinePxPerSecond, 80.0);
}

TEST(EditorLanguage, DocumentLanguageFollowsTheCatalogue)
{
    // The expected language is the catalogue's: es-419 gives "es", while zh-Hant keeps its script.
    const QList<std::pair<QString, QString>> cases{
        {"zh-Hant", "zh-Hant"}, {"es-419", "es"}, {"tr", "tr"}, {"de", "de"}};
    for (const auto& [locale, language] : cases) {
        // Each locale gets its own folder, so no run restores another's backup.
        Session s(QDir(tempDir()).filePath(QStringLiteral("lang-") + locale), locale);
        EXPECT_EQ(s.editor()._uiLanguage(), language);
        EXPECT_EQ(s.state().document->scriptInfo->language, language);
    }
}

TEST_F(EditorTest, ARestartRestoresDocumentVideoAndSaysSo)
{
    const QStringList ids = loadLines({{1000, 2000, "kept across restarts"}});
    editor().setVideoPath("/videos/holiday.mp4");
    // flush writes the backup now instead of after the debounce.
    session->backup().flush(state().document, state().videoPath);
    const QString saved = AssGenerator::generate(*state().document);
    session.reset();

    // A new Session over the same folder stands for a restart.
    session = std::make_unique<Session>(folder);
    EXPECT_EQ(AssGenerator::generate(*state().document), saved);
    EXPECT_EQ(state().videoPath, QStringLiteral("/videos/holiday.mp4"));
    EXPECT_EQ(state().statusMessage, QStringLiteral("Backup restored"));
    EXPECT_TRUE(state().selectedIds.isEmpty());
    // The history came back with the document: the load can be undone.
    EXPECT_TRUE(history().canUndo());
    EXPECT_EQ(history().state().present.videoPath, QStringLiteral("/videos/holiday.mp4"));
}

TEST_F(EditorTest, OnlyAVideoOpenedStillComesBack)
{
    // 800 ms is the backup delay after the last change, so the video path reaches the box before
    // the restart.
    editor().openDroppedFiles({"/videos/a.webm"});
    session->clock->advance(800ms);
    session.reset();
    session = std::make_unique<Session>(folder);
    EXPECT_EQ(state().videoPath, QStringLiteral("/videos/a.webm"));
}

TEST_F(EditorTest, AGarbageBackupGivesTheWelcomeDocumentAndLaterSavesWork)
{
    // The session goes first; BoxStore::init is then called again so pathOf gives this folder's
    // backup box, which is overwritten with 3000 bytes that are no backup.
    session.reset();
    BoxStore::init(folder);
    {
        QFile garbage(BoxStore::pathOf(BackupService::boxName));
        ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
        garbage.write(QByteArray(3000, '\x07'));
    }
    session = std::make_unique<Session>(folder);
    EXPECT_EQ(state().document->events.size(), 3);
    EXPECT_TRUE(std::any_of(logged.begin(), logged.end(),
                            [](const QString& m) { return m.startsWith("backup box unreadable, recreating: "); }));
    // The recreated box takes writes again: one edit, one write after 800 ms.
    editor().addSubtitle();
    session->clock->advance(800ms);
    EXPECT_EQ(session->backup().writeCount(), 1);
}

TEST_F(EditorTest, RapidEditsWriteTheBackupOnceAfterTheLast)
{
    const QStringList ids = loadLines({{0, 1000, "x"}});
    // One second lets the write from loading the lines happen, so it is in the baseline.
    session->clock->advance(1s);
    const int writes = session->backup().writeCount();
    for (int i = 0; i < 10; ++i) {
        AssEvent::Changes c;
        c.text = QStringLiteral("typed %1").arg(i);
        editor().updateEvent(ids[0], state().document->events[0]->copyWith(c));
        session->clock->advance(100ms);
    }
    // The loop already waited 100 ms after the last edit; 699 more is 799 ms, one short of the
    // delay, and the next millisecond brings the single write.
    session->clock->advance(699ms);
    EXPECT_EQ(session->backup().writeCount(), writes);
    session->clock->advance(1ms);
    EXPECT_EQ(session->backup().writeCount(), writes + 1);
    // init and restore read the box anew, so they show what was written, not what is in memory.
    session->backup().init();
    EXPECT_EQ(session->backup().restore()->events.first()->text, "typed 9");
}

TEST_F(EditorTest, DropsOpenVideosAndSubtitlesAndListWhatWasNot)
{
    const QString srt = writeFile("b.srt", test::readData("editor/two_lines.srt"));
    const QString ass = writeFile("c.ass", test::readData("editor/three_lines.ass"));
    const QString notes = writeFile("notes.txt", "hello");
    const QString font = writeFile("Broken.ttf", "not a font");

    // a.MKV does not exist; an upper-case video extension is enough to open it, and the status
    // names the files in the order dropped.
    editor().openDroppedFiles({file("a.MKV"), srt});
    EXPECT_EQ(state().statusMessage, QStringLiteral("Opened: a.MKV, b.srt"));
    EXPECT_EQ(state().videoPath, file("a.MKV"));
    EXPECT_EQ(texts(), (QStringList{"Hello\\NWorld", "Second"}));

    editor().openDroppedFiles({notes, ass});
    // What opened and what did not are joined with " · ".
    EXPECT_EQ(state().statusMessage, QStringLiteral("Opened: c.ass · Unsupported file: notes.txt"));
    EXPECT_EQ(state().document->events.size(), 3);

    // Without a font library every font is unsupported; with one, what it refuses is.
    editor().openDroppedFiles({font});
    EXPECT_EQ(state().statusMessage, QStringLiteral("Unsupported file: Broken.ttf"));
    // The font service gives a family name or nullopt for a refused file.
    session->services->importFontFile = [](const QString& path) -> std::optional<QString> {
        if (path.endsWith("Broken.ttf")) {
            return std::nullopt;
        }
        return QStringLiteral("Family");
    };
    // Good.otf need not exist, as the service answers for it; ".ttf" is refused although this
    // service would accept it, so the controller turns it away itself.
    editor().openDroppedFiles({font, file("Good.otf"), file(".ttf")});
    EXPECT_EQ(state().statusMessage, QStringLiteral("Opened: Good.otf · Unsupported file: Broken.ttf, .ttf"));

    // An empty drop sets the status to an empty string, not to no message.
    editor().openDroppedFiles({});
    EXPECT_EQ(state().statusMessage, QString(""));
}

TEST_F(EditorTest, SubtitleFilesAreReadAsSrtByExtensionInAnyCase)
{
    const QString path = writeFile("clip.SRT", test::readData("editor/two_lines.srt"));
    editor().importSubtitleFile(path);
    // The upper-case .SRT extension is enough to read the file as SRT; the language comes from the
    // English catalogue.
    EXPECT_EQ(timesMs(), (QList<std::pair<qint64, qint64>>{{1000, 2500}, {3000, 4000}}));
    EXPECT_EQ(state().document->scriptInfo->language, "en");
}

// A typing slip of 999999999 hours is set to 99:59:59.99, which the timeline can show,
// and the import says so; the other lines keep their times.
TEST_F(EditorTest, AbsurdTimesAreSetToTheLatestShownTimeAndTold)
{
    const QString path = writeFile("far.srt",
                                   "1\n00:00:01,000 --> 00:00:02,000\nHello\n\n2\n999999999:00:00,000 --> "
                                   "999999999:00:01,000\nFar\n\n3\n00:00:05,000 --> 00:00:06,000\nLast\n");
    editor().importSubtitleFile(path);
    // 99:59:59.99 is 10 ms short of 100 hours.
    const qint64 latest = (100LL * 3600 - 0.01) * 1000;
    // The far line comes last, after the line at 5 s, so lines are placed by time.
    EXPECT_EQ(timesMs(), (QList<std::pair<qint64, qint64>>{{1000, 2000}, {5000, 6000}, {latest, latest}}));
    EXPECT_EQ(state().statusMessage,
              QStringLiteral("3 lines imported from far.srt · 1 line had a time past 99:59:59.99, now set to it"));
}

TEST_F(EditorTest, AnImportIsUndoneByOneUndo)
{
    const AssDocumentPtr before = state().document;
    // The answer is queued before importAss opens its dialog.
    session->dialogs->answers.push_back(writeFile("c.ass", test::readData("editor/three_lines.ass")));
    editor().importAss();
    EXPECT_EQ(texts().last(), "Third line");
    EXPECT_EQ(session->dialogs->lastPatterns, (QStringList{"*.ass", "*.srt"}));
    EXPECT_EQ(session->dialogs->lastFilterName, QStringLiteral("Subtitles"));
    editor().undo();
    EXPECT_TRUE(state().document->sameContent(*before));
    EXPECT_EQ(state().statusMessage, QStringLiteral("Undone"));
    editor().redo();
    EXPECT_EQ(texts().last(), "Third line");
    EXPECT_EQ(state().statusMessage, QStringLiteral("Redone"));
}

TEST_F(EditorTest, BadImportsAreReportedAndLeaveTheDocumentAlone)
{
    // Bytes of (i × 37) mod 256: non-text content under an .ass name.
    QByteArray binary(4096, '\0');
    for (int i = 0; i < binary.size(); ++i) {
        binary[i] = static_cast<char>((i * 37) % 256);
    }
    const QString big = file("huge.ass");
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(100ll * 1024 * 1024)); // sparse: 100 MB without writing them
    }
    // A folder named like a subtitle file, then a link whose target does not exist.
    QDir().mkpath(file("folder.ass"));
    QFile::link(file("gone.ass"), file("dangling.ass"));
    // A named pipe with no writer: reading it would block the window for good.
    ASSERT_EQ(mkfifo(QFile::encodeName(file("pipe.srt")).constData(), 0600), 0);
    const QList<QString> paths{writeFile("picture.ass", binary),
                               writeFile("empty.srt", {}),
                               file("folder.ass"),
                               file("missing.ass"),
                               file("dangling.ass"),
                               big,
                               file("pipe.srt")};
    for (const QString& path : paths) {
        const AssDocumentPtr before = state().document;
        const auto past = history().state().past.size();
        session->dialogs->answers.push_back(path);
        editor().importAss();
        // The same document object is kept, not an equal copy; no history step is added.
        EXPECT_EQ(state().document, before) << path.toStdString();
        EXPECT_EQ(history().state().past.size(), past);
        EXPECT_EQ(state().statusMessage, QStringLiteral("Unsupported file: ") + QFileInfo(path).fileName());
        EXPECT_TRUE(logged.last().startsWith(QStringLiteral("import failed for ") + path + ": "))
            << logged.last().toStdString();
    }
    session->dialogs->answers.push_back(std::nullopt); // cancel
    const auto status = state().statusMessage;
    editor().importAss();
    EXPECT_EQ(state().statusMessage, status);
    // A good file chosen after a bad one: no message about the bad one stays.
    session->dialogs->answers.push_back(writeFile("good.ass", test::readData("editor/three_lines.ass")));
    editor().importAss();
    EXPECT_EQ(texts().last(), "Third line");
    EXPECT_EQ(state().statusMessage, QStringLiteral("3 lines imported from good.ass"));
}

TEST_F(EditorTest, ExportWritesTheDocumentWhenTheDialogDidNot)
{
    // With nothing opened or saved yet, Save asks and proposes "lirenna.ass".
    const QString target = file("out.ass");
    session->dialogs->answers.push_back(target);
    EXPECT_TRUE(editor().exportAss());
    EXPECT_EQ(session->dialogs->lastTitle, "Save ASS file");
    EXPECT_EQ(session->dialogs->lastProposedName, "lirenna.ass");
    EXPECT_EQ(session->dialogs->lastFilterName, "ASS subtitles");
    EXPECT_EQ(session->dialogs->lastPatterns, QStringList{"*.ass"});
    // The fake dialog writes nothing, so the file on disk is the controller's own write, without a
    // UTF-8 byte-order mark.
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_EQ(bytes, AssGenerator::generate(*state().document).toUtf8());
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(state().statusMessage, QStringLiteral("ASS exported: ") + target);
    // Exporting changes no history.
    EXPECT_FALSE(history().canUndo());

    EXPECT_FALSE(editor().saveAssAs()); // cancelled
    session->dialogs->answers.push_back(file("no/such/folder/out.ass"));
    // A folder that does not exist makes the write fail.
    EXPECT_FALSE(editor().saveAssAs());
    EXPECT_TRUE(state().statusMessage->startsWith("Couldn't export ASS: "));
    EXPECT_EQ(editor().savePath(), target); // a failed Save as keeps the file Save writes to
}

TEST_F(EditorTest, SaveWritesBackToTheOpenedFileAndSaveAsAlwaysAsks)
{
    const QString opened = writeFile("c.ass", test::readData("editor/three_lines.ass"));
    session->dialogs->answers.push_back(opened);
    editor().importAss();
    EXPECT_EQ(state().statusMessage, QStringLiteral("3 lines imported from c.ass"));
    // Right after an import nothing is unsaved; one added line changes that.
    EXPECT_FALSE(editor().hasUnsavedChanges());
    editor().addSubtitle();
    EXPECT_TRUE(editor().hasUnsavedChanges());
    const auto written = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };

    // Save: straight back into the opened file.
    EXPECT_TRUE(editor().exportAss());
    EXPECT_EQ(session->dialogs->saveDialogs, 0);
    EXPECT_EQ(written(opened), AssGenerator::generate(*state().document).toUtf8());
    EXPECT_EQ(state().statusMessage, QStringLiteral("ASS exported: ") + opened);
    EXPECT_FALSE(editor().hasUnsavedChanges());

    // Save as: asks, proposing the current file; then Save follows the new file.
    const QString other = file("other.ass");
    session->dialogs->answers.push_back(other);
    // Save as asks every time, proposing the opened path; afterwards Save writes to other.ass
    // without asking (saveDialogs stays 1).
    EXPECT_TRUE(editor().saveAssAs());
    EXPECT_EQ(session->dialogs->saveDialogs, 1);
    EXPECT_EQ(session->dialogs->lastProposedName, opened);
    editor().addSubtitle();
    EXPECT_TRUE(editor().exportAss());
    EXPECT_EQ(session->dialogs->saveDialogs, 1);
    EXPECT_EQ(written(other), AssGenerator::generate(*state().document).toUtf8());
    EXPECT_NE(written(opened), written(other));
}

static QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST_F(EditorTest, AnSrtIsSavedBackAsSrtAndExportsSayWhatTheyLoseFirst)
{
    // Two blocks are unreadable: "not a subtitle" and the one with "broken --> time".
    const QByteArray srt = "1\n00:00:01,000 --> 00:00:02,000\n<i>One</i>\n\nnot a subtitle\n\n"
                           "2\n00:00:03,000 --> 00:00:04,000\nTwo\n\n3\nbroken --> time\nThree\n";
    const QString path = writeFile("My clip.v2.srt", srt);
    session->dialogs->answers.push_back(path);
    editor().importAss();
    // SRT italics are read as {\i1}…{\i0}.
    EXPECT_EQ(texts(), (QStringList{"{\\i1}One{\\i0}", "Two"}));
    EXPECT_EQ(state().statusMessage,
              QStringLiteral("2 lines imported from My clip.v2.srt · 2 blocks could not be read"));

    // Save writes the SRT back without a question while nothing would be lost.
    const AssEventPtr two = state().document->events[1];
    editor().updateEvent(two->id, two->copyWith({.text = QStringLiteral("Two, edited")}));
    EXPECT_TRUE(editor().exportAss());
    EXPECT_EQ(session->dialogs->saveDialogs, 0);
    EXPECT_TRUE(session->dialogs->questions.isEmpty());
    // Save writes back SRT: the italics return as <i>, and the unreadable blocks are not written.
    EXPECT_EQ(readFile(path),
              QByteArray("1\n00:00:01,000 --> 00:00:02,000\n<i>One</i>\n\n"
                         "2\n00:00:03,000 --> 00:00:04,000\nTwo, edited\n\n"));
    EXPECT_FALSE(editor().hasUnsavedChanges());

    // A position SRT cannot hold: the question names it, and declining writes nothing.
    editor().updateEvent(two->id, two->copyWith({.text = QStringLiteral("{\\pos(10,20)}Two")}));
    session->dialogs->confirmAnswers.push_back(false);
    // Declining the question makes the export return false and leaves the file as it was.
    EXPECT_FALSE(editor().exportAss());
    ASSERT_EQ(session->dialogs->questions.size(), 1);
    EXPECT_EQ(
        session->dialogs->questions[0],
        QStringLiteral("Export as SRT? | SRT cannot keep everything of these lines:\n• Position: 1 line | Export"));
    EXPECT_TRUE(readFile(path).contains("Two, edited"));

    // Export WebVTT asks where, beside the imported file, and Save still writes the SRT.
    session->dialogs->answers.push_back(file("My clip.v2.vtt"));
    EXPECT_TRUE(editor().exportSubtitles(SubtitleFormat::webVtt));
    EXPECT_EQ(session->dialogs->lastProposedName, file("My clip.v2.vtt"));
    EXPECT_EQ(session->dialogs->lastPatterns, QStringList{QStringLiteral("*.vtt")});
    EXPECT_EQ(session->dialogs->lastFilterName, QStringLiteral("WebVTT subtitles"));
    EXPECT_TRUE(readFile(file("My clip.v2.vtt")).startsWith("WEBVTT\n"));
    EXPECT_EQ(editor().savePath(), path);
    EXPECT_EQ(state().statusMessage, QStringLiteral("WebVTT exported: ") + file("My clip.v2.vtt"));
}

TEST_F(EditorTest, WithoutAnImportTheVideoNamesTheProposedFile)
{
    editor().setVideoPath(QStringLiteral("/videos/My Film.final.mp4"));
    // Nothing is queued, so the dialog cancels; what counts is the proposed name, where only the
    // last suffix of the video is replaced: "My Film.final.mp4" becomes "My Film.final.ass".
    EXPECT_FALSE(editor().exportAss());
    EXPECT_EQ(session->dialogs->lastProposedName, QStringLiteral("/videos/My Film.final.ass"));
}

TEST_F(EditorTest, ImportingOverUnsavedChangesAsksFirst)
{
    const QString c = writeFile("c.ass", test::readData("editor/three_lines.ass"));
    const QString b = writeFile("b.srt", test::readData("editor/two_lines.srt"));
    // The welcome document holds nothing of the user's: no question.
    session->dialogs->answers.push_back(c);
    editor().importAss();
    EXPECT_TRUE(session->dialogs->questions.isEmpty());

    editor().addSubtitle();
    const AssDocumentPtr edited = state().document;
    session->dialogs->answers.push_back(b);
    // Declined: the document object stays the one edited.
    session->dialogs->confirmAnswers.push_back(false);
    editor().importAss();
    ASSERT_EQ(session->dialogs->questions.size(), 1);
    EXPECT_EQ(session->dialogs->questions.last(),
              QStringLiteral("Replace unsaved subtitles? | The current subtitles have changes that were not saved. "
                             "Import b.srt instead? | Import"));
    EXPECT_EQ(state().document, edited);
    session->dialogs->confirmAnswers.push_back(false);
    // A declined drop still opens the video; the status names only clip.mkv, and a second question
    // was asked.
    editor().openDroppedFiles({b, file("clip.mkv")});
    EXPECT_EQ(state().document, edited);
    EXPECT_EQ(state().statusMessage, QStringLiteral("Opened: clip.mkv"));
    EXPECT_EQ(session->dialogs->questions.size(), 2);

    // Saved changes are not asked about; agreeing imports.
    session->dialogs->answers.push_back(file("saved.ass"));
    // After saving, nothing is unsaved, so the drop that follows imports without a question.
    ASSERT_TRUE(editor().saveAssAs());
    editor().openDroppedFiles({b});
    EXPECT_EQ(session->dialogs->questions.size(), 2);
    EXPECT_EQ(texts(), (QStringList{"Hello\\NWorld", "Second"}));
    editor().addSubtitle();
    // A new edit makes the next import ask; the confirm queue is empty, so the answer is yes.
    session->dialogs->answers.push_back(c);
    editor().importAss();
    EXPECT_EQ(session->dialogs->questions.size(), 3);
    EXPECT_EQ(texts().last(), "Third line");

    // Without anyone to ask, the import goes on: it stays one undo away.
    session->services->dialogs = nullptr;
    editor().addSubtitle();
    editor().openDroppedFiles({b});
    EXPECT_EQ(state().document->events.size(), 2);
    editor().undo();
    EXPECT_EQ(state().document->events.size(), 4);
}

TEST_F(EditorTest, SavingOntoAFullDiskFailsAndLeavesNothing)
{
    // A file size limit stands in for a full disk: writes beyond it fail (EFBIG) as they would with ENOSPC.
    const QString dir = file("full");
    QDir().mkpath(dir);
    const QByteArray bytes(4000, 'x'); // less than the file buffer: it reaches the disk only when flushed
    struct rlimit old { };
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Exceeding the file size limit raises SIGXFSZ, which would end the process; ignored, the
    // write fails with an error instead.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // 1024 bytes is below the 4000 to be written, so the write must fail.
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool threw = false;
    try {
        writeFileAtomically(dir + QStringLiteral("/out.ass"), bytes);
    } catch (const std::exception&) {
        threw = true;
    }
    // The old limit and handler come back right after the write, so nothing after it runs under
    // the small limit.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_TRUE(threw);
    // Hidden files are listed too, so a left-over temporary file would also fail the check.
    EXPECT_TRUE(QDir(dir).entryList(QDir::Files | QDir::Hidden).isEmpty())
        << QDir(dir).entryList(QDir::Files).join(' ').toStdString();
}

TEST_F(EditorTest, PickVideoAndDuration)
{
    // A message about the old video is set first; picking a new video clears it.
    editor().setStatus(QStringLiteral("Couldn't open video: old.mp4"));
    session->dialogs->answers.push_back(QStringLiteral("/v/film.mkv"));
    editor().pickVideo();
    EXPECT_EQ(state().videoPath, QStringLiteral("/v/film.mkv"));
    EXPECT_EQ(state().statusMessage, std::nullopt); // the old video's message went with it
    EXPECT_TRUE(session->dialogs->lastPatterns.contains("*.mkv"));
    EXPECT_EQ(session->dialogs->lastTitle, QStringLiteral("Choose video"));
    EXPECT_EQ(session->dialogs->lastFilterName, QStringLiteral("Videos"));
    // Choosing a video is not an undo step.
    EXPECT_FALSE(history().canUndo());
    int changes = 0;
    QObject::connect(&editor(), &EditorController::changed, [&] { ++changes; });
    // The same duration twice emits changed only once.
    editor().setVideoDuration(ms(5000));
    editor().setVideoDuration(ms(5000));
    EXPECT_EQ(changes, 1);
    editor().setVideoDuration(std::nullopt);
    EXPECT_FALSE(state().videoDuration);
}

TEST_F(EditorTest, PlaybackClockTicksEvery100MsAndStopsAfterTenMinutes)
{
    editor().togglePlay();
    EXPECT_TRUE(state().isPlaying);
    // Ten ticks of 100 ms move the playhead to 1000 ms; while paused, advancing moves nothing.
    session->clock->advance(1000ms);
    EXPECT_EQ(state().playhead, ms(1000));
    editor().togglePlay();
    session->clock->advance(1000ms);
    EXPECT_EQ(state().playhead, ms(1000));
    EXPECT_FALSE(state().isPlaying);

    // One tick from 599 950 ms crosses ten minutes (600 000 ms): playback stops, the playhead goes
    // back to 0, and later time moves nothing.
    editor().setPlayhead(ms(599'950));
    editor().togglePlay();
    session->clock->advance(100ms);
    EXPECT_FALSE(state().isPlaying);
    EXPECT_EQ(state().playhead, ms(0));
    session->clock->advance(1000ms);
    EXPECT_EQ(state().playhead, ms(0));

    // The video drives the playhead: no clock of our own.
    editor().togglePlay();
    // With the video as clock no timer of the editor is active, so advancing leaves the playhead
    // where it is.
    editor().setVideoClock(true);
    session->clock->advance(1000ms);
    EXPECT_EQ(state().playhead, ms(0));
    EXPECT_TRUE(state().isPlaying);
    EXPECT_EQ(session->clock->activeCount(), 0);
}

TEST_F(EditorTest, ZoomIsClamped)
{
    // Zoom is held within 0.01 to 400 px per second: 1000 gives 400, 0 and −5 give 0.01, and 123.5
    // stays as it is.
    const QList<std::pair<double, double>> cases{{1000, 400}, {0, 0.01}, {-5, 0.01}, {123.5, 123.5}};
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(editor().setZoom(in).timelinePxPerSecond, out) << in;
    }
}

TEST_F(EditorTest, RemuxResultAppliesOnlyWhileTheVideoIsCurrent)
{
    std::function<void(QString)> finish;
    std::function<void(QString)> fail;
    QString target;
    // The fake keeps the callbacks, so the test decides when a remux finishes or fails.
    session->services->remuxForPlayback = [&](const QString&, const QString& t, auto done, auto failed) {
        target = t;
        finish = done;
        fail = failed;
    };
    editor().setVideoPath("/v/raw.avi");
    editor().remuxVideoForPreview("/v/raw.avi");
    EXPECT_TRUE(target.endsWith("/lirenna_playback"));
    // The video is still raw.avi, so the result replaces it.
    finish("/tmp/lirenna_playback/raw.mp4");
    EXPECT_EQ(state().videoPath, QStringLiteral("/tmp/lirenna_playback/raw.mp4"));

    editor().setVideoPath("/v/other.avi");
    editor().remuxVideoForPreview("/v/other.avi");
    // The video changes before the remux of other.avi ends; its late result and late failure must
    // change neither the video nor the status.
    editor().setVideoPath("/v/third.mp4");
    finish("/tmp/lirenna_playback/other.mp4");
    fail("late failure");
    EXPECT_EQ(state().videoPath, QStringLiteral("/v/third.mp4"));
    EXPECT_NE(state().statusMessage, QStringLiteral("Couldn't open video: other.avi"));

    // A failure while third.mp4 is still the video is reported and logged.
    editor().remuxVideoForPreview("/v/third.mp4");
    fail("codec not supported");
    EXPECT_EQ(state().statusMessage, QStringLiteral("Couldn't open video: third.mp4"));
    EXPECT_TRUE(logged.last().startsWith("remux for preview failed for /v/third.mp4: "));
}

TEST_F(EditorTest, RepairsAfterOpeningAreOneMoreStepWithTheirMessage)
{
    // Repairs only a document whose first line starts with "old": the text becomes "new" and one
    // message is added.
    session->services->repairDocument = [](const AssDocument& d) {
        DocumentRepair r;
        if (!d.events.isEmpty() && d.events.first()->text.startsWith("old")) {
            AssEvent::Changes c;
            c.text = "new";
            auto events = d.events;
            events[0] = events[0]->copyWith(c);
            r.document = d.copyWith(events);
            r.messages << "Repaired 1 old transition line";
        }
        return r;
    };
    editor().importSubtitleFile(writeFile("old.srt", "1\n00:00:01,000 --> 00:00:02,000\nold text\n"));
    EXPECT_EQ(texts(), QStringList{"new"});
    // The import and the repair are two steps: the first undo gives back "old text", the second
    // the welcome document.
    EXPECT_EQ(state().statusMessage, QStringLiteral("1 line imported from old.srt · Repaired 1 old transition line"));
    editor().undo();
    EXPECT_EQ(texts(), QStringList{"old text"});
    editor().undo();
    EXPECT_EQ(state().document->events.size(), 3); // the welcome document

    // A restore that needs a repair says both.
    session->backup().flush(
        AssParser::parse(QStringLiteral("[Events]\nDialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,old\n")),
        std::nullopt);
    auto repair = session->services->repairDocument;
    session.reset();
    session = std::make_unique<Session>(folder);
    // Set before the first state() call, the read that creates the controller and makes it
    // restore.
    session->services->repairDocument = repair;
    EXPECT_EQ(state().statusMessage, QStringLiteral("Backup restored · Repaired 1 old transition line"));
    EXPECT_EQ(texts(), QStringList{"new"});
}

TEST_F(EditorTest, RemuxFailureThroughTheExportServiceIsReported)
{
    const QString junk = writeFile("junk.avi", QByteArray(2048, 'j'));
    editor().setVideoPath(junk);
    editor().remuxVideoForPreview(junk);
    // The real export service does the work, so the test waits up to 60 s for the status.
    ASSERT_TRUE(waitUntil([&] { return state().statusMessage.has_value(); }, std::chrono::seconds(60)));
    EXPECT_EQ(state().statusMessage, QStringLiteral("Couldn't open video: junk.avi"));
    // A failed remux leaves the video path as it was.
    EXPECT_EQ(state().videoPath, junk);
}

// Each change names the parts it touched; a command that changes nothing says nothing.
TEST_F(EditorTest, ChangesNameWhatTheyTouched)
{
    const QStringList ids = loadLines({{0, 1000, "a"}, {2000, 3000, "b"}});
    // Set before connecting, so this change is not counted.
    editor().setPlayhead(ms(500));
    QList<EditorChanges> seen;
    QObject::connect(&editor(), &EditorController::changed, [&](EditorChanges what) { seen << what; });
    const std::pair<std::function<void()>, EditorChanges> cases[] = {
        {[&] { editor().setPlayhead(ms(700)); }, EditorChange::playhead},
        {[&] { editor().select(ids[0]); }, EditorChange::selection},
        {[&] { editor().setTimelineMultiSelect(true); }, EditorChange::selection},
        {[&] { editor().setZoom(120); }, EditorChange::zoom},
        {[&] { editor().setStatus(QStringLiteral("hello")); }, EditorChange::status},
        {[&] { editor().setVideoPath(QStringLiteral("/v/film.mkv")); }, EditorChange::video},
        {[&] { editor().setVideoDuration(ms(9000)); }, EditorChange::video},
        // An edit ends the status message.
        {[&] { editor().shiftEvent(ids[1], ms(1000)); }, EditorChange::document | EditorChange::status},
        {[&] { editor().addSubtitle(); }, EditorChange::document | EditorChange::selection},
        {[&] { editor().undo(); }, EditorChange::document | EditorChange::selection | EditorChange::status},
        {[&] { editor().togglePlay(); }, EditorChange::playback},
        {[&] { session->clock->advance(100ms); }, EditorChange::playhead},
        {[&] { editor().togglePlay(); }, EditorChange::playback},
    };
    for (const auto& [command, expected] : cases) {
        seen.clear();
        command();
        // Each command emits changed exactly once, with every part it touched combined in one
        // value.
        ASSERT_EQ(seen.size(), 1);
        EXPECT_EQ(seen.first(), expected) << seen.first().toInt();
    }
    // Nothing changed, nothing said.
    seen.clear();
    // Each command repeats what is already there: the same playhead, zoom and status text, an
    // empty selection, and a shift of 0; none may emit.
    editor().setPlayhead(state().playhead);
    editor().clearSelection(); // the undo emptied it
    editor().setZoom(120);
    editor().setStatus(QStringLiteral("Undone"));
    editor().shiftEvent(ids[1], ms(0));
    EXPECT_TRUE(seen.isEmpty()) << seen.size();
}
