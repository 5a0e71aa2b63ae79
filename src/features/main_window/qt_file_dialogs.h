#pragma once

#include "editor/editor_services.h"

namespace lirenna {

// The editor's file dialogs as the toolkit's QFileDialog, parented to the active window.
class QtFileDialogs final : public FileDialogs {
public:
    std::optional<QString> openFile(const QString& title, const QStringList& patterns) override;
    std::optional<QString> saveFile(const QString& title, const QString& proposedName,
                                    const QByteArray& bytes) override;
};

// At start-up, before the editor is first read: the editor's services with the toolkit's
// file dialogs and the font library's hooks (dropped fonts, repairs after opening).
void installEditorServices(Scope& scope);

} // namespace lirenna
