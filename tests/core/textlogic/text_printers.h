#pragma once

// Readable values in test failure messages.
#include "ass/transition_preset.h"

#include <QString>

#include <ostream>

#include "qt_printers.h"

namespace lirenna {

inline void PrintTo(const TransitionSpec& s, std::ostream* os)
{
    *os << s.toMarker().toStdString() << " in " << s.inMs << " out " << s.outMs;
}

} // namespace lirenna
