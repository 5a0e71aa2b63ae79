// The font picker over the real font library, scan and render engine: sections,
// search, deleting imported fonts, and the shared sample cache.
#include "../../core/renderer/local_fonts.h"
#include "../../core/editor/editor_fixture.h"

#include "ass/ass_parser.h"
#include "features/fonts/font_list_model.h"
#include "features/fonts/font_picker.h"
#include "features/fonts/font_sample_cache.h"
#include "features/preview/preview_providers.h"
#include "fonts/font_scan.h"
#include "fonts/fonts_controller.h"
#include "lir_library.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolTip>

using namespace lirenna;
using namespace lirenna::test;

// Runs on the bundled renderer library. Each session gets a font library rooted in the bundled
// fonts plus temporary paths, and a scanner whose full passes can be held back.
class FontPickerTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        useBundledLibrary();
        attach(*session);
    }
    // Overrides the session scope's providers. The library factory builds a new FontLibrary with
    // its own FontBoxStore from the bundled directory and the temporary imported, fontconfig and
    // cache paths.
    void attach(Session& s)
    {
        const FontPaths paths{bundledFontsDir(), file(QStringLiteral("imported")), file(QStringLiteral("fontconfig")),
                              file(QStringLiteral("fc-cache"))};
        s.scope.overrideWith<std::shared_ptr<FontLibrary>>(fontLibraryProvider, [paths](Ref&) {
            return std::make_shared<FontLibrary>(std::make_shared<FontBoxStore>(), paths);
        });
        // The scan with system fonts (every second pass) can be held back.
        s.scope.overrideWith<FontScanner>(fontScannerProvider, [this](Ref&) -> FontScanner {
            return [this](const QString& conf, QObject* receiver, std::function<void(FontScanResult)> done,
                          std::function<void(QString)> failed) {
                // Odd-numbered calls run at once, so the first, partial registry is always
                // published. With holdFull set, the second call's scan is stored in held, and the
                // test starts it whenever it chooses.
                const bool full = (++scans % 2) == 0;
                auto run = [conf, receiver, done, failed] { scanFontsInWorker(conf, receiver, done, failed); };
                if (full && holdFull) {
                    held = run;
                } else {
                    run();
                }
            };
        });
    }
    // Deletes the picker while the session whose scope it was built on still exists. The QPointer
    // is null if the picker is already gone, and deleting null does nothing.
    void TearDown() override
    {
        delete picker.data();
        EditorTest::TearDown();
    }

    FontsController& fonts() { return *session->scope.read(fontsProvider); }
    // Waits up to 60 s until the registry has the requested completeness and at least one family.
    // Passing false waits for the partial scan that comes before the full one.
    bool scanned(bool complete = true)
    {
        return waitUntil(
            [&] {
            return fonts().state().registry.complete == complete && !fonts().state().registry.families.isEmpty();
            },
            std::chrono::seconds(60));
    }
    // Builds the picker on the given session's scope, or the fixture's own, with the current
    // family preselected. A fixed size keeps the visible rows and their geometry the same from run
    // to run.
    FontPicker& openPicker(const QString& current = QStringLiteral("Arimo"), Session* in = nullptr)
    {
        picker = new FontPicker((in ? in : session.get())->scope, current);
        picker->resize(560, 640);
        picker->show();
        return *picker;
    }
    // Lists the control key of every model row in order, including section titles and status rows
    // such as the scanning row.
    QStringList keys()
    {
        QStringList out;
        auto* m = picker->model();
        for (int i = 0; i < m->rowCount(); ++i) {
            out << m->index(i).data(FontListModel::ControlKeyRole).toString();
        }
        return out;
    }
    void search(const QString& text) { picker->findChild<QLineEdit*>(QStringLiteral("font-search"))->setText(text); }

    // Counts calls to the overriding scanner; its parity decides which scans are full.
    int scans = 0;
    bool holdFull = false;
    std::function<void()> held;
    // Becomes null once the picker is deleted, which TearDown relies on.
    QPointer<FontPicker> picker;
};

