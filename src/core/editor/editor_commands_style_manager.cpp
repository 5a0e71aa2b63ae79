// The style manager's commands: rename, duplicate, delete and import styles.
#include "editor/editor_controller.h"
#include "editor/style_management.h"

namespace lirenna {

// Each command asks StyleManagement for a new document; a null result means nothing is committed,
// so there is no history entry and no backup.
bool EditorController::renameStyle(const QString& from, const QString& to)
{
    AssDocumentPtr next = StyleManagement::rename(*_state.document, from, to);
    if (!next) {
        return false;
    }
    CommitOptions o;
    // The new name is recorded trimmed, the same way imported names are recorded below.
    o.changedStyles = {to.trimmed()};
    _commit(std::move(next), QStringLiteral("style:rename:") + from, std::move(o));
    return true;
}

QString EditorController::duplicateStyle(const QString& name)
{
    AssDocumentPtr next = StyleManagement::duplicate(*_state.document, name);
    if (!next) {
        return {};
    }
    // The copy's name is worked out from the same document duplicate was given, before _commit
    // replaces _state.document.
    const QString copy = StyleManagement::copyName(*_state.document, name);
    _commit(std::move(next), QStringLiteral("style:duplicate:") + name);
    return copy;
}

bool EditorController::deleteStyle(const QString& name, const QString& linesTo)
{
    AssDocumentPtr next = StyleManagement::remove(*_state.document, name, linesTo);
    if (!next) {
        return false;
    }
    CommitOptions o;
    // linesTo, not the deleted name, is the style reported as changed.
    o.changedStyles = {linesTo};
    _commit(std::move(next), QStringLiteral("style:delete:") + name, std::move(o));
    return true;
}

bool EditorController::importStyles(const QList<AssStylePtr>& styles)
{
    AssDocumentPtr next = StyleManagement::import(*_state.document, styles);
    if (!next) {
        return false;
    }
    CommitOptions o;
    for (const AssStylePtr& style : styles) {
        // Null entries in the list are skipped here and add no name.
        if (style) {
            o.changedStyles.insert(style->name.trimmed());
        }
    }
    _commit(std::move(next), QStringLiteral("style:import"), std::move(o));
    return true;
}

} // namespace lirenna
