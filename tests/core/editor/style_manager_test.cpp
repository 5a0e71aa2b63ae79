// The style manager's commands on a controller: rename, duplicate, delete and import,
// each one undo step that leaves no line on a style the document does not have.
#include "editor_fixture.h"

#include "ass/ass_generator.h"
#include "editor/style_library.h"
#include "editor/style_management.h"

#include <QFile>
#include <QStandardPaths>

using namespace lirenna;
using namespace lirenna::test;

namespace {

// Only the name and font size are set; later checks use the font size to tell a replaced, imported
// or duplicated style from the one it came from.
AssStylePtr styleNamed(const QString& name, double fontSize = 48)
{
    auto s = std::make_shared<AssStyle>();
    s->name = name;
    s->fontSize = fontSize;
    return s;
}

// Every line's style is one of the document's.
void expectNoLineOnAMissingStyle(const AssDocument& document)
{
    for (const auto& e : document.events) {
        // The style name is streamed with the failure, so a failing run shows which missing style
        // a line points at.
        EXPECT_TRUE(document.styles.contains(e->style)) << e->style.toStdString();
    }
}

} // namespace

// Adds document loading and undo-depth measuring to EditorTest, whose editor(), history() and
// state() drive every test here.
class StyleManagerTest : public EditorTest {
protected:
    // Lines alternating between "Default" and "Sign", with "Song" unused.
    QStringList loadStyled(int count)
    {
        // The empty document already holds "Default", as the key checks below show, so inserting
        // Sign and then Song gives the order Default, Sign, Song that the rename, duplicate and
        // import tests compare against.
        auto document = AssDocument::empty();
        document->styles.insert(QStringLiteral("Sign"), styleNamed(QStringLiteral("Sign"), 30));
        document->styles.insert(QStringLiteral("Song"), styleNamed(QStringLiteral("Song"), 40));
        AssEventList events;
        QStringList ids;
        for (int i = 0; i < count; ++i) {
            const QString id = newEventId();
            ids << id;
            // Line i runs from i seconds to i seconds plus 900 ms, and odd i take "Sign": with
            // count 2000 that is exactly 1000 lines on Sign, the figure the rename test counts.
            events.append(AssEvent::make(id, std::chrono::milliseconds(i * 1000),
                                         std::chrono::milliseconds(i * 1000 + 900), QStringLiteral("Line %1").arg(i),
                                         i % 2 ? QStringLiteral("Sign") : QStringLiteral("Default")));
        }
        document->events = std::move(events);
        editor().loadDocument(document);
        // Flushing after the load means a depth() taken afterwards counts only the commands the
        // test itself runs.
        history().flush();
        return ids;
    }

    // Counts the entries in the history's past list, so a command recorded as one undo step raises
    // it by exactly one.
    int depth() { return static_cast<int>(history().state().past.size()); }
};

TEST_F(StyleManagerTest, RenamingAStyleUsedByAThousandLinesIsOneUndoStep)
{
    loadStyled(2000);
    const auto before = state().document;
    const int past = depth();
    // The new name carries leading and trailing spaces, and the checks below expect it trimmed to
    // "Road sign" in both the key and the style, with the style keeping its slot between Default
    // and Song.
    ASSERT_TRUE(editor().renameStyle(QStringLiteral("Sign"), QStringLiteral("  Road sign ")));
    history().flush();
    EXPECT_EQ(depth(), past + 1);
    const AssDocument& after = *state().document;
    EXPECT_EQ(after.styles.keys(),
              (QStringList{QStringLiteral("Default"), QStringLiteral("Road sign"), QStringLiteral("Song")}));
    EXPECT_EQ(after.styles.value(QStringLiteral("Road sign"))->name, QStringLiteral("Road sign"));
    EXPECT_EQ(after.styles.value(QStringLiteral("Road sign"))->fontSize, 30);
    int onRenamed = 0;
    for (const auto& e : after.events) {
        onRenamed += e->style == QStringLiteral("Road sign") ? 1 : 0;
    }
    EXPECT_EQ(onRenamed, 1000);
    expectNoLineOnAMissingStyle(after);
    // The file says it too.
    const QString written = AssGenerator::generate(after);
    // ",Sign," would appear if any Dialogue line still named the old style in its style field.
    EXPECT_FALSE(written.contains(QStringLiteral(",Sign,")));
    EXPECT_TRUE(written.contains(QStringLiteral("Style: Road sign,")));

    // A single undo must restore content equal to the old document, including every one of the
    // 1000 retargeted lines.
    editor().undo();
    EXPECT_TRUE(state().document->sameContent(*before));
}

