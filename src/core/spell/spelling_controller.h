#pragma once

#include "spell/spell_checker.h"
#include "spell/spell_dictionaries.h"
#include "state/scope.h"

#include <QObject>

#include <memory>
#include <optional>

namespace lirenna {

// Which dictionary checks the spelling, and the checker over it. The user's choice
// (a preference) wins; otherwise the document's language, otherwise the interface's.
// A language with no dictionary installed checks nothing.
class SpellingController : public QObject {
    Q_OBJECT
public:
    // The preference that holds the dictionary the user chose ("en_US"); unset, the language decides.
    static constexpr const char* languageKey = "spellingLanguage";

    SpellingController(QList<SpellDictionary> available, QString personalListPath, QObject* parent = nullptr);
    ~SpellingController() override;

    const QList<SpellDictionary>& available() const { return _available; }
    // Chooses the dictionary for the language asked for (see languageKey); the
    // checker changes only when the dictionary does.
    void useLanguage(const QString& documentLanguage, const QString& uiLanguage);
    // The language spelling is checked in: the user's choice or the one asked for.
    QString language() const { return _language; }
    // The checker, or null when no dictionary is installed for language().
    SpellChecker* checker() const { return _checker.get(); }
    // The user's choice of dictionary (by tag); empty goes back to the language's own.
    void choose(const QString& tag);

Q_SIGNALS:
    // The dictionary, the personal list or the words ignored changed: marks are stale.
    void changed();

public:
    // After a word was added to the personal list or ignored through the checker.
    void wordsChanged() { Q_EMIT changed(); }

private:
    QList<SpellDictionary> _available;
    QString _personalPath;
    QString _asked; // the language the document or the interface asks for
    QString _language;
    std::unique_ptr<SpellChecker> _checker;
};

extern const Provider<std::shared_ptr<SpellingController>> spellingProvider;

} // namespace lirenna
