/*
 * Builds a centred, scrollable panel. Stretches above and below the content keep the badge, title,
 * message and optional action in the vertical middle, and the panel scrolls when the space is too
 * short. SubtitlesBadge paints fixed geometry sized for its 64 px box. setTitle and setMessage
 * change the labels in place.
 */
#include "common/empty_state.h"

#include "common/theme.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace lirenna {

SubtitlesBadge::SubtitlesBadge(QWidget* parent) : QWidget(parent)
{
    setFixedSize(64, 64);
}

void SubtitlesBadge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor accent = QColor::fromRgba(AppTheme::accent);
    QColor fill = accent;
    fill.setAlphaF(0.12f);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(rect());
    // Subtitles icon, 32 px: a rounded frame with two text bars.
    const QRectF icon(16 + 2, 16 + 5, 28, 22);
    QPainterPath frame;
    frame.addRoundedRect(icon, 3, 3);
    p.setBrush(accent);
    p.drawPath(frame);
    // The text bars are painted over the accent frame in the dark background color rather than cut
    // out of the path.
    p.setBrush(QColor::fromRgba(AppTheme::darkBackground));
    p.drawRoundedRect(QRectF(icon.left() + 4, icon.top() + 10, 6, 3), 1, 1);
    p.drawRoundedRect(QRectF(icon.left() + 12, icon.top() + 10, 12, 3), 1, 1);
    p.drawRoundedRect(QRectF(icon.left() + 4, icon.top() + 15, 12, 3), 1, 1);
    p.drawRoundedRect(QRectF(icon.left() + 18, icon.top() + 15, 6, 3), 1, 1);
}

EmptyState::EmptyState(const QString& title, const QString& message, QWidget* action, QWidget* parent)
    : QScrollArea(parent)
{
    setObjectName(QStringLiteral("empty-state"));
    // Resizable content stretches to the viewport so the two stretches can centre it. Without this
    // it keeps its size hint and sits at the top.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);
    column->addStretch(1);
    auto* badge = new SubtitlesBadge;
    column->addWidget(badge, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    _title = new QLabel(title);
    _title->setObjectName(QStringLiteral("empty-state-title"));
    QFont tf = _title->font();
    tf.setPixelSize(16);
    tf.setWeight(QFont::DemiBold);
    _title->setFont(tf);
    _title->setProperty("role", "empty-title");
    _title->setAlignment(Qt::AlignCenter);
    _title->setWordWrap(true);
    column->addWidget(_title);
    column->addSpacing(6);
    _message = new QLabel(message);
    _message->setObjectName(QStringLiteral("empty-state-message"));
    QFont mf = _message->font();
    mf.setPixelSize(13);
    _message->setFont(mf);
    _message->setProperty("role", "empty-message");
    _message->setAlignment(Qt::AlignCenter);
    _message->setWordWrap(true);
    column->addWidget(_message);
    if (action) {
        column->addSpacing(16);
        column->addWidget(action, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    setWidget(content);
    // Turning off both the content and viewport fills lets the parent's background show through
    // the scroll area.
    viewport()->setAutoFillBackground(false);
}

void EmptyState::setTitle(const QString& title)
{
    _title->setText(title);
}

void EmptyState::setMessage(const QString& message)
{
    _message->setText(message);
}

} // namespace lirenna
