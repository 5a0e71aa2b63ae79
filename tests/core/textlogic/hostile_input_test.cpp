// Every operation accepts every string: unbalanced braces, unclosed transforms,
// lone surrogates, NULs and very many blocks.
#include "ass/hidden_tags.h"
#include "ass/line_overrides.h"
#include "ass/subtitle_import.h"
#include "ass/transition_engine.h"

#include "text_printers.h"

#include <gtest/gtest.h>

using namespace lirenna;
using namespace std::chrono_literals;

// Each text goes through splitting, editing, offset mapping, override reading and writing, every
// transition preset and both import paths. Most results are discarded: the test is that each call
// returns without failing, plus the few checks below.
TEST(HostileInput, EveryOperationAcceptsEveryString)
{
    QString manyBlocks;
    // 10,000 blocks, 60,000 characters in all.
    for (int i = 0; i < 10000; ++i) {
        manyBlocks += QStringLiteral("{\\b1}x");
    }
    // The two halves of one surrogate pair, used alone and in reverse order.
    const QChar loneHigh(char16_t(0xD83D));
    const QChar loneLow(char16_t(0xDE00));
    const QString texts[] = {
        QStringLiteral("{{{{"),
        QStringLiteral("}}}}"),
        QStringLiteral("{\\t(0,100,\\b1"),
        QStringLiteral("{\\t(0,5,\\t(\\b1}x"),
        QString(loneHigh) + QStringLiteral("{\\b1}") + loneLow,
        QString(loneLow) + loneHigh,
        QString(QChar(u'\0')) + u'{' + QChar(u'\0') + u'}',
        QStringLiteral("{lirenna:tr in=fade:300"),
        QStringLiteral("{lirenna:tr in=typewriter:300}{\\1a&HFF&\\3a&HFF&\\4a&HFF&\\t(1,2,"),
        QStringLiteral("\\"),
        QStringLiteral("{\\fn}{\\an}{\\1c&H}"),
        manyBlocks,
    };
    const AssStyle style;
    const AssScriptInfo info;
    for (const QString& text : texts) {
        SCOPED_TRACE(text.left(60).toStdString());
        const HiddenTags tags = HiddenTags::of(text);
        EXPECT_EQ(tags.raw(), text);
        // Clearing the plain text must still keep every block.
        EXPECT_EQ(tags.edit(QString(), -1).blocks().size(), tags.blocks().size());
        // Mapping the end of the raw text must not give a negative offset.
        EXPECT_GE(tags.plainOffset(text.size()), 0);

        const auto event = AssEvent::make(QStringLiteral("id"), 1000ms, 0ms, text); // ends before it starts
        (void)LineOverrides::effective(*event, style);
        (void)LineOverrides::set(*event, LineProperty::bold, true, style, info);
        (void)LineOverrides::set(*event, LineProperty::primaryColour, Color(0x12345678), style, info);
        // Every preset, with 300 on both sides, applied to a line that ends before it starts.
        for (TransitionPreset preset : allTransitionPresets) {
            const QString out = TransitionEngine::apply(TransitionSpec{preset, 300, preset, 300}, *event, style, info);
            // No negative transform times reach the text.
            EXPECT_FALSE(out.left(200).contains(QStringLiteral("(-"))) << out.left(200).toStdString();
            (void)TransitionEngine::parse(out);
        }
        (void)srtToAss(text, QString());
        (void)decodeSubtitleText(text.toUtf8(), true);
    }
}
