#pragma once

#include <QString>

class QWidget;

namespace lirenna {

// Sets the title of the top-level window; the host is the toolkit itself.
namespace WindowTitle {
void set(QWidget* window, const QString& title);
}

} // namespace lirenna
