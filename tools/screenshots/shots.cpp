/*
 * Shared helpers of the screenshot generators. A Session creates its folder, points the box store
 * at it and, in its own scope, overrides the font library (delivered fonts plus the folder's
 * imported, fontconfig and cache paths) and the localizations for its locale tag. Generators then
 * poll for a state with waitFor, which fontsReady builds on for the font scan, and write widgets
 * out with save. The bundle folder comes from the LIRENNA_BUNDLE_DIR build definition.
 */
#include "shots.h"

#include "fonts/font_box_store.h"
#include "fonts/font_library.h"
#include "fonts/font_paths.h"
#include "fonts/fonts_controller.h"
#include "l10n/app_locale.h"
#include "l10n/locale_controller.h"
#include "l10n/lookup_app_localizations.h"
#include "storage/box_store.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QWidget>

namespace lirenna::shots {

QString bundleDir()
{
    return QStringLiteral(LIRENNA_BUNDLE_DIR);
}

QString bundledFontsDir()
{
    return bundleDir() + QStringLiteral("/data/assets/subtitle_fonts");
}

Session::Session(const QString& folder, const QString& locale)
{
    QDir().mkpath(folder);
    // The box store is initialised on the folder before the font library is made.
    BoxStore::init(folder);
    const QDir dir(folder);
    const FontPaths paths{bundledFontsDir(), dir.filePath(QStringLiteral("imported")),
                          dir.filePath(QStringLiteral("fontconfig")), dir.filePath(QStringLiteral("fc-cache"))};
    _library = std::make_shared<FontLibrary>(std::make_shared<FontBoxStore>(), paths);
    // The override returns the one library the Session owns, so every read of the provider shares
    // it.
    scope.overrideWith<std::shared_ptr<FontLibrary>>(fontLibraryProvider, [this](Ref&) { return _library; });
    scope.overrideWith<std::shared_ptr<const AppLocalizations>>(
        appLocalizationsProvider, [locale](Ref&) { return lookupAppLocalizations(AppLocale::fromTag(locale)); });
}

bool waitFor(const std::function<bool()>& done, const char* what, std::chrono::milliseconds timeout)
{
    QDeadlineTimer deadline(timeout);
    // done is checked first, so a state that is already reached returns at once without running
    // the loop.
    while (!done()) {
        if (deadline.hasExpired()) {
            qWarning("timed out waiting for %s", what);
            return false;
        }
        // Handles events for up to 20 ms, then sleeps 1 ms, until the deadline (60 s unless
        // another timeout is given).
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

bool fontsReady(Scope& scope, bool glyphs)
{
    return waitFor(
        [&] {
        const FontsState& state = scope.read(fontsProvider)->state();
        return state.registry.complete && !state.registry.families.isEmpty() && (!glyphs || state.glyphs.has_value());
        },
        "the font scan");
}

bool save(QWidget& widget, const QDir& out, const QString& name)
{
    // Layout and paint requests still queued are handled before the picture.
    QCoreApplication::sendPostedEvents();
    const QString path = out.filePath(name + QStringLiteral(".png"));
    // grab paints the widget into a pixmap; the .png suffix chooses the file format.
    if (!widget.grab().save(path)) {
        qWarning("cannot write %s", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace lirenna::shots