TEST_F(FontPickerTest, SampleTextCannotFormEscapesOrBlocks)
{
    // Each pair holds a family name and the sample text it should yield. Braces become parentheses
    // and backslashes become a look-alike character, so a name can never open an override block or
    // form an escape such as a line break.
    const QList<std::pair<QString, QString>> cases{
        {QStringLiteral("Arimo"), QStringLiteral("Arimo")},
        {QStringLiteral("Odd{\\b1}Name"), QStringLiteral("Odd(⧵b1)Name")},
        {QStringLiteral("Back\\N\\h"), QStringLiteral("Back⧵N⧵h")},
        {QStringLiteral("}{"), QStringLiteral(")(")},
    };
    for (const auto& [family, text] : cases) {
        EXPECT_EQ(FontSampleCache::textFor(family), text);
        // The generated script must parse into exactly one event carrying that text, on a 960 by
        // 64 canvas, with style S at alignment 4 and size 44.
        const AssDocumentPtr doc = AssParser::parse(FontSampleCache::sampleScript(family));
        ASSERT_EQ(doc->events.size(), 1);
        EXPECT_EQ(doc->events.first()->text, text);
        EXPECT_EQ(doc->scriptInfo->playResX, 960);
        EXPECT_EQ(doc->scriptInfo->playResY, 64);
        const AssStylePtr s = doc->styles.value(QStringLiteral("S"));
        ASSERT_TRUE(s);
        EXPECT_EQ(s->alignment, 4);
        EXPECT_EQ(s->fontSize, 44);
    }
    // Rendered for real: the odd name draws like any other.
    ASSERT_TRUE(scanned());
    auto cache = session->scope.read(fontSampleCacheProvider);
    auto* engine = session->scope.read(subtitleEngineProvider).get();
    QImage odd;
    bool done = false;
    // A trailing line-break escape is included so that the real render also covers a name ending
    // in an escape.
    cache->get(QStringLiteral("Odd{\\b1}Name\\N"), engine, engine, [&](const QImage& image) {
        odd = image;
        done = true;
    });
    ASSERT_TRUE(waitUntil([&] { return done; }, std::chrono::seconds(30)));
    EXPECT_FALSE(odd.isNull());
    // The drawn image, offset included, must fit within the sample width.
    EXPECT_LE(odd.offset().x() + odd.width(), FontSampleCache::width);
}

TEST_F(FontPickerTest, SectionsSearchAndTheScanningRow)
{
    // Holding the full scan keeps the registry incomplete. The system section therefore shows a
    // scanning row, while the free section already lists the bundled fonts.
    holdFull = true;
    ASSERT_TRUE(scanned(false));
    openPicker();
    auto* stack = picker->findChild<QStackedWidget*>();
    EXPECT_EQ(keys().first(), QStringLiteral("font-section-system"));
    EXPECT_EQ(keys().at(1), QStringLiteral("font-system-scanning"));
    EXPECT_EQ(keys().at(2), QStringLiteral("font-section-free"));
    EXPECT_TRUE(keys().contains(QStringLiteral("font-row-Arimo")));
    EXPECT_EQ(picker->model()->index(0).data().toString(), QStringLiteral("SYSTEM"));
    // Nothing matches, but the system fonts may still bring a match.
    search(QStringLiteral("zzzz"));
    // Only the system title and its scanning row remain, and the list page stays in front instead
    // of the no-match page.
    EXPECT_EQ(keys(), (QStringList{QStringLiteral("font-section-system"), QStringLiteral("font-system-scanning")}));
    EXPECT_EQ(stack->currentWidget(), picker->view());

    // The scan completes: "No fonts match".
    held();
    ASSERT_TRUE(scanned(true));
    EXPECT_EQ(stack->currentWidget()->objectName(), QStringLiteral("font-no-match"));
    EXPECT_EQ(static_cast<QLabel*>(stack->currentWidget())->text(), QStringLiteral("No fonts match"));

    // The search ignores surrounding spaces and letter case, so "  ARIM " narrows the list to the
    // free section's title and Arimo.
    search(QStringLiteral("  ARIM "));
    EXPECT_EQ(keys(), (QStringList{QStringLiteral("font-section-free"), QStringLiteral("font-row-Arimo")}));
    // The current family is marked; activating a row accepts with it.
    const QModelIndex arimo = picker->model()->index(1);
    EXPECT_TRUE(arimo.data(FontListModel::CurrentRole).toBool());
    EXPECT_FALSE(arimo.data(FontListModel::DeletableRole).toBool());
    Q_EMIT picker->view()->activated(arimo);
    EXPECT_EQ(picker->result(), QDialog::Accepted);
    EXPECT_EQ(picker->chosenFamily(), QStringLiteral("Arimo"));
}

