#pragma once

#include "editor/editor_services.h"

namespace lirenna {

// The editor's file dialogs as the toolkit's QFileDialog, and its questions as a message
// box, parented to the active window.
class QtFileDialogs final : public FileDialogs {
public:
    explicit QtFileDialogs(Scope& scope) : _scope(scope) { }

    std::optional<QString> openFile(const QString& title, const FileFilter& filter) override;
    std::optional<QString> saveFile(const QString& title, const QString& proposedName, const FileFilter& filter,
                                    const QByteArray& bytes) override;
    bool confirm(const QString& title, const QString& question, const QString& acceptText) override;

    // "Subtitles (*.ass *.srt)": the filter as the dialog lists it.
    static QString nameFilter(const FileFilter& filter);

private:
    Scope& _scope;
};

// At start-up, before the editor is first read: the editor's services with the toolkit's
// file dialogs and the font library's hooks (dropped fonts, repairs after opening).
void installEditorServices(Scope& scope);

} // namespace lirenna
