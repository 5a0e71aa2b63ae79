/*
 * Connects font features to the editor and the state scope. repairOpenedDocument runs the
 * transition repair and then the font-alias migration, each on the latest document, and collects
 * the messages. connectFontServices fills the EditorServices hooks with closures that read
 * providers at call time. installFontServices overrides the font library provider with a library
 * whose file picker is the toolkit's open dialog.
 */
#include "features/fonts/font_services.h"

#include "ass/ass_document.h"
#include "ass/custom_font_alias_migration.h"
#include "ass/legacy_transition_repair.h"
#include "fonts/fonts_controller.h"
#include "l10n/locale_controller.h"

#include <QApplication>
#include <QFileDialog>

namespace lirenna {

DocumentRepair repairOpenedDocument(const AssDocument& document, const QMap<QString, QString>& aliases,
                                    const AppLocalizations& l10n)
{
    DocumentRepair repair;
    auto [events, transitions] = LegacyTransitionRepair::run(document);
    // current stays null until a step changes something; if it is still null at the end, the
    // caller gets no document.
    std::shared_ptr<const AssDocument> current;
    if (transitions > 0) {
        current = document.copyWith(events);
    }
    // The alias migration must see the events the transition repair produced, so it runs on the
    // repaired copy when there is one.
    const AssDocument& base = current ? *current : document;
    auto fonts = CustomFontAliasMigration::run(base, aliases);
    if (fonts.count > 0) {
        current = base.copyWith(fonts.events, fonts.styles);
    }
    if (transitions > 0) {
        repair.messages << l10n.repairedTransitions(transitions);
    }
    if (fonts.count > 0) {
        repair.messages << l10n.migratedFontNames(fonts.count);
    }
    repair.document = current;
    return repair;
}

void connectFontServices(Scope& scope, EditorServices& services)
{
    // Both closures capture scope by reference, so the scope must outlive the services.
    services.importFontFile = [&scope](const QString& path) { return scope.read(fontsProvider)->importFontFile(path); };
    services.repairDocument = [&scope](const AssDocument& document) {
        // Aliases are read on every call, so a document opened later uses the library's current
        // names.
        const QMap<QString, QString> aliases = scope.read(fontsProvider)->legacyAliases();
        return repairOpenedDocument(document, aliases, *scope.read(appLocalizationsProvider));
    };
}

void installFontServices(Scope& scope)
{
    scope.overrideWith<std::shared_ptr<FontLibrary>>(fontLibraryProvider, [&scope](Ref&) {
        auto library = std::make_shared<FontLibrary>(std::make_shared<FontBoxStore>());
        library->setFilePicker([&scope]() -> std::optional<QString> {
            const QString path = QFileDialog::getOpenFileName(
                QApplication::activeWindow(), scope.read(appLocalizationsProvider)->importFontEllipsis(), QString(),
                QStringLiteral("*.ttf *.otf"));
            // A cancelled dialog yields an empty path, which becomes nullopt.
            if (path.isEmpty()) {
                return std::nullopt;
            }
            return path;
        });
        return library;
    });
}

} // namespace lirenna
