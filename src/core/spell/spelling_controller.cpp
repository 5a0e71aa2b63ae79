/*
 * Keeps the spell checker in line with the document's language or the user's stored choice. The
 * checker is rebuilt only when the chosen dictionary changes, and changed is emitted whenever the
 * checker or the language differs. The provider creates one controller from the dictionaries found
 * at that moment and the default personal list path.
 */
#include "spell/spelling_controller.h"

#include "storage/preferences.h"

namespace lirenna {

const Provider<std::shared_ptr<SpellingController>> spellingProvider{"spellingProvider",
                                                                     [](Ref& ref) {
    auto controller =
        std::make_shared<SpellingController>(findSpellDictionaries(), SpellChecker::defaultPersonalListPath());
    ref.notifyOn(controller.get(), &SpellingController::changed);
    return controller;
                                                                     }};

SpellingController::SpellingController(QList<SpellDictionary> available, QString personalListPath, QObject* parent)
    : QObject(parent)
    , _available(std::move(available))
    , _personalPath(std::move(personalListPath))
{
}

SpellingController::~SpellingController() = default;

void SpellingController::useLanguage(const QString& documentLanguage, const QString& uiLanguage)
{
    // A blank document language falls back to the UI language, and a non-empty stored choice
    // overrides both.
    _asked = documentLanguage.trimmed().isEmpty() ? uiLanguage : documentLanguage.trimmed();
    const QString chosen = Preferences::getString(QString::fromLatin1(languageKey)).value_or(QString());
    const QString language = chosen.isEmpty() ? _asked : chosen;
    const std::optional<SpellDictionary> dictionary = spellDictionaryFor(language, _available);
    // The dictionary counts as the same when it equals the current checker's, or when there is
    // none and no checker.
    const bool same = dictionary ? _checker && _checker->dictionary() == *dictionary : !_checker;
    if (same && language == _language) {
        return;
    }
    _language = language;
    if (!same) {
        // A new checker starts with an empty cache and rereads the personal list. A language
        // change that resolves to the same dictionary keeps the old checker.
        _checker = dictionary ? std::make_unique<SpellChecker>(*dictionary, _personalPath) : nullptr;
    }
    Q_EMIT changed();
}

void SpellingController::choose(const QString& tag)
{
    if (tag.isEmpty()) {
        Preferences::remove(QString::fromLatin1(languageKey));
    } else {
        Preferences::setString(QString::fromLatin1(languageKey), tag);
    }
    const QString asked = _asked;
    // Clearing the language makes the following useLanguage emit changed even when the dictionary
    // stays the same. The asked language is passed as both arguments because it is already
    // resolved.
    _language.clear();
    useLanguage(asked, asked);
}

} // namespace lirenna