TEST_F(FontPickerTest, DeletesOnlyImportedFontsAndOnlyWhenConfirmed)
{
    ASSERT_TRUE(scanned());
    const QString copy = file(QStringLiteral("Bangers.ttf"));
    ASSERT_TRUE(QFile::copy(bundledFontsDir() + QStringLiteral("/Bangers_400Regular.ttf"), copy));
    // Importing returns the family name. The wait then lasts until a completed rescan lists
    // Bangers as imported.
    ASSERT_EQ(fonts().importFontFile(copy), std::optional<QString>(QStringLiteral("Bangers")));
    ASSERT_TRUE(waitUntil(
        [&] {
        const auto info = fonts().state().registry[QStringLiteral("Bangers")];
        return fonts().state().registry.complete && info && info->source == FontSource::imported;
        },
        std::chrono::seconds(60)));
    openPicker();
    // Imported fonts come first, so Bangers sits at row 1, under the imported title.
    EXPECT_EQ(keys().first(), QStringLiteral("font-section-imported"));
    const int row = picker->model()->rowOf(QStringLiteral("Bangers"));
    ASSERT_EQ(row, 1);
    EXPECT_TRUE(picker->model()->index(row).data(FontListModel::DeletableRole).toBool());
    // Every family that is not imported must report that it cannot be deleted.
    for (const auto& info : fonts().state().registry.families) {
        if (info.source != FontSource::imported) {
            EXPECT_FALSE(
                picker->model()->index(picker->model()->rowOf(info.family)).data(FontListModel::DeletableRole).toBool())
                << info.family.toStdString();
        }
    }

    // Pressing the row's delete mark asks; cancelling keeps the font.
    const auto pressDelete = [&] {
        QStyleOptionViewItem option;
        option.initFrom(picker->view());
        option.rect =
            picker->view()->visualRect(picker->model()->index(picker->model()->rowOf(QStringLiteral("Bangers"))));
        const QPoint at = FontRowDelegate::deleteRect(option).center();
        QTest::mouseClick(picker->view()->viewport(), Qt::LeftButton, {}, at);
        return picker->findChild<QMessageBox*>(QStringLiteral("font-delete-dialog"));
    };
    QPointer<QMessageBox> ask = pressDelete();
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->windowTitle(), QStringLiteral("Delete font?"));
    EXPECT_EQ(ask->text(), QStringLiteral("Bangers will be deleted"));
    ask->findChild<QPushButton*>(QStringLiteral("font-delete-cancel"))->click();
    // The question has closed and gone; the answer is handled within the click.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(ask.isNull());
    EXPECT_TRUE(fonts().state().importedFamily(QStringLiteral("Bangers")).has_value());
    EXPECT_TRUE(picker->isVisible());

    // The imported copy's path is kept so the test can check that confirming removes the file
    // itself.
    const QString importedCopy = fonts().state().importedFamily(QStringLiteral("Bangers"))->path;
    EXPECT_TRUE(QFile::exists(importedCopy));
    ask = pressDelete();
    ASSERT_NE(ask, nullptr);
    // Confirming drops the registry entry and the file by the time the click returns. The imported
    // section only disappears after the rescan that follows.
    ask->findChild<QPushButton*>(QStringLiteral("font-delete-confirm"))->click();
    EXPECT_FALSE(fonts().state().importedFamily(QStringLiteral("Bangers")).has_value());
    EXPECT_FALSE(QFile::exists(importedCopy));
    ASSERT_TRUE(
        waitUntil([&] { return !keys().contains(QStringLiteral("font-section-imported")); }, std::chrono::seconds(60)));
    EXPECT_TRUE(keys().contains(QStringLiteral("font-row-Bangers"))); // still there as a free font
}

