/*
 * Builds a named placeholder frame flagged with the card property, holding one centred label,
 * owned by the given parent.
 */
#include "common/place_holder.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace lirenna {

QWidget* makePlaceHolder(const QString& objectName, const QString& label, QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(objectName);
    frame->setProperty("card", true);
    frame->setMinimumSize(80, 60);
    auto* layout = new QVBoxLayout(frame);
    auto* text = new QLabel(label, frame);
    text->setAlignment(Qt::AlignCenter);
    // A disabled label takes the palette's disabled text colour, so it reads as greyed out.
    text->setEnabled(false);
    layout->addWidget(text);
    return frame;
}

} // namespace lirenna
