#pragma once

#include "ass/ass_document.h"

#include <QList>

#include <cstdint>
#include <utility>

namespace lirenna {

// Rewrites transitions that older versions stored in the Effect field into the
// current marker and tags:
//   - the split fade: effect "Fade(<in>" with the text starting "<out>)," (the
//     comma inside "Fade(in,out)" split the dialogue line), optionally followed by
//     an old "{\fad(a,b)}" block, which is dropped;
//   - the old preset: effect "SlideUp;<ms>", "SlideDown;<ms>" or "Zoom;<ms>".
// Durations are clamped to 100..2000 ms.
namespace LegacyTransitionRepair {

// The events with every repairable line replaced, and how many were.
std::pair<QList<AssEventPtr>, int> run(const AssDocument& document);

// The repaired line, or null when it needs no repair.
AssEventPtr _repair(const AssEvent& event, const AssDocument& document);

// Clamps a duration written as decimal digits to 100..2000.
int _ms(QStringView digits);

} // namespace LegacyTransitionRepair

} // namespace lirenna
