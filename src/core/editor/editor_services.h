#pragma once

#include "state/scope.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace lirenna {

struct AssDocument;

// The files a dialog lists: a name for people ("Subtitles") and patterns ("*.ass").
struct FileFilter {
    QString name;
    QStringList patterns;
};

// The open and save dialogs and the questions the editor asks. The program answers them
// with the toolkit's dialogs, tests directly.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // One existing file matching one of the filter's patterns, or none on cancel.
    virtual std::optional<QString> openFile(const QString& title, const FileFilter& filter) = 0;
    // Asks where to save, starting from proposedName (a name, or a path whose folder the
    // dialog opens), and writes bytes there; the chosen path, or none on cancel.
    // Throws std::runtime_error when the file cannot be written.
    virtual std::optional<QString> saveFile(const QString& title, const QString& proposedName, const FileFilter& filter,
                                            const QByteArray& bytes) = 0;
    // A yes/no question before something that replaces the user's work; true goes on.
    // Where no one can be asked, the work goes on: what it replaces is one undo away.
    virtual bool confirm(const QString& title, const QString& question, const QString& acceptText)
    {
        Q_UNUSED(title);
        Q_UNUSED(question);
        Q_UNUSED(acceptText);
        return true;
    }
};

// Writes bytes to path through a temporary file and a rename. Throws std::runtime_error.
void writeFileAtomically(const QString& path, const QByteArray& bytes);

// What the repairs after opening changed: a new document (none when nothing was
// repaired) and the localised messages that say what.
struct DocumentRepair {
    std::shared_ptr<const AssDocument> document;
    QStringList messages;
};

// Services of other parts of the program that the editor calls. Without a font
// hook fonts count as unsupported drops; without a repair hook opened documents
// are taken as they are.
struct EditorServices {
    // Absent: every dialog answers "cancel" (a headless controller).
    std::shared_ptr<FileDialogs> dialogs;
    // Imports a font file into the font library; the family, or none when refused.
    std::function<std::optional<QString>(const QString& path)> importFontFile;
    // Makes a copy of a video the player can play, in target; calls done(result path)
    // or failed(error text) later on the UI thread. Absent: the export service does it.
    std::function<void(const QString& path, const QString& target, std::function<void(QString)> done,
                       std::function<void(QString)> failed)>
        remuxForPlayback;
    // The repairs after opening (legacy transitions, old font names).
    std::function<DocumentRepair(const AssDocument& document)> repairDocument;
};

inline const Provider<std::shared_ptr<EditorServices>> editorServicesProvider{
    "editorServicesProvider", [](Ref&) { return std::make_shared<EditorServices>(); }};

} // namespace lirenna
