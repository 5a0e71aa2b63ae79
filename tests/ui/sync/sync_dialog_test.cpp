// The sync dialog over a real controller: the speech read from a film spoken here,
// the proposal applied as one step, and a video without audio.
#include "../../core/editor/editor_fixture.h"

#include "features/sync/sync_dialog.h"
#include "spoken_track.h"
#include "waveform/waveform_extractor.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>

#include <cerrno>
#include <csignal>

namespace lirenna::test {
namespace {

using namespace std::chrono_literals;

// Fixture over the editor test base with two helpers: one loads the spoken film's lines moved by a
// chosen offset, the other reads whether one entry of a combo box is enabled.
class SyncDialogTest : public EditorTest {
protected:
    // The film's lines, each moved by offset.
    QStringList loadFilmLines(int offsetMs)
    {
        QList<std::tuple<int, int, QString>> lines;
        for (const auto& e : spokenHarbourFilm().document->events) {
            // Event times count microseconds, so dividing by 1000 gives milliseconds before the
            // offset is added: a line at 1,500,000 us with offset 3270 loads at 4770 ms.
            lines.append({int(e->start.count() / 1000) + offsetMs, int(e->end.count() / 1000) + offsetMs, e->text});
        }
        return loadLines(lines);
    }
    bool itemEnabled(QComboBox* box, int index)
    {
        // This relies on the combo keeping a QStandardItemModel, the model a QComboBox makes by
        // default; qobject_cast yields null for any other model.
        return qobject_cast<QStandardItemModel*>(box->model())->item(index)->isEnabled();
    }
};

TEST_F(SyncDialogTest, ProposesTheOffsetOverTheSpeechAndAppliesItAsOneStep)
{
    const SpokenFilm& film = spokenHarbourFilm();
    editor().setVideoPath(film.videoPath);
    // Every line loads 3270 ms late, so the dialog should propose moving them back by about 3.27
    // s; that is why the status is matched only on its "Offset -3.2" prefix.
    loadFilmLines(3270);
    session->clock->advance(2s);
    const qsizetype depth = history().state().past.size();

    SyncDialog dialog(session->scope, nullptr, bundledFfmpeg());
    dialog.show();
    auto* apply = dialog.findChild<QPushButton*>(QStringLiteral("sync-apply"));
    auto* status = dialog.findChild<QLabel*>(QStringLiteral("sync-status"));
    // Apply stays disabled until the audio has been read and a proposal exists.
    EXPECT_FALSE(apply->isEnabled());
    // Reading and matching the film's audio can take long, so the wait allows 90 s and prints the
    // status text if it runs out.
    ASSERT_TRUE(waitUntil([&] { return dialog.proposal().has_value(); }, 90s)) << status->text().toStdString();
    ASSERT_TRUE(dialog.proposal()->canApply());
    EXPECT_TRUE(apply->isEnabled());
    EXPECT_TRUE(status->text().startsWith(QStringLiteral("Offset -3.2"))) << status->text().toStdString();
    apply->click();
    session->clock->advance(2s);

    // A line counts as placed when its new start lies within 40 ms of the film's own start at the
    // same index. At least 95 percent of lines must be placed, and integer division rounds that
    // bound down.
    int within = 0;
    const auto times = timesMs();
    for (qsizetype i = 0; i < times.size(); ++i) {
        within += std::abs(times[i].first - film.document->events[i]->start.count() / 1000) <= 40 ? 1 : 0;
    }
    EXPECT_GE(within, times.size() * 95 / 100);
    // Applying the proposal adds exactly one history step, however many lines moved.
    EXPECT_EQ(history().state().past.size(), depth + 1);
    editor().undo();
    // Undoing that one step brings the first line back to the film's start plus the 3270 ms
    // offset.
    EXPECT_EQ(timesMs().first().first, film.document->events.first()->start.count() / 1000 + 3270);
}

TEST_F(SyncDialogTest, AVideoWithoutAudioLeavesTwoLinesAndAnOffset)
{
    editor().setVideoPath(backgroundFilm(QStringLiteral("none"), 20));
    loadLines({{2000, 3000, "a"}, {4000, 5000, "b"}, {10000, 11000, "c"}});
    SyncDialog dialog(session->scope, nullptr, bundledFfmpeg());
    dialog.show();
    auto* mode = dialog.findChild<QComboBox*>(QStringLiteral("sync-mode"));
    auto* status = dialog.findChild<QLabel*>(QStringLiteral("sync-status"));
    // The first mode entry is disabled once the dialog learns the video has no audio, so waiting
    // on it keeps the status from being read before it is set.
    ASSERT_TRUE(waitUntil([&] { return !itemEnabled(mode, 0); }, 30s));
    EXPECT_EQ(status->text(), QStringLiteral("This video has no audio track."));
    EXPECT_EQ(mode->toolTip(), status->text());
    // With the first mode out of reach, the dialog falls back to the two-lines mode.
    EXPECT_EQ(mode->currentIndex(), int(SyncDialog::Mode::twoLines));

    // The first line belongs at 1 s and the last at 13 s: times stretch by 1.375 from 1 s.
    dialog.findChild<QLineEdit*>(QStringLiteral("sync-first-time"))->setText(QStringLiteral("0:00:01.00"));
    dialog.findChild<QLineEdit*>(QStringLiteral("sync-second-time"))->setText(QStringLiteral("0:00:12.00"));
    dialog.findChild<QPushButton*>(QStringLiteral("sync-apply"))->click();
    // Worked: a at 2 s maps to 1 s and c at 10 s maps to 12 s, a scale of 11/8 = 1.375. So b's
    // start of 4 s becomes 1 + 2 × 1.375 = 3.75 s, and c's end of 11 s becomes 1 + 9 × 1.375 =
    // 13.375 s.
    EXPECT_EQ(timesMs(), (QList<std::pair<qint64, qint64>>{{1000, 2375}, {3750, 5125}, {12000, 13375}}));
}

TEST_F(SyncDialogTest, CancelWhileTheAudioIsReadStopsTheReading)
{
    // A longer noisy video keeps the reader busy long enough for the cancel to land mid-read.
    editor().setVideoPath(backgroundFilm(QStringLiteral("noise"), 150));
    loadLines({{2000, 3000, "a"}, {4000, 5000, "b"}, {10000, 11000, "c"}});
    SyncDialog dialog(session->scope, nullptr, bundledFfmpeg());
    dialog.show();
    auto* reader = dialog.findChild<WaveformExtractor*>();
    ASSERT_NE(reader, nullptr);
    // Reading has begun as soon as the dialog is shown, so a live child process exists to cancel.
    ASSERT_EQ(reader->status(), WaveformStatus::reading);
    const qint64 pid = reader->processId();
    ASSERT_GT(pid, 0);
    dialog.findChild<QPushButton*>(QStringLiteral("sync-cancel"))->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(reader->status(), WaveformStatus::cancelled);
    // The child is killed and reaped.
    EXPECT_TRUE(::kill(pid_t(pid), 0) != 0 && errno == ESRCH);
    // A cancelled read leaves no proposal behind.
    EXPECT_FALSE(dialog.proposal().has_value());
}

} // namespace
} // namespace lirenna::test
