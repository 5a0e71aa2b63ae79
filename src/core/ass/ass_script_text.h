#pragma once

#include "ass/ass_document.h"

#include <QHash>
#include <QList>
#include <QString>

namespace lirenna {

// Writes documents exactly as AssGenerator does, remembering the text of each run of
// lines between calls: runs that the next document shares with the last one are
// copied, not written again, so one changed line costs one run's text.
class AssScriptText {
public:
    QString generate(const AssDocument& document);

private:
    struct Run {
        QList<AssEventPtr> pin; // keeps the run alive, so its address is never reused
        QString text;
    };
    QHash<const void*, Run> _runs;
};

} // namespace lirenna
