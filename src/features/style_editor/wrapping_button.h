#pragma once

#include <QPushButton>

namespace lirenna {

// A push button whose text breaks into lines between words when the button is
// narrower than the text on one line, so that a long label in a narrow column is
// shown whole. It is never narrower than its longest word.
//
//   auto* button = new WrappingButton(parent);
//   button->setFullText(l10n.applyTransitionToSelected());
class WrappingButton : public QPushButton {
    Q_OBJECT
public:
    explicit WrappingButton(QWidget* parent = nullptr);

    // The label; text() is the label as shown, with its line breaks.
    void setFullText(const QString& text);
    QString fullText() const { return _full; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QSize sizeFor(const QString& text) const;
    QString wrapped(int width) const;

    QString _full;
};

} // namespace lirenna
