/*
 * Builds the font picker: a list view over a string model of the family names, then a divider and
 * a flat import button. Activating or clicking a row, or pressing import, sets _answered, accepts
 * the dialog and only then emits one signal. Because _answered is checked first, a click that also
 * activates a row, or any later press, emits nothing more, so one choice yields exactly one
 * signal.
 */
#include "features/edit_dialog/font_list_dialog.h"

#include "l10n/app_localizations.h"

#include <QFrame>
#include <QListView>
#include <QPushButton>
#include <QStringListModel>
#include <QVBoxLayout>

namespace lirenna {

FontListDialog::FontListDialog(const AppLocalizations& l10n, const QStringList& families, QWidget* parent)
    : QDialog(parent)
    , _view(new QListView(this))
    , _model(new QStringListModel(families, this))
{
    setObjectName(QStringLiteral("font-list-dialog"));
    setWindowTitle(l10n.pickFont());
    setAccessibleName(l10n.pickFont());
    auto* column = new QVBoxLayout(this);
    column->setSpacing(6);
    _view->setObjectName(QStringLiteral("font-list"));
    _view->setAccessibleName(l10n.pickFont());
    _view->setModel(_model);
    _view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _view->setUniformItemSizes(true);
    _view->setFrameShape(QFrame::NoFrame);
    // The first family is made current so that Enter picks it straight away; an empty list leaves
    // no current row.
    if (_model->rowCount() > 0) {
        _view->setCurrentIndex(_model->index(0));
    }
    column->addWidget(_view, 1);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setProperty("role", "bar-divider");
    column->addWidget(divider);
    auto* import = new QPushButton(l10n.importFontEllipsis(), this);
    import->setObjectName(QStringLiteral("font-import"));
    import->setFlat(true);
    import->setAutoDefault(false);
    column->addWidget(import);

    // A click may also activate (by platform); the first answer wins.
    const auto choose = [this](const QModelIndex& index) {
        // An invalid index changes nothing: the dialog stays open and the flag stays unset, so a
        // later valid choice still counts.
        if (_answered || !index.isValid()) {
            return;
        }
        _answered = true;
        // The family is read from the model before accept() hides the dialog, and the signal goes
        // out after it has closed.
        const QString family = index.data().toString();
        accept();
        Q_EMIT familyChosen(family);
    };
    connect(_view, &QListView::activated, this, choose);
    connect(_view, &QListView::clicked, this, choose);
    connect(import, &QPushButton::clicked, this, [this] {
        if (_answered) {
            return;
        }
        _answered = true;
        accept();
        Q_EMIT importRequested();
    });
    resize(360, 480);
}

} // namespace lirenna
