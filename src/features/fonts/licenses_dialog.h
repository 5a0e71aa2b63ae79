#pragma once

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>

class QListWidget;
class QPlainTextEdit;

namespace lirenna {

// One licence shown on the licences page.
struct LicenseEntry {
    QString description;
    QString text;
};

// A source of licence entries, evaluated only when the licences are shown; it
// may throw when its data cannot be read.
using LicenseSource = std::function<QList<LicenseEntry>()>;

// The program's licence registry (what the licences page lists).
class LicenseRegistry {
public:
    static void add(LicenseSource source);
    // Evaluates every source in order; a failing source is logged and skipped.
    static QList<LicenseEntry> collect();
    static void clear();
};

// Registers the licences of the delivered subtitle fonts, read from
// <assetRoot>/assets/subtitle_fonts only when the licences are shown. The
// default is the assets beside the running program.
void registerBundledFontLicenses();
void registerBundledFontLicenses(const QString& assetRoot);

// Lists the registered licences ("licenses-list") and shows the selected one's
// text ("licenses-text"). The texts are read when the dialog is made; title names
// the dialog and its list.
class LicensesDialog : public QDialog {
    Q_OBJECT
public:
    explicit LicensesDialog(const QString& title = QString(), QWidget* parent = nullptr);

    // Opens the dialog over parent's window, modal to it; it deletes itself when closed.
    static void openOver(QWidget* parent, const QString& title);

private:
    void _select(int row);

    QList<LicenseEntry> _entries;
    QListWidget* _list;
    QPlainTextEdit* _text;
};

} // namespace lirenna