TEST_F(FontPickerTest, CacheBoundsRendersAndPictures)
{
    ASSERT_TRUE(scanned());
    auto cache = session->scope.read(fontSampleCacheProvider);
    auto* engine = session->scope.read(subtitleEngineProvider).get();
    int done = 0;
    // One render serves every request for a family made while it runs.
    cache->get(QStringLiteral("Arimo"), engine, engine, [&](const QImage& i) { done += !i.isNull(); });
    cache->get(QStringLiteral("Arimo"), engine, engine, [&](const QImage& i) { done += !i.isNull(); });
    EXPECT_EQ(cache->running(), 1);
    ASSERT_TRUE(waitUntil([&] { return done == 2; }, std::chrono::seconds(30)));
    // Requesting capacity-many new families starts only maxConcurrent renders and queues the rest;
    // all of their callbacks, plus the two earlier ones, must arrive.
    for (int i = 0; i < FontSampleCache::capacity; ++i) {
        cache->get(QStringLiteral("Family %1").arg(i), engine, engine,
                   [&](const QImage& image) { done += !image.isNull(); });
    }
    EXPECT_EQ(cache->running(), FontSampleCache::maxConcurrent);
    EXPECT_EQ(cache->waiting(), FontSampleCache::capacity - FontSampleCache::maxConcurrent);
    ASSERT_TRUE(waitUntil([&] { return done == FontSampleCache::capacity + 2; }, std::chrono::seconds(300)));
    // 301 pictures were made; the first (least recently used) went.
    EXPECT_EQ(cache->families().size(), FontSampleCache::capacity);
    EXPECT_FALSE(cache->families().contains(QStringLiteral("Arimo")));
    EXPECT_TRUE(cache->peek(QStringLiteral("Arimo")).isNull());
    EXPECT_FALSE(cache->peek(QStringLiteral("Family 0")).isNull());
    EXPECT_EQ(cache->families().last(), QStringLiteral("Family 0"));

    // A new font revision replaces the cache and disposes the old one.
    const QString copy = file(QStringLiteral("Bangers.ttf"));
    ASSERT_TRUE(QFile::copy(bundledFontsDir() + QStringLiteral("/Bangers_400Regular.ttf"), copy));
    ASSERT_TRUE(fonts().importFontFile(copy));
    // Importing changes the font revision, so the provider yields a different cache. The test's
    // old pointer must now report disposed and hold no families.
    ASSERT_TRUE(waitUntil([&] { return session->scope.read(fontSampleCacheProvider) != cache; }));
    EXPECT_TRUE(cache->disposed());
    EXPECT_TRUE(cache->families().isEmpty());
}

TEST_F(FontPickerTest, RetriesFailedSamplesButNotWithAFailedEngine)
{
    ASSERT_TRUE(scanned());
    openPicker();
    search(QStringLiteral("Arimo"));
    auto* model = picker->model();
    // A cache that can no longer render: the sample is retried after 250 ms.
    auto dead = std::make_shared<FontSampleCache>();
    dead->dispose();
    model->setCache(dead);
    // Painting makes the model request Arimo's sample. The disposed cache fails it, and the model
    // schedules one retry.
    picker->grab();
    ASSERT_TRUE(waitUntil([&] { return model->retryPending(QStringLiteral("Arimo")); }));
    ASSERT_TRUE(waitUntil([&] { return model->retries(QStringLiteral("Arimo")) == 1; }));

    // A failed engine: the name stays plain and no retry is scheduled.
    LirLibrary::setPath(tempDir() + QStringLiteral("/none/liblirenna_ass.so"));
    SubtitleEngine failed;
    failed.setConf(localFontConfig(), 0);
    ASSERT_TRUE(waitUntil([&] { return failed.status() == EngineStatus::failed; }));
    useBundledLibrary();
    model->setEngine(&failed);
    // A fresh, working cache ensures the failure comes from the engine alone.
    model->setCache(std::make_shared<FontSampleCache>());
    picker->grab();
    ASSERT_TRUE(waitUntil([&] { return model->gaveUp(QStringLiteral("Arimo")); }));
    EXPECT_FALSE(model->retryPending(QStringLiteral("Arimo")));
    EXPECT_EQ(model->retries(QStringLiteral("Arimo")), 0);
    EXPECT_TRUE(
        model->index(model->rowOf(QStringLiteral("Arimo"))).data(FontListModel::SampleRole).value<QImage>().isNull());
    // Clears the model's engine pointer before the local engine is destroyed at the end of the
    // test.
    model->setEngine(nullptr);
}

