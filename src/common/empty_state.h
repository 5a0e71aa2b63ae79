#pragma once

#include <QScrollArea>

class QLabel;

namespace lirenna {

// A centred panel: an accent circle with a subtitles icon, a title, a message and
// an action control.
class EmptyState : public QScrollArea {
    Q_OBJECT
public:
    EmptyState(const QString& title, const QString& message, QWidget* action = nullptr, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setMessage(const QString& message);
    QLabel* titleLabel() const { return _title; }
    QLabel* messageLabel() const { return _message; }

private:
    QLabel* _title;
    QLabel* _message;
};

// The 64 × 64 accent circle holding the 32 px subtitles icon.
class SubtitlesBadge : public QWidget {
    Q_OBJECT
public:
    explicit SubtitlesBadge(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace lirenna
