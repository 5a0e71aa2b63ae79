#pragma once

#include <QAbstractButton>
#include <QList>

class QFrame;
class QToolButton;

namespace lirenna {

// Shows an alignment (1..9) as a small frame with a bar in its place and the
// matching arrow; pressing it opens a 3 × 3 pop-up of arrows to choose another.
class AlignmentField : public QAbstractButton {
    Q_OBJECT
public:
    explicit AlignmentField(QWidget* parent = nullptr);

    int alignment() const { return _alignment; }
    void setAlignment(int alignment);
    bool isPopupOpen() const;
    QFrame* popup() const { return _popup; }
    QSize sizeHint() const override { return {96, 40}; }

Q_SIGNALS:
    void alignmentChosen(int alignment);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void togglePopup();

    int _alignment = 2;
    bool _drawn = false; // whether the cells show _alignment yet
    QFrame* _popup;
    QList<QToolButton*> _cells; // index alignment - 1
};

} // namespace lirenna
