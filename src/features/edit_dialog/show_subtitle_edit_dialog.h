#pragma once

#include "ass/ass_document.h"

class QWidget;

namespace lirenna {

class Scope;

// Opens the edit dialog for one line as a modal dialog and returns at once; the
// dialog applies its changes itself.
void showSubtitleEditDialog(QWidget* context, Scope& scope, const AssEventPtr& event);

} // namespace lirenna