TEST_F(FontPickerTest, RowsShowRenderedSamples)
{
    ASSERT_TRUE(scanned());
    openPicker();
    // After the samples arrive, Arimo also reports the scripts it covers, in the order tr, ru, el.
    picker->grab(); // paints the visible rows, which ask for their samples
    const QModelIndex arimo = picker->model()->index(picker->model()->rowOf(QStringLiteral("Arimo")));
    ASSERT_TRUE(waitUntil([&] { return !arimo.data(FontListModel::SampleRole).value<QImage>().isNull(); },
                          std::chrono::seconds(30)));
    EXPECT_EQ(arimo.data(FontListModel::ScriptsRole).value<QList<int>>(),
              (QList<int>{int(FontScript::tr), int(FontScript::ru), int(FontScript::el)}));
}

// Hovering a row names its family as text: a symbol font draws its own name in
// symbols.
TEST_F(FontPickerTest, HoveringARowNamesItsFamily)
{
    ASSERT_TRUE(scanned());
    openPicker();
    const QModelIndex arimo = picker->model()->index(picker->model()->rowOf(QStringLiteral("Arimo")));
    picker->view()->scrollTo(arimo);
    const QRect row = picker->view()->visualRect(arimo);
    // Sends a tooltip help event to the viewport at a point and returns the text QToolTip then
    // shows.
    const auto tipAt = [&](QPoint at) {
        QHelpEvent help(QEvent::ToolTip, at, picker->view()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(picker->view()->viewport(), &help);
        return QToolTip::text();
    };
    // The point lies 40 px inside the row's left edge, at its vertical centre.
    EXPECT_EQ(tipAt(QPoint(row.left() + 40, row.center().y())), QStringLiteral("Arimo"));
}

// A section title starts at the start side of the view, left to right and right
// to left (the row's painter must not mirror it a second time).
TEST_F(FontPickerTest, SectionTitleStartsAtTheStartSide)
{
    ASSERT_TRUE(scanned());
    openPicker();
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        // As in the program: the whole application turns (painters take their direction from it).
        QApplication::setLayoutDirection(direction);
        picker->setLayoutDirection(direction);
        picker->view()->scrollToTop();
        // Row 0 is the first section title. Its painted extent is taken as the pixels that differ
        // from the background sampled just below the row's top edge, at its centre.
        const QImage shot = picker->view()->viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const QRect row = picker->view()->visualRect(picker->model()->index(0)).intersected(shot.rect());
        ASSERT_FALSE(row.isEmpty());
        const QRgb background = shot.pixel(row.center().x(), row.top() + 1);
        int left = shot.width();
        int right = -1;
        for (int y = row.top(); y <= row.bottom(); ++y) {
            for (int x = row.left(); x <= row.right(); ++x) {
                if (shot.pixel(x, y) != background) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        ASSERT_GE(right, 0) << "no title painted";
        // In left-to-right the title must end before the row's centre; in right-to-left it must
        // begin after it.
        if (direction == Qt::LeftToRight) {
            EXPECT_LT(right, row.center().x());
        } else {
            EXPECT_GT(left, row.center().x());
        }
    }
    // Resets the application direction so later tests start left to right.
    QApplication::setLayoutDirection(Qt::LeftToRight);
}
