/*
 * A tool button that draws its own globe icon, opens the language picker over its window when
 * clicked, and takes its label from the current localizations. It relabels itself whenever a
 * LanguageChange event arrives.
 */
#include "features/locale/language_button.h"

#include "features/locale/language_picker_dialog.h"
#include "l10n/locale_controller.h"
#include "state/scope.h"

#include <QEvent>
#include <QPainter>

namespace lirenna {

namespace {

QIcon globeIcon()
{
    QIcon icon;
    // Draws the icon at 1x (18 px) and 2x (36 px); the device pixel ratio lets the icon choose the
    // sharper pixmap on high-density screens.
    for (int scale : {1, 2}) {
        const int size = 18 * scale;
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(255, 255, 255, 220), 1.5 * scale));
        p.setBrush(Qt::NoBrush);
        const QRectF r(1.5 * scale, 1.5 * scale, size - 3.0 * scale, size - 3.0 * scale);
        p.drawEllipse(r);
        // A narrow ellipse 44 % as wide as the globe, centred, forms the meridian.
        p.drawEllipse(QRectF(r.center().x() - r.width() * 0.22, r.top(), r.width() * 0.44, r.height()));
        p.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
        p.end();
        pixmap.setDevicePixelRatio(scale);
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

LanguageButton::LanguageButton(Scope& scope, QWidget* parent) : QToolButton(parent), _scope(scope)
{
    setObjectName(QStringLiteral("language-button"));
    setIcon(globeIcon());
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    // The picker opens over the top-level window rather than over the button.
    connect(this, &QToolButton::clicked, this, [this] { LanguagePickerDialog::openOver(_scope, window()); });
    retranslate();
}

void LanguageButton::changeEvent(QEvent* event)
{
    // LanguageChange is sent application-wide when the UI locale is applied, so the text follows
    // each switch.
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
    QToolButton::changeEvent(event);
}

void LanguageButton::retranslate()
{
    const auto l10n = _scope.read(appLocalizationsProvider);
    setText(l10n->language());
    setToolTip(l10n->language());
    setAccessibleName(l10n->language());
}

} // namespace lirenna
