/*
 * Derives the preview's font configuration from the fonts state, the document's language and the
 * locale, builds the single subtitle engine that follows it, and reads the forced
 * approximate-rendering preference. The configuration provider watches its three inputs, so a
 * change to any of them computes it again; the engine provider listens to it through the scope and
 * passes each new path and revision to the engine.
 */
#include "features/preview/preview_providers.h"

#include "editor/editor_controller.h"
#include "fonts/fonts_controller.h"
#include "fonts/han_fallback_choice.h"
#include "l10n/locale_controller.h"
#include "state/diagnostic_log.h"
#include "storage/preferences.h"

namespace lirenna {

const Provider<std::optional<PreviewConf>> previewConfProvider{
    "previewConfProvider", [](Ref& ref) -> std::optional<PreviewConf> {
        const FontsState& fonts = ref.watch(fontsProvider)->state();
        const QString language = ref.watch(editorControllerProvider)->state().document->scriptInfo->language;
        const QString locale = ref.watch(appLocalizationsProvider)->localeName();
        // The three inputs are watched before this early return, so they are followed even while
        // no configuration exists yet.
        if (!fonts.conf) {
            return std::nullopt;
        }
        const HanFallback fallback = hanFallbackOf(language, locale);
        // The full configuration is used once the registry says the font scan is complete, the
        // local one before that.
        const QString path = fonts.registry.complete ? fonts.conf->full(fallback) : fonts.conf->local(fallback);
        return PreviewConf{path, fonts.revision};
    }};

const Provider<std::shared_ptr<SubtitleEngine>> subtitleEngineProvider{"subtitleEngineProvider",
                                                                       [](Ref& ref) {
    auto engine = std::make_shared<SubtitleEngine>();
    Scope& scope = ref.scope();
    // The listener and the dispose action hold only this raw pointer; unlistening before dispose
    // keeps the listener from reaching a disposed engine.
    SubtitleEngine* e = engine.get();
    const auto send = [&scope, e] {
        // An absent configuration sends nothing, so the engine keeps whatever it was last given.
        if (const auto& conf = scope.read(previewConfProvider)) {
            e->setConf(conf->path, conf->revision);
        }
    };
    const int id = scope.listen(previewConfProvider, send);
    // A configuration known before the engine existed is sent too: otherwise an
    // engine made late would wait for the next font change to render anything.
    send();
    ref.onDispose([&scope, id, e] {
        scope.unlisten(previewConfProvider, id);
        e->dispose();
    });
    return engine;
                                                                       }};

const Provider<bool> previewForceApproximateProvider{"previewForceApproximateProvider",
                                                     [](Ref&) {
    try {
        return Preferences::getBool(QStringLiteral("preview.forceApproximate")).value_or(false);
    } catch (const std::exception& e) {
        logDiagnostic(QStringLiteral("preference read failed: ") + QString::fromUtf8(e.what()));
        return false;
    }
                                                     }};

} // namespace lirenna
