// Repairs after opening: any script read by the reader goes through both repairs
// without failing; lines are never added or lost, a repaired line has no effect
// left and starts with the current transition marker, and the font names of the
// alias map never survive in styles.
#include "ass/ass_parser.h"
#include "ass/custom_font_alias_migration.h"
#include "ass/legacy_transition_repair.h"
#include "fuzz_input.h"

#include <cstdlib>

using namespace lirenna;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const AssDocumentPtr doc = AssParser::parse(fuzzText(data, size));
    const auto [events, repaired] = LegacyTransitionRepair::run(*doc);
    if (events.size() != doc->events.size() || repaired < 0 || repaired > events.size()) {
        std::abort();
    }
    for (qsizetype i = 0; i < events.size(); ++i) {
        if (events[i] != doc->events[i]
            && (!events[i]->effect.isEmpty() || !events[i]->text.startsWith(QStringLiteral("{lirenna:tr")))) {
            std::abort();
        }
    }
    const QMap<QString, QString> aliases{{QStringLiteral("Custom_A"), QStringLiteral("Arimo")},
                                         {QStringLiteral("Custom_"), QStringLiteral("Tinos")}};
    const auto migrated = CustomFontAliasMigration::run(*doc->copyWith(events), aliases);
    if (migrated.events.size() != events.size() || migrated.styles.size() != doc->styles.size()) {
        std::abort();
    }
    for (const auto& [name, style] : migrated.styles) {
        if (aliases.contains(style->fontName)) {
            std::abort();
        }
    }
    return 0;
}
