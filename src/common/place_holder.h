#pragma once

#include <QString>

class QWidget;

namespace lirenna {

// A plain card with a name in it, standing where a screen area is still to come.
QWidget* makePlaceHolder(const QString& objectName, const QString& label, QWidget* parent = nullptr);

} // namespace lirenna
