// The export's dialogs on their own: remembered options, progress text and bar,
// the failure report, and pictures of each in English and Arabic.
#include "export_flow_fixture.h"

#include "features/export/export_failure_dialog.h"
#include "features/export/export_options_dialog.h"
#include "features/export/export_progress_dialog.h"
#include "features/locale/ui_locale.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTest>

namespace lirenna::test {
namespace {

// Looks up the localization catalogue for a language tag such as "en" or "ar"; callers dereference
// the result, so every tag used here must have a catalogue.
std::shared_ptr<const AppLocalizations> catalogue(const QString& tag)
{
    return lookupAppLocalizations(AppLocale::fromTag(tag));
}

TEST(ExportProgressText, ShareAndSpeed)
{
    struct Case {
        std::optional<FfmpegProgress> progress;
        QString text;
    };
    // Each case pairs a report (share of the run, then speed factor or none) with its text: share
    // times 100 with one decimal and a percent sign, then two spaces and the speed with one
    // decimal and an x. 0.425 shows as 42.5%, 0.25 shows as 0.3x. With no speed only the share
    // remains, and no report at all gives an empty string.
    const Case cases[] = {
        {FfmpegProgress{0.5, 2.0}, QStringLiteral("50.0%  2.0x")},
        {FfmpegProgress{0.5, std::nullopt}, QStringLiteral("50.0%")},
        {FfmpegProgress{0.425, 1.3}, QStringLiteral("42.5%  1.3x")},
        {FfmpegProgress{0.0, 0.25}, QStringLiteral("0.0%  0.3x")},
        {FfmpegProgress{1.0, std::nullopt}, QStringLiteral("100.0%")},
        {std::nullopt, QString()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(exportProgressText(c.progress), c.text);
    }
}

TEST(ExportPrefsTest, UnknownOrMissingNamesReadAsDefaults)
{
    struct Case {
        std::optional<QString> format;
        std::optional<QString> preset;
        ExportOptions expected;
    };
    // Each name is read on its own: unknown or missing ones fall back to mp4 and standard. An
    // unknown format ("avi") still keeps a known preset ("fast"), and the reverse ("best") keeps
    // mov. Matching is case-sensitive, so "MKV" falls back to mp4, and an empty preset falls back
    // to standard.
    const Case cases[] = {
        {std::nullopt, std::nullopt, {ExportContainer::mp4, ExportPreset::standard}},
        {QStringLiteral("mkv"), QStringLiteral("quality"), {ExportContainer::mkv, ExportPreset::quality}},
        {QStringLiteral("avi"), QStringLiteral("fast"), {ExportContainer::mp4, ExportPreset::fast}},
        {QStringLiteral("mov"), QStringLiteral("best"), {ExportContainer::mov, ExportPreset::standard}},
        {QStringLiteral("MKV"), QString(), {ExportContainer::mp4, ExportPreset::standard}},
    };
    for (const Case& c : cases) {
        // Both keys are cleared before every case so a value stored by the previous case cannot
        // leak into this one.
        Preferences::remove(ExportPrefs::formatKey);
        Preferences::remove(ExportPrefs::presetKey);
        if (c.format) {
            Preferences::setString(ExportPrefs::formatKey, *c.format);
        }
        if (c.preset) {
            Preferences::setString(ExportPrefs::presetKey, *c.preset);
        }
        // The streamed format names the failing case; "-" marks a missing format.
        EXPECT_EQ(ExportPrefs::load(), c.expected) << c.format.value_or("-").toStdString();
    }
    // save writes the same lower-case names that load reads back.
    ExportPrefs::save({ExportContainer::mov, ExportPreset::quality});
    EXPECT_EQ(Preferences::getString(ExportPrefs::formatKey), QStringLiteral("mov"));
    EXPECT_EQ(Preferences::getString(ExportPrefs::presetKey), QStringLiteral("quality"));
    // Clears both keys again so no remembered options outlive this test.
    Preferences::remove(ExportPrefs::formatKey);
    Preferences::remove(ExportPrefs::presetKey);
}

TEST(ExportFailureText, OneTextPerCodeAndTheDetailAfterABlankLine)
{
    const auto l10n = catalogue(QStringLiteral("en"));
    // One heading per code; invalidAss reads as a missing subtitle file, and unknown gives the
    // generic "Export failed".
    const std::pair<ExportErrorCode, QString> texts[] = {
        {ExportErrorCode::fileNotFound, QStringLiteral("Video file not found")},
        {ExportErrorCode::invalidAss, QStringLiteral("Subtitle file not found")},
        {ExportErrorCode::codecError, QStringLiteral("FFmpeg couldn't process the video")},
        {ExportErrorCode::ffmpegMissing, QStringLiteral("The bundled FFmpeg couldn't be found")},
        {ExportErrorCode::cancelled, QStringLiteral("Export cancelled")},
        {ExportErrorCode::unknown, QStringLiteral("Export failed")},
    };
    for (const auto& [code, text] : texts) {
        EXPECT_EQ(_exportErrorText(*l10n, code), text);
    }
    // With a detail, the text is the heading, one blank line, then the detail lines exactly as
    // given.
    EXPECT_EQ(exportFailureText(*l10n, ExportException(ExportErrorCode::codecError, "FFmpeg failed", "line 1\nline 2")),
              QStringLiteral("FFmpeg couldn't process the video\n\nline 1\nline 2"));
    // Without a detail only the heading remains, with no trailing newlines.
    EXPECT_EQ(exportFailureText(*l10n, ExportException(ExportErrorCode::unknown, "Export failed")),
              QStringLiteral("Export failed"));
    // A known reason leads, on the first line.
    EXPECT_EQ(
        exportFailureText(*l10n,
                          ExportException(ExportErrorCode::codecError, "FFmpeg failed", "frame=1\nError closing file",
                                          "No space left on device")),
        QStringLiteral("FFmpeg couldn't process the video: No space left on device\n\nframe=1\nError closing file"));
}

// Reuses the export flow fixture for its theme, temporary folders and shown screen widget; these
// tests build the dialogs themselves instead of going through the flow.
class ExportDialogs : public ExportFlowTest { };

TEST_F(ExportDialogs, ProgressRunsWithoutGoalUntilAShareArrivesAndOnlyTheFlowClosesIt)
{
    const auto l10n = catalogue(QStringLiteral("en"));
    // The value the dialog watches; the checks right after each set() show the dialog follows it
    // at once, without an event-loop turn.
    ExportProgressValue value;
    int cancels = 0;
    // Parented to the screen and deleted on close, so the QPointer below tells whether the dialog
    // still exists.
    auto* dialog = new ExportProgressDialog(
        *l10n, &value, [&] { ++cancels; }, screen.get());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QDialog> alive(dialog);
    dialog->open();
    auto* bar = dialog->findChild<QProgressBar*>(QStringLiteral("export-progress-bar"));
    auto* text = dialog->findChild<QLabel*>(QStringLiteral("export-progress-text"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Exporting…"));
    // A maximum of 0 puts the QProgressBar in its busy mode, with no goal to fill.
    EXPECT_EQ(bar->maximum(), 0) << "no report yet";
    value.set(FfmpegProgress{0.0, 1.5});
    EXPECT_EQ(bar->maximum(), 0) << "a share of 0 says nothing yet";
    EXPECT_EQ(text->text(), QStringLiteral("0.0%  1.5x"));
    value.set(FfmpegProgress{0.425, 1.3});
    EXPECT_GT(bar->maximum(), 0);
    // Only the ratio is checked, so any maximum passes as long as value divided by maximum lies
    // within 0.001 of 0.425.
    EXPECT_NEAR(double(bar->value()) / bar->maximum(), 0.425, 0.001);
    EXPECT_EQ(text->text(), QStringLiteral("42.5%  1.3x"));

    // Neither Escape nor close() may end the dialog: after the queued events run, the pointer must
    // still be set and the window shown.
    QTest::keyClick(dialog, Qt::Key_Escape);
    dialog->close();
    QCoreApplication::processEvents();
    ASSERT_TRUE(alive);
    EXPECT_TRUE(dialog->isVisible());

    auto* cancel = dialog->findChild<QAbstractButton*>(QStringLiteral("export-progress-cancel"));
    EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
    cancel->click();
    // The answer is at once, before FFmpeg has stopped; reports still arriving do
    // not take it back.
    EXPECT_EQ(text->text(), QStringLiteral("Cancelling…"));
    value.set(FfmpegProgress{0.5, 1.3});
    EXPECT_EQ(text->text(), QStringLiteral("Cancelling…"));
    // A second click must not call the cancel callback again, so cancels stays at 1.
    cancel->click();
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(dialog->isVisible()) << "stays until the flow closes it";
    // finish() is the flow's way to end the dialog; the QPointer clearing shows the widget was
    // then deleted.
    dialog->finish();
    EXPECT_TRUE(waitUntil([&] { return !alive; }));
}

TEST_F(ExportDialogs, FailureReportIsSelectableText)
{
    const auto l10n = catalogue(QStringLiteral("en"));
    ExportFailureDialog dialog(*l10n, ExportException(ExportErrorCode::codecError, "FFmpeg failed", "a\nb"),
                               screen.get());
    auto* body = dialog.findChild<QPlainTextEdit*>(QStringLiteral("export-failure-text"));
    ASSERT_NE(body, nullptr);
    // Read-only yet selectable by mouse and keyboard, so the FFmpeg lines can be copied out of the
    // report.
    EXPECT_TRUE(body->isReadOnly());
    EXPECT_TRUE(body->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_TRUE(body->textInteractionFlags() & Qt::TextSelectableByKeyboard);
    // Same shape as exportFailureText: heading, blank line, then the detail lines.
    EXPECT_EQ(body->toPlainText(), QStringLiteral("FFmpeg couldn't process the video\n\na\nb"));
    EXPECT_EQ(dialog.findChild<QAbstractButton*>(QStringLiteral("export-failure-close"))->text(),
              QStringLiteral("Close"));
}

// Pictures to look at: the options, progress and failure dialogs in English and
// Arabic (right to left), and the options at a narrow width.
TEST_F(ExportDialogs, Pictures)
{
    // A function-local static loads the script fonts once per process, so running the test again
    // does not load them twice.
    static const bool scriptFonts = loadUiScriptFonts(QDir(bundleDir()).filePath(QStringLiteral("data/assets")));
    Q_UNUSED(scriptFonts);
    // The pictures go to a shots folder beside the bundle folder; mkpath creates it when missing
    // and succeeds when it already exists.
    const QString shots = QDir(bundleDir()).filePath(QStringLiteral("../shots"));
    QDir().mkpath(shots);
    // A multi-line FFmpeg-style log with long lines, so the failure picture shows how the detail
    // area handles wrapping and scrolling.
    const QString log = QStringLiteral(
        "[libx264 @ 0x55d0] using cpu capabilities: MMX2 SSE2Fast SSSE3 SSE4.2 AVX FMA3 BMI2 AVX2\n"
        "[ass @ 0x55d1] Added subtitle file: '/tmp/lirenna_burn_1765790000000.ass' (3 styles, 12 events)\n"
        "Input #0, mov,mp4,m4a,3gp,3g2,mj2, from 'holiday.mp4':\n"
        "  Duration: 00:01:12.40, start: 0.000000, bitrate: 2411 kb/s\n"
        "[mp4 @ 0x55d2] Could not find tag for codec pcm_s24le in stream #1, codec not currently supported in "
        "container\n"
        "Could not write header for output file #0 (incorrect codec parameters ?): Invalid argument\n"
        "Error initializing output stream 0:1 --");
    for (const QString& tag : {QStringLiteral("en"), QStringLiteral("ar")}) {
        // The UI locale is switched before each dialog is built, so the Arabic pictures show the
        // right-to-left layout.
        applyUiLocale(AppLocale::fromTag(tag));
        const auto l10n = catalogue(tag);
        {
            // Each dialog lives in its own block, so it is destroyed before the next one is built.
            ExportOptionsDialog dialog(*l10n, ExportOptions{ExportContainer::mkv, ExportPreset::standard});
            dialog.show();
            // Lets layout and painting run before grab() renders the widget into a picture.
            QCoreApplication::processEvents();
            EXPECT_TRUE(dialog.grab().save(shots + QStringLiteral("/export_options_") + tag + QStringLiteral(".png")));
            if (tag == QStringLiteral("en")) {
                // The narrow picture is taken once, for English only, after resizing the same
                // dialog to 320 by 420.
                dialog.resize(320, 420);
                QCoreApplication::processEvents();
                EXPECT_TRUE(dialog.grab().save(shots + QStringLiteral("/export_options_narrow.png")));
            }
        }
        {
            ExportProgressValue value;
            ExportProgressDialog dialog(*l10n, &value, [] {});
            // The report is set before show() so the picture has the 42.5% bar and its text.
            value.set(FfmpegProgress{0.425, 1.3});
            dialog.show();
            QCoreApplication::processEvents();
            EXPECT_TRUE(dialog.grab().save(shots + QStringLiteral("/export_progress_") + tag + QStringLiteral(".png")));
            // Ended through finish(), the same call the flow uses, before the stack object goes
            // out of scope.
            dialog.finish();
        }
        {
            ExportFailureDialog dialog(*l10n, ExportException(ExportErrorCode::codecError, "FFmpeg failed", log));
            dialog.show();
            QCoreApplication::processEvents();
            EXPECT_TRUE(dialog.grab().save(shots + QStringLiteral("/export_failure_") + tag + QStringLiteral(".png")));
        }
    }
    // Puts English back so later tests read English texts.
    applyUiLocale(AppLocale(QStringLiteral("en")));
}

} // namespace
} // namespace lirenna::test
