/*
 * Keeps a process-wide list of licence sources and shows their entries in a two-pane dialog.
 * Sources are stored as functions and run only inside collect(). The dialog constructor calls
 * collect() once, so texts are read when each dialog is built. Selecting a row in the list puts
 * that entry's text into the read-only pane.
 */
#include "features/fonts/licenses_dialog.h"

#include "fonts/bundled_font_manifest.h"
#include "fonts/bundled_fonts_locator.h"
#include "state/diagnostic_log.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <exception>

namespace lirenna {

namespace {

QList<LicenseSource>& registry()
{
    // A function-local static, built on first use, shared by add, collect and clear.
    static QList<LicenseSource> sources;
    return sources;
}

} // namespace

void LicenseRegistry::add(LicenseSource source)
{
    registry().append(std::move(source));
}

QList<LicenseEntry> LicenseRegistry::collect()
{
    QList<LicenseEntry> entries;
    for (const LicenseSource& source : registry()) {
        try {
            // Only std::exception is caught and logged; that source contributes nothing, and later
            // sources still run.
            entries += source();
        } catch (const std::exception& e) {
            logDiagnostic(QStringLiteral("licence source failed: "), QString::fromUtf8(e.what()),
                          QStringLiteral("LicenseRegistry"));
        }
    }
    return entries;
}

void LicenseRegistry::clear()
{
    registry().clear();
}

void registerBundledFontLicenses(const QString& assetRoot)
{
    // assetRoot is captured by value and the manifest is loaded only when collect runs the source.
    LicenseRegistry::add([assetRoot] {
        QList<LicenseEntry> entries;
        for (const BundledFontLicense& license : loadBundledFontLicenses(assetRoot)) {
            entries.append({license.description, license.text});
        }
        return entries;
    });
}

void registerBundledFontLicenses()
{
    // The default asset root is derived from the running executable's path.
    registerBundledFontLicenses(bundledAssetRoot(QCoreApplication::applicationFilePath()));
}

LicensesDialog::LicensesDialog(const QString& title, QWidget* parent)
    : QDialog(parent)
    , _entries(LicenseRegistry::collect())
    , _list(new QListWidget(this))
    , _text(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("licenses-dialog"));
    setWindowTitle(title);
    resize(820, 560);

    _list->setObjectName(QStringLiteral("licenses-list"));
    _list->setAccessibleName(title);
    for (const LicenseEntry& entry : _entries) {
        _list->addItem(entry.description);
    }
    _list->setMaximumWidth(300);

    _text->setObjectName(QStringLiteral("licenses-text"));
    _text->setReadOnly(true);
    // Lines are kept as the texts break them, with no rewrapping.
    _text->setLineWrapMode(QPlainTextEdit::NoWrap); // the texts come wrapped
    _text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* panes = new QHBoxLayout;
    panes->addWidget(_list);
    panes->addWidget(_text, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(panes, 1);
    layout->addWidget(buttons);

    // Connecting before setCurrentRow(0) lets that first selection fill the text pane.
    connect(_list, &QListWidget::currentRowChanged, this, &LicensesDialog::_select);
    if (!_entries.isEmpty()) {
        _list->setCurrentRow(0);
    }
    _list->setFocus();
}

void LicensesDialog::_select(int row)
{
    // Row -1, which arrives when there is no current item, and any index out of range give an
    // empty text.
    _text->setPlainText(row >= 0 && row < _entries.size() ? _entries.at(row).text : QString());
}

void LicensesDialog::openOver(QWidget* parent, const QString& title)
{
    auto* dialog = new LicensesDialog(title, parent);
    // open() shows the dialog window-modal and returns at once; WA_DeleteOnClose frees it on
    // close.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

} // namespace lirenna
