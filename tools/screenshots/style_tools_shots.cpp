// The style sheet's number fields and color codes, and the style manager, in English
// and Arabic at the narrow width of a phone-like window.
#include "shots.h"

#include "ass/ass_document.h"
#include "editor/editor_controller.h"
#include "features/style_editor/style_editor_sheet.h"
#include "features/style_editor/style_manager_dialog.h"

#include <QApplication>
#include <QLineEdit>

#include <memory>

namespace lirenna::shots {

namespace {

// Builds a document with two added styles and one selected line in the Sign style. It then shoots
// the style sheet's content and the style manager, suffixing each name with the locale.
bool shootStyleTools(Session& session, const QDir& out, const QString& locale)
{
    auto document = AssDocument::empty();
    // Styles are keyed by name: Sign at size 30 and Karaoke at size 56.
    for (const auto& [name, size] : {std::pair{QStringLiteral("Sign"), 30.0}, {QStringLiteral("Karaoke"), 56.0}}) {
        auto style = std::make_shared<AssStyle>();
        style->name = name;
        style->fontSize = size;
        document->styles.insert(name, style);
    }
    const QString id = newEventId();
    document->events.append(AssEvent::make(id, std::chrono::seconds(0), std::chrono::seconds(3),
                                           QStringLiteral("{\\1c&H3955E5&\\frz12.5}Exit 12"), QStringLiteral("Sign")));
    auto& editor = *session.scope.read(editorControllerProvider);
    editor.loadDocument(document);
    // The line is selected before the sheet and the dialog are built.
    editor.select(id);

    bool ok = true;
    {
        // The sheet lives in its own block, so it is destroyed before the manager dialog opens.
        StyleEditorSheet sheet(session.scope);
        sheet.resize(400, 900);
        sheet.show();
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
        }
        QWidget* content = sheet.findChild<QWidget*>(QStringLiteral("style-editor-content"));
        // Only the content child is pictured. When it is not found, && records a failure instead
        // of grabbing a null widget.
        ok &= content && save(*content, out, QStringLiteral("style_numbers_") + locale);
    }
    {
        // Opened on the Sign style.
        StyleManagerDialog dialog(session.scope, QStringLiteral("Sign"));
        dialog.resize(400, 620);
        dialog.show();
        // A name the file cannot hold, so the picture shows why it is refused.
        if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("style-manager-name"))) {
            name->setText(QStringLiteral("Sign, big"));
        }
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
        }
        ok &= save(dialog, out, QStringLiteral("style_manager_") + locale);
    }
    return ok;
}

} // namespace

// Unlike the other generators, this one waits for no font scan before shooting.
bool styleTools(const QDir& out, const QString& work)
{
    bool ok = true;
    {
        Session english(QDir(work).filePath(QStringLiteral("style-tools-en")), QStringLiteral("en"));
        ok &= shootStyleTools(english, out, QStringLiteral("en"));
    }
    // Set for the Arabic session and reset afterwards, because it is application-wide.
    QApplication::setLayoutDirection(Qt::RightToLeft);
    {
        Session arabic(QDir(work).filePath(QStringLiteral("style-tools-ar")), QStringLiteral("ar"));
        ok &= shootStyleTools(arabic, out, QStringLiteral("ar"));
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);
    return ok;
}

} // namespace lirenna::shots
