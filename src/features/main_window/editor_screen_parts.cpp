/*
 * Holds the small parts of the editor screen: a preferences-backed store for whether the first-run
 * introduction was seen, a check of whether typing goes into an editable field, the status line
 * and the drop overlay. The status line reads the message from the editor controller through the
 * scope, refreshes when the controller reports a change or the language changes, and its close
 * mark clears the message through the same controller. The overlay only paints; the screen sizes,
 * shows and hides it.
 */
#include "features/main_window/editor_screen_parts.h"

#include "common/icons.h"
#include "common/theme.h"
#include "editor/editor_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "storage/preferences.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QToolButton>

namespace lirenna {

const Provider<OnboardingStore> onboardingStoreProvider{"onboardingStoreProvider",
                                                        [](Ref&) {
    // read reports the stored "hasSeenOnboarding" preference and markSeen sets it to true; the
    // factory ignores its Ref.
    return OnboardingStore{[] { return Preferences::getBool(QStringLiteral("hasSeenOnboarding")); },
                           [] { Preferences::setBool(QStringLiteral("hasSeenOnboarding"), true); }};
                                                        }};

bool focusIsInEditableText()
{
    // Walks from the focused widget up through its parents, and the first known editor type
    // decides: a read-only line edit inside an editable one answers false. With no focus widget
    // the loop never runs and the answer is false.
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (auto* line = qobject_cast<QLineEdit*>(w)) {
            return !line->isReadOnly();
        }
        if (auto* text = qobject_cast<QTextEdit*>(w)) {
            return !text->isReadOnly();
        }
        if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
            return !plain->isReadOnly();
        }
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) {
            return !spin->isReadOnly();
        }
        // A combo box that is not editable does not decide, so the walk goes on to its parents.
        if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->isEditable()) {
            return true;
        }
        // Stops at the window boundary, so focus in a dialog never climbs into the window that
        // owns it.
        if (w->isWindow()) {
            break;
        }
    }
    return false;
}

StatusLine::StatusLine(Scope& scope, QWidget* parent) : QWidget(parent), _scope(scope)
{
    setObjectName(QStringLiteral("status-line"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(6);
    _label = new QLabel(this);
    _label->setObjectName(QStringLiteral("status-text"));
    _label->setWordWrap(true);
    _label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _label->setProperty("role", "status");
    row->addWidget(_label, 1);
    _close = new QToolButton(this);
    _close->setObjectName(QStringLiteral("status-close"));
    _close->setIcon(makeIcon(IconKind::close, AppTheme::inkAt(200), 14));
    _close->setAutoRaise(true);
    _close->setProperty("role", "status-close");
    _close->setFixedSize(20, 20);
    row->addWidget(_close, 0, Qt::AlignTop);
    connect(_close, &QToolButton::clicked, this, [this] { _scope.read(editorControllerProvider)->clearStatus(); });
    const auto controller = _scope.read(editorControllerProvider);
    // While a message shows, every change re-fits it: the ellipsis depends on the label's width.
    connect(controller.get(), &EditorController::changed, this, [this](EditorChanges what) {
        // While the line is hidden, only a change to the status itself needs a refresh.
        if (what.testFlag(EditorChange::status) || !isHidden()) {
            refresh();
        }
    });
    refresh();
}

QString StatusLine::text() const
{
    // isVisibleTo checks visibility relative to the parent only, so the message is reported even
    // before the whole screen is shown.
    return isVisibleTo(parentWidget()) ? _label->text() : QString();
}

void StatusLine::refresh()
{
    const auto& message = _scope.read(editorControllerProvider)->state().statusMessage;
    // Until the screen places it, only the flag is set (a parentless widget would open a window).
    if (parentWidget()) {
        setVisible(message.has_value());
    } else {
        setAttribute(Qt::WA_WState_ExplicitShowHide);
        setAttribute(Qt::WA_WState_Hidden, !message.has_value());
    }
    if (message) {
        // At most two lines; longer messages end with an ellipsis.
        const QFontMetrics fm(_label->font());
        // A label that is not laid out yet may have width 0; the 80-pixel floor still gives the
        // fit a usable width.
        const int width = std::max(80, _label->width());
        QString shown = *message;
        if (fm.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, shown).height() > 2 * fm.lineSpacing()) {
            while (shown.size() > 1
                   && fm.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, shown + QStringLiteral("…")).height()
                       > 2 * fm.lineSpacing()) {
                // Each step cuts about a twentieth of the text, never less than one character: a
                // 400-character message loses 20 characters at first. The loop keeps at least one
                // character.
                shown.chop(std::max<qsizetype>(1, shown.size() / 20));
            }
            shown += QStringLiteral("…");
        }
        _label->setText(shown);
        // The full, uncut message stays reachable through the tooltip and the accessible name.
        _label->setToolTip(*message);
        _label->setAccessibleName(*message);
    }
    // The close mark's texts are set on every refresh, so a language change updates them too.
    const auto l10n = _scope.read(appLocalizationsProvider);
    _close->setToolTip(l10n->close());
    _close->setAccessibleName(l10n->close());
}

void StatusLine::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        refresh();
    }
    QWidget::changeEvent(event);
}

DropOverlay::DropOverlay(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("drop-overlay"));
    // Clicks pass through the overlay to the widgets beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

void DropOverlay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor tint = QColor::fromRgba(AppTheme::accent);
    tint.setAlphaF(0.18);
    // The panel is inset 12 pixels from each edge, with an 18% accent tint and a 2-pixel accent
    // border.
    const QRectF r = QRectF(rect()).adjusted(12, 12, -12, -12);
    p.setBrush(tint);
    p.setPen(QPen(QColor::fromRgba(AppTheme::accent), 2));
    p.drawRoundedRect(r, 16, 16);
    const int icon = 48;
    const QPixmap pm = makeIcon(IconKind::download, QColor::fromRgba(AppTheme::ink), icon).pixmap(icon, icon);
    // The icon sits centred horizontally, ending 8 pixels above the middle: with a centre at y =
    // 300 it covers y = 244 to 292.
    p.drawPixmap(QPointF(r.center().x() - icon / 2.0, r.center().y() - icon - 8), pm);
    QFont f = font();
    f.setPointSizeF(f.pointSizeF() * 1.2);
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    p.setPen(QColor::fromRgba(AppTheme::ink));
    // The text fills the lower half of the panel, 16 pixels in from each side and from the bottom,
    // starting at the middle line.
    p.drawText(QRectF(r.left() + 16, r.center().y(), r.width() - 32, r.height() / 2 - 16),
               Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, _text);
}

} // namespace lirenna