TEST_F(StyleManagerTest, RenameRefusesWhatTheFileCannotHoldOrWouldMerge)
{
    loadStyled(4);
    const auto before = state().document;
    // Rejected names: one with a comma, one that is only spaces, one held by another style (a
    // merge), and the style's own name.
    for (const QString& bad :
         {QStringLiteral("A,B"), QStringLiteral("  "), QStringLiteral("Song"), QStringLiteral("Sign")}) {
        EXPECT_FALSE(editor().renameStyle(QStringLiteral("Sign"), bad)) << bad.toStdString();
    }
    EXPECT_FALSE(editor().renameStyle(QStringLiteral("Nowhere"), QStringLiteral("Fine")));
    // This compares pointers, not content: refused renames must leave the very same document
    // object in the state.
    EXPECT_EQ(state().document, before);
    EXPECT_EQ(StyleManagement::checkName(*before, QStringLiteral("x,y")), StyleManagement::NameProblem::comma);
    // " Song " is reported as taken, so checkName trims before comparing with existing names.
    EXPECT_EQ(StyleManagement::checkName(*before, QStringLiteral(" Song ")), StyleManagement::NameProblem::taken);
}

TEST(StyleManagementTest, ResetsNamingTheStyleFollowItAndNoOther)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    // A \r reset is renamed only when it names the style exactly ("Signs" is kept) and sits inside
    // a brace block, with several per line allowed. An unclosed block still counts, so "{\rSign"
    // becomes "{\rRoad".
    const Case cases[] = {
        {"{\\rSign}x", "{\\rRoad}x"},   {"{\\b1\\rSign\\i1}x{\\rSign}y", "{\\b1\\rRoad\\i1}x{\\rRoad}y"},
        {"{\\rSigns}x", "{\\rSigns}x"}, // another style whose name starts the same
        {"{\\r}x", "{\\r}x"},           {"\\rSign outside a block", "\\rSign outside a block"},
        {"{\\rSign", "{\\rRoad"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            StyleManagement::retargetResets(QString::fromUtf8(c.text), QStringLiteral("Sign"), QStringLiteral("Road")),
            QString::fromUtf8(c.expected))
            << c.text;
    }
}

TEST_F(StyleManagerTest, DeleteMovesTheLinesAndTheirResetsToTheChosenStyle)
{
    const QStringList ids = loadStyled(6);
    editor().updateEvent(ids[0], state().document->events[0]->copyWith({.text = QStringLiteral("{\\rSign}Reset")}));
    history().flush();
    const auto before = state().document;
    const int past = depth();
    // Deleting a style into itself, or into a style the document lacks, is refused before anything
    // changes.
    EXPECT_FALSE(editor().deleteStyle(QStringLiteral("Sign"), QStringLiteral("Sign")));
    EXPECT_FALSE(editor().deleteStyle(QStringLiteral("Sign"), QStringLiteral("Missing")));
    ASSERT_TRUE(editor().deleteStyle(QStringLiteral("Sign"), QStringLiteral("Song")));
    history().flush();
    EXPECT_EQ(depth(), past + 1);
    const AssDocument& after = *state().document;
    EXPECT_FALSE(after.styles.contains(QStringLiteral("Sign")));
    EXPECT_EQ(after.events[1]->style, QStringLiteral("Song"));
    EXPECT_EQ(after.events[0]->style, QStringLiteral("Default"));
    EXPECT_EQ(after.events[0]->text, QStringLiteral("{\\rSong}Reset"));
    expectNoLineOnAMissingStyle(after);
    editor().undo();
    EXPECT_TRUE(state().document->sameContent(*before));
}

