#include "ass/ass_script_text.h"

#include "ass/ass_generator.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace lirenna;

namespace {

AssEventPtr line(int n)
{
    return AssEvent::make(QString::number(n), std::chrono::milliseconds(n * 1000),
                          std::chrono::milliseconds(n * 1000 + 900), QStringLiteral("Line %1").arg(n));
}

} // namespace

// Through a run of edits of every kind, on documents that share most runs of lines
// with the one before, the text is always the generator's, byte for byte.
TEST(AssScriptText, WritesWhatTheGeneratorWritesThroughEdits)
{
    QRandomGenerator rng(11);
    auto document = AssDocument::empty();
    for (int i = 0; i < 500; ++i) {
        document->events.append(line(i));
    }
    AssScriptText text;
    ASSERT_EQ(text.generate(*document), AssGenerator::generate(*document));
    int next = 500;
    for (int step = 0; step < 300; ++step) {
        AssEventList events = document->events;
        const auto n = quint32(events.size());
        std::optional<AssStyleMap> styles;
        switch (rng.bounded(5)) {
        case 0:
            events.insert(qsizetype(rng.bounded(n + 1)), line(next++));
            break;
        case 1:
            if (n > 0) {
                events.removeAt(qsizetype(rng.bounded(n)));
            }
            break;
        case 2:
            if (n > 0) {
                const qsizetype i = qsizetype(rng.bounded(n));
                events.replace(i, events.at(i)->copyWith({.text = QStringLiteral("edited %1").arg(step)}));
            }
            break;
        case 3: {
            // A style change leaves every line as it was.
            AssStyle::Changes c;
            c.outline = step % 5;
            styles = document->styles;
            styles->insert(QStringLiteral("Default"), document->styles.value(QStringLiteral("Default"))->copyWith(c));
            break;
        }
        default:
            break; // the same lines again
        }
        document = document->copyWith(events, styles);
        ASSERT_EQ(text.generate(*document), AssGenerator::generate(*document)) << "step " << step;
    }
}
