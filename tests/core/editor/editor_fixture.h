/*
 * A test fixture for driving the editor controller. FakeDialogs answers file dialogs and
 * confirmations from queues the test fills, and records what each request asked for. Session
 * initialises BoxStore on a folder, then builds a Scope whose scheduler, editor services and
 * localizations providers are overridden with a hand-driven clock, this session's services and a
 * catalogue for the given locale tag. EditorTest gives each test a fresh folder, collects every
 * diagnostic message into logged, and owns the Session; a test can reset it and build another over
 * the same folder. Its helpers load lines and read back texts and times in document order.
 */
#pragma once

// A controller in its own scope: hand-driven timers, answered file dialogs, the
// English catalogue (or another), and box files in a folder of its own.

#include "editor/editor_controller.h"
#include "editor/editor_services.h"
#include "l10n/locale_controller.h"
#include "l10n/lookup_app_localizations.h"
#include "state/diagnostic_log.h"
#include "storage/backup_service.h"
#include "storage/box_store.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <deque>
#include <ostream>

#include "qt_printers.h"

namespace lirenna::test {

using namespace std::chrono_literals;

// Answers dialogs from queues; an empty queue answers "cancel" to a file dialog and
// "yes" to a question.
class FakeDialogs final : public FileDialogs {
public:
    // Records the title, patterns and filter name, then hands out the next queued answer.
    std::optional<QString> openFile(const QString& title, const FileFilter& filter) override
    {
        lastTitle = title;
        lastPatterns = filter.patterns;
        lastFilterName = filter.name;
        return take();
    }
    // Also records the proposed name and bytes and counts calls in saveDialogs, so a test can tell
    // a save that went straight to a known file (count unchanged) from one that asked.
    std::optional<QString> saveFile(const QString& title, const QString& proposedName, const FileFilter& filter,
                                    const QByteArray& bytes) override
    {
        lastTitle = title;
        lastProposedName = proposedName;
        lastPatterns = filter.patterns;
        lastFilterName = filter.name;
        lastBytes = bytes;
        ++saveDialogs;
        return take();
    }
    // Every question is logged as "title | question | acceptText" whatever the answer, so a test
    // can compare the full text; a declined question still leaves its entry.
    bool confirm(const QString& title, const QString& question, const QString& acceptText) override
    {
        questions << title + QStringLiteral(" | ") + question + QStringLiteral(" | ") + acceptText;
        if (confirmAnswers.empty()) {
            return true;
        }
        const bool a = confirmAnswers.front();
        confirmAnswers.pop_front();
        return a;
    }

    // Each openFile or saveFile call takes one entry in order; a queued nullopt means cancel, the
    // same as an empty queue.
    std::deque<std::optional<QString>> answers;
    std::deque<bool> confirmAnswers;
    QString lastTitle;
    QStringList lastPatterns;
    QString lastFilterName;
    QString lastProposedName;
    QByteArray lastBytes;
    int saveDialogs = 0;
    QStringList questions;

private:
    std::optional<QString> take()
    {
        if (answers.empty()) {
            return std::nullopt;
        }
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
};

// One session of the program: a scope over a box folder, so a second session over
// the same folder is a restart.
class Session {
public:
    // BoxStore::init runs first so the boxes live in this session's folder; a later Session over
    // the same folder finds what this one wrote.
    explicit Session(const QString& boxFolder, const QString& locale = QStringLiteral("en"))
    {
        BoxStore::init(boxFolder);
        // The override lambdas capture this; scope is declared after clock, services and dialogs,
        // so it is destroyed first and never reaches members already gone.
        scope.overrideWith<std::shared_ptr<Scheduler>>(schedulerProvider,
                                                       [this](Ref&) -> std::shared_ptr<Scheduler> { return clock; });
        scope.overrideWith<std::shared_ptr<EditorServices>>(editorServicesProvider, [this](Ref&) { return services; });
        scope.overrideWith<std::shared_ptr<const AppLocalizations>>(
            appLocalizationsProvider, [locale](Ref&) { return lookupAppLocalizations(AppLocale::fromTag(locale)); });
        // The services reach the fake dialogs through this pointer, so a test can set it to
        // nullptr to leave the controller no one to ask.
        services->dialogs = dialogs;
    }