TEST_F(StyleManagerTest, DuplicateTakesTheNextFreeNameRightAfterTheOriginal)
{
    loadStyled(2);
    // The copy takes "<name> N" from 2 upward, skipping names in use. Each copy goes right after
    // the original, so Sign 3 ends up ahead of Sign 2 in key order.
    EXPECT_EQ(editor().duplicateStyle(QStringLiteral("Sign")), QStringLiteral("Sign 2"));
    EXPECT_EQ(editor().duplicateStyle(QStringLiteral("Sign")), QStringLiteral("Sign 3"));
    // An unknown source gives an empty string and no copy.
    EXPECT_EQ(editor().duplicateStyle(QStringLiteral("Nowhere")), QString());
    const AssDocument& after = *state().document;
    EXPECT_EQ(after.styles.keys(),
              (QStringList{QStringLiteral("Default"), QStringLiteral("Sign"), QStringLiteral("Sign 3"),
                           QStringLiteral("Sign 2"), QStringLiteral("Song")}));
    EXPECT_EQ(after.styles.value(QStringLiteral("Sign 2"))->fontSize, 30);
    EXPECT_EQ(after.styles.value(QStringLiteral("Sign 3"))->name, QStringLiteral("Sign 3"));
}

TEST_F(StyleManagerTest, ImportFromAFileAndFromTheLibraryIsOneStepAndReplacesByName)
{
    loadStyled(2);
    // Another script's styles.
    auto other = AssDocument::empty();
    other->styles.insert(QStringLiteral("Sign"), styleNamed(QStringLiteral("Sign"), 77));
    other->styles.insert(QStringLiteral("Karaoke"), styleNamed(QStringLiteral("Karaoke"), 55));
    // The other script is written with AssGenerator and read back through stylesOfAssFile. Its
    // empty document contributes Default, so three styles come back.
    QFile script(file(QStringLiteral("other.ass")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(AssGenerator::generate(*other).toUtf8());
    script.close();
    const QList<AssStylePtr> fromFile = stylesOfAssFile(script.fileName());
    ASSERT_EQ(fromFile.size(), 3); // Default, Sign, Karaoke
    const int past = depth();
    // Default and Sign are replaced by name and Karaoke is added, all as one recorded step.
    ASSERT_TRUE(editor().importStyles(fromFile));
    history().flush();
    EXPECT_EQ(depth(), past + 1);
    const AssDocument& after = *state().document;
    EXPECT_EQ(after.styles.value(QStringLiteral("Sign"))->fontSize, 77);
    // Index 1 is Sign's original slot right after Default.
    EXPECT_EQ(after.styles.indexOf(QStringLiteral("Sign")), 1); // replaced in place
    EXPECT_EQ(after.styles.value(QStringLiteral("Karaoke"))->fontSize, 55);
    expectNoLineOnAMissingStyle(after);
    // Importing the same styles again changes nothing and reports false, as does a list whose
    // names hold a comma or only a space.
    EXPECT_FALSE(editor().importStyles(fromFile)); // nothing new
    EXPECT_FALSE(editor().importStyles({styleNamed(QStringLiteral("A,B")), styleNamed(QStringLiteral(" "))}));

    // The personal library: saved styles come back, a style saved again replaces itself.
    const StyleLibrary library(file(QStringLiteral("data/lib/style-library.ass")));
    EXPECT_TRUE(library.styles().isEmpty());
    ASSERT_TRUE(library.save(*styleNamed(QStringLiteral("Lyrics"), 20)));
    ASSERT_TRUE(library.save(*styleNamed(QStringLiteral("Title"), 90)));
    // Saving Lyrics again replaces its entry in place: the library still has two styles, with
    // Lyrics first at size 22.
    ASSERT_TRUE(library.save(*styleNamed(QStringLiteral("Lyrics"), 22)));
    const QList<AssStylePtr> saved = library.styles();
    ASSERT_EQ(saved.size(), 2);
    EXPECT_EQ(saved[0]->name, QStringLiteral("Lyrics"));
    EXPECT_EQ(saved[0]->fontSize, 22);
    EXPECT_TRUE(editor().importStyles({saved[1]}));
    EXPECT_EQ(state().document->styles.value(QStringLiteral("Title"))->fontSize, 90);
    // The default library is in the user's data folder.
    EXPECT_TRUE(StyleLibrary::defaultPath().startsWith(
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1Char('/')))
        << StyleLibrary::defaultPath().toStdString();
}
