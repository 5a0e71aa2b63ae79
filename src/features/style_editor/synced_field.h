#pragma once

#include <QLineEdit>

namespace lirenna {

// A text field that follows the document without overwriting what the user types:
// sync() replaces the text only while the field has no keyboard focus.
class SyncedField : public QLineEdit {
    Q_OBJECT
public:
    explicit SyncedField(QWidget* parent = nullptr) : QLineEdit(parent) { }

    void sync(const QString& text)
    {
        if (hasFocus() || this->text() == text) {
            return;
        }
        setText(text);
    }
};

} // namespace lirenna