    // The controller after its start-up tasks ran.
    EditorController& editor()
    {
        // processEvents runs on every call, so anything queued since the last call is delivered
        // before the controller is returned.
        auto& c = *scope.read(editorControllerProvider);
        QCoreApplication::processEvents();
        return c;
    }
    HistoryController& history() { return *scope.read(historyControllerProvider); }
    BackupService& backup() { return *scope.read(backupServiceProvider); }
    // Goes through editor(), so each read of the state also delivers pending events first.
    const EditorState& state() { return editor().state(); }

    // ManualScheduler: timers fire only when a test calls advance, so debounce and playback timing
    // is exact.
    std::shared_ptr<ManualScheduler> clock = std::make_shared<ManualScheduler>();
    std::shared_ptr<FakeDialogs> dialogs = std::make_shared<FakeDialogs>();
    std::shared_ptr<EditorServices> services = std::make_shared<EditorServices>();
    Scope scope;
};

// Each test gets a fresh folder for its boxes and its files, and sees the log.
class EditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A UUID-named folder under tempDir keeps boxes and files of different tests apart.
        folder = QDir(tempDir()).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces));
        QDir().mkpath(folder);
        // Collects every diagnostic message, including those written while the session starts and
        // while it is torn down.
        observer = addDiagnosticObserver([this](const DiagnosticRecord& r) { logged << r.message; });
        session = std::make_unique<Session>(folder);
    }
    void TearDown() override
    {
        // The session goes first, so messages logged while it shuts down still reach the observer.
        session.reset();
        removeDiagnosticObserver(observer);
    }

    EditorController& editor() { return session->editor(); }
    const EditorState& state() { return session->state(); }
    HistoryController& history() { return session->history(); }
    // Only joins the name to the folder; the file need not exist.
    QString file(const QString& name) const { return QDir(folder).filePath(name); }
    QString writeFile(const QString& name, const QByteArray& bytes) const;

    // Replaces the document with lines given as (start ms, end ms, text), all in style Default.
    QStringList loadLines(const QList<std::tuple<int, int, QString>>& lines);
    QStringList texts();
    QList<std::pair<qint64, qint64>> timesMs();

    QString folder;
    int observer = 0;
    QStringList logged;
    std::unique_ptr<Session> session;
};

// A failed open is recorded as a non-fatal failure; the path is returned either way.
inline QString EditorTest::writeFile(const QString& name, const QByteArray& bytes) const
{
    QFile f(file(name));
    if (!f.open(QIODevice::WriteOnly)) {
        ADD_FAILURE() << "cannot write " << name.toStdString();
    }
    f.write(bytes);
    return f.fileName();
}

// Builds a fresh empty document with a new id per line and loads it through the controller; the
// ids come back in the order of the lines given, which is also the order of the events.
inline QStringList EditorTest::loadLines(const QList<std::tuple<int, int, QString>>& lines)
{
    auto document = AssDocument::empty();
    QStringList ids;
    for (const auto& [start, end, text] : lines) {
        ids << newEventId();
        document->events.append(
            AssEvent::make(ids.last(), std::chrono::milliseconds(start), std::chrono::milliseconds(end), text));
    }
    editor().loadDocument(document);
    return ids;
}

inline QStringList EditorTest::texts()
{
    QStringList out;
    for (const auto& e : state().document->events) {
        out << e->text;
    }
    return out;
}

// Durations are cast to whole milliseconds, so a test compares plain integer pairs.
inline QList<std::pair<qint64, qint64>> EditorTest::timesMs()
{
    QList<std::pair<qint64, qint64>> out;
    for (const auto& e : state().document->events) {
        out.append({std::chrono::duration_cast<std::chrono::milliseconds>(e->start).count(),
                    std::chrono::duration_cast<std::chrono::milliseconds>(e->end).count()});
    }
    return out;
}

} // namespace lirenna::test
