/*
 * Applies a UI locale to the whole application. It swaps the toolkit's translator, sets the layout
 * direction, registers the delivered script fonts the language needs and adds them to the
 * application font's families, then sends LanguageChange so widgets relabel. Script fonts can also
 * be registered all at once at start or after the first frame, and registeredScriptFonts keeps
 * each file prefix from being registered twice. The namespace globals are shared by all these
 * functions. bindUiLocale applies the locale once and again on every change of uiLocaleProvider.
 */
#include "features/locale/ui_locale.h"

#include "l10n/locale_controller.h"
#include "state/first_frame.h"
#include "state/scope.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QSet>
#include <QTimer>
#include <QTranslator>

namespace lirenna {

namespace {

// The one translator installed here; each apply removes and deletes it before loading the next.
QTranslator* installedTranslator = nullptr;
QStringList scriptFamilies; // families of the delivered script fonts, in load order
QString scriptFontDir; // where the script fonts not registered yet are
QSet<QString> registeredScriptFonts; // file prefixes already registered

struct ScriptFont {
    const char* file;
    const char* script; // which locale prefers it first
    const char* language; // the UI language whose texts need it
};

// Entries with an empty script never match a language tag in the reordering, so their families
// keep load order. Both "zh" entries are registered for languageCode zh; the tag "zh-Hant" puts
// one first and "zh" the other.
const ScriptFont kScriptFonts[] = {
    {"NotoSansArabic", "", "ar"},    {"NotoSansDevanagari", "", "hi"}, {"NotoSansThai", "", "th"},
    {"NotoSansJP", "ja", "ja"},      {"NotoSansKR", "ko", "ko"},       {"NotoSansSC", "zh", "zh"},
    {"NotoSansTC", "zh-Hant", "zh"},
};

void registerScriptFont(const QDir& dir, const ScriptFont& f)
{
    const QString prefix = QString::fromLatin1(f.file);
    // The prefix is marked before scanning, so a prefix whose files are missing or fail to load is
    // not tried again.
    if (registeredScriptFonts.contains(prefix)) {
        return;
    }
    registeredScriptFonts.insert(prefix);
    for (const QString& file : dir.entryList({prefix + QStringLiteral("_*.ttf")}, QDir::Files)) {
        const int id = QFontDatabase::addApplicationFont(dir.filePath(file));
        // addApplicationFont returns -1 when a file cannot be loaded; that file is skipped.
        if (id < 0) {
            continue;
        }
        for (const QString& family : QFontDatabase::applicationFontFamilies(id)) {
            if (!scriptFamilies.contains(family)) {
                scriptFamilies << family;
            }
        }
    }
}

// The fonts of one UI language, or all of them (every = true).
void registerScriptFonts(const QString& language, bool every = false)
{
    // Nothing can be registered until one of the load functions has set the folder.
    if (scriptFontDir.isEmpty()) {
        return;
    }
    const QDir dir(scriptFontDir);
    for (const ScriptFont& f : kScriptFonts) {
        if (every || language == QLatin1String(f.language)) {
            registerScriptFont(dir, f);
        }
    }
}

QString scriptFontFolder(const QString& assetsDir)
{
    return QDir(assetsDir).filePath(QStringLiteral("subtitle_fonts"));
}

} // namespace

bool loadUiScriptFonts(const QString& assetsDir)
{
    scriptFontDir = scriptFontFolder(assetsDir);
    registerScriptFonts({}, true);
    // Counts families registered by earlier calls too.
    return !scriptFamilies.isEmpty();
}

void loadUiScriptFontsAfterFirstFrame(const QString& assetsDir)
{
    scriptFontDir = scriptFontFolder(assetsDir);
    // The single-shot timer with 0 delay posts the registration to the event loop instead of
    // running it inside the first-frame callback.
    afterFirstFrame(qApp, [] { QTimer::singleShot(0, qApp, [] { registerScriptFonts({}, true); }); });
}

QString qtTranslationName(const AppLocale& locale)
{
    QString name;
    // Chinese picks the translation by script ("Hant" gives zh_TW, otherwise zh_CN), Portuguese
    // always uses pt_BR, and any other language uses its bare code; "de" gives "qtbase_de".
    if (locale.languageCode == QLatin1String("zh")) {
        name = locale.scriptCode == QLatin1String("Hant") ? QStringLiteral("zh_TW") : QStringLiteral("zh_CN");
    } else if (locale.languageCode == QLatin1String("pt")) {
        name = QStringLiteral("pt_BR");
    } else {
        name = locale.languageCode;
    }
    const QString file = QStringLiteral("qtbase_") + name;
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // An empty result when the .qm file is absent tells applyUiLocale to install no translator.
    return QFile::exists(QDir(dir).filePath(file + QStringLiteral(".qm"))) ? file : QString();
}

void applyUiLocale(const AppLocale& locale)
{
    // The default QLocale stays as it is: numbers keep Latin digits and the point
    // as decimal separator in every language.
    if (installedTranslator) {
        // The translator must be removed from the application before it is deleted.
        QCoreApplication::removeTranslator(installedTranslator);
        delete installedTranslator;
        installedTranslator = nullptr;
    }
    const QString qtFile = qtTranslationName(locale);
    if (!qtFile.isEmpty()) {
        auto* translator = new QTranslator(qApp);
        if (translator->load(qtFile, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            QCoreApplication::installTranslator(translator);
            installedTranslator = translator;
        } else {
            delete translator;
        }
    }

    // Only Arabic switches the layout to right-to-left.
    QGuiApplication::setLayoutDirection(locale.languageCode == QLatin1String("ar") ? Qt::RightToLeft : Qt::LeftToRight);

    // Registers only this language's fonts; the others may have been registered earlier.
    registerScriptFonts(locale.languageCode);

    if (!scriptFamilies.isEmpty()) {
        QFont font = QApplication::font();
        // The application's current first family stays first; script families follow as fallbacks.
        QStringList families{font.family()};
        // Han characters look different per language: its own font goes first.
        const QString tag = locale.toLanguageTag();
        QStringList ordered = scriptFamilies;
        for (const ScriptFont& f : kScriptFonts) {
            // Example: the tag "ja" matches only its own entry, so each loaded family whose name,
            // with spaces removed, starts with that entry's file prefix moves to the front.
            if (tag != QLatin1String(f.script)) {
                continue;
            }
            for (const QString& family : scriptFamilies) {
                QString compact = family;
                compact.remove(QLatin1Char(' '));
                if (compact.startsWith(QLatin1String(f.file))) {
                    // removeAll followed by prepend keeps a single copy of the family.
                    ordered.removeAll(family);
                    ordered.prepend(family);
                }
            }
        }
        for (const QString& family : ordered) {
            if (!families.contains(family)) {
                families << family;
            }
        }
        font.setFamilies(families);
        QApplication::setFont(font);
    }

    // Widgets take their texts from the catalogue again.
    QEvent change(QEvent::LanguageChange);
    // sendEvent is synchronous, so the texts are updated before applyUiLocale returns.
    QCoreApplication::sendEvent(qApp, &change);
}

void bindUiLocale(Scope& scope)
{
    applyUiLocale(scope.read(uiLocaleProvider));
    // The listener captures scope by reference, so the scope must outlive it.
    scope.listen(uiLocaleProvider, [&scope] { applyUiLocale(scope.read(uiLocaleProvider)); });
}

} // namespace lirenna
