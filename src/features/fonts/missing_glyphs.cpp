/*
 * Shows a warning icon and a localized list of characters, and hides itself while the list is
 * empty. setMissing stores the list, updates the accessible name, redoes the text layout and sets
 * visibility. resizeEvent redoes the layout too, because where the two lines break depends on the
 * label's width.
 */
#include "features/fonts/missing_glyphs.h"

#include "common/theme.h"
#include "l10n/app_localizations.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QTextLayout>

namespace lirenna {

MissingGlyphs::MissingGlyphs(const AppLocalizations& l10n, QWidget* parent)
    : QWidget(parent)
    , _l10n(l10n)
    , _icon(new QLabel(this))
    , _text(new QLabel(this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(6);
    const int iconSize = 14;
    QIcon warning = style()->standardIcon(QStyle::SP_MessageBoxWarning);
    _icon->setPixmap(warning.pixmap(iconSize, iconSize));
    _icon->setFixedSize(iconSize, iconSize);
    row->addWidget(_icon, 0, Qt::AlignTop);
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    _text->setFont(small);
    QPalette p = _text->palette();
    p.setColor(QPalette::WindowText, QColor::fromRgba(AppTheme::caution));
    _text->setPalette(p);
    _text->setWordWrap(true);
    _text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Ignored width keeps a long text from widening the row; the label takes whatever width the
    // layout gives it.
    _text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(_text, 1);
    setVisible(false);
}

QString MissingGlyphs::text() const
{
    return _l10n.missingGlyphs(_missing.join(QLatin1Char(' ')));
}

void MissingGlyphs::setMissing(const QStringList& missing)
{
    // Visibility is part of the check, so a call with the same non-empty list still shows the
    // widget again if it was hidden.
    if (missing == _missing && isVisible() == !missing.isEmpty()) {
        return;
    }
    _missing = missing;
    setAccessibleName(_missing.isEmpty() ? QString() : text());
    _layoutText();
    setVisible(!_missing.isEmpty());
}

void MissingGlyphs::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    _layoutText();
}

// Fits the text into two lines of the label's width, the rest elided.
void MissingGlyphs::_layoutText()
{
    if (_missing.isEmpty()) {
        _text->clear();
        return;
    }
    const QString full = text();
    // At least 40 px is used while the label has no real width yet, for example before it is first
    // laid out.
    const int width = std::max(40, _text->width());
    QTextLayout layout(full, _text->font());
    layout.beginLayout();
    QString shown;
    for (int lineNo = 0; lineNo < 2; ++lineNo) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(width);
        // When the second line does not reach the end of the text, the whole remainder is elided
        // into it. A text needing three lines shows line one intact and then the rest cut to one
        // width with an ellipsis.
        if (lineNo == 1 && line.textStart() + line.textLength() < full.size()) {
            const QFontMetrics metrics(_text->font());
            shown += metrics.elidedText(full.mid(line.textStart()), Qt::ElideRight, width);
            break;
        }
        shown += full.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    _text->setText(shown);
}

} // namespace lirenna
