/*
 * Finds the words in a line's ASS text worth spell-checking and checks them against a Hunspell
 * dictionary plus two in-memory word sets. spellableWords masks markup and hands the rest to a
 * word-boundary finder. misspelt passes each resulting range to isCorrect, which consults the
 * personal and session-ignored sets, then a per-word cache, and only then Hunspell. encode and
 * decode convert between QString and the dictionary's own byte encoding, detected in the
 * constructor. addToPersonalList updates the set and rewrites the whole list file.
 */
#include "spell/spell_checker.h"

#include "state/diagnostic_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTextBoundaryFinder>

#include <hunspell.hxx>

namespace lirenna {

QList<TextRange> spellableWords(const QString& assText)
{
    // Blocks and escapes become spaces of the same length, so positions stay those
    // of the ASS text.
    QString masked = assText;
    const qsizetype n = masked.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = masked.at(i);
        if (c == QLatin1Char('{')) {
            const qsizetype close = assText.indexOf(QLatin1Char('}'), i + 1);
            if (close >= 0) {
                // The whole block, braces included, is blanked; an unclosed "{" is left as text.
                for (qsizetype k = i; k <= close; ++k) {
                    masked[k] = QLatin1Char(' ');
                }
                i = close;
                continue;
            }
        }
        if (c == QLatin1Char('\\') && i + 1 < n
            && (masked.at(i + 1) == QLatin1Char('N') || masked.at(i + 1) == QLatin1Char('n')
                || masked.at(i + 1) == QLatin1Char('h'))) {
            // Both characters of the escape become spaces, so "a\Nb" splits into two words and the
            // length is unchanged.
            masked[i] = QLatin1Char(' ');
            masked[i + 1] = QLatin1Char(' ');
            ++i;
        }
    }
    QList<TextRange> words;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, masked);
    // A word at the very start begins at the finder's first position.
    qsizetype start = finder.boundaryReasons().testFlag(QTextBoundaryFinder::StartOfItem) ? 0 : -1;
    for (qsizetype at = finder.toNextBoundary(); at >= 0; at = finder.toNextBoundary()) {
        const auto reasons = finder.boundaryReasons();
        // A start is remembered until the matching end; an end without a known start is ignored.
        if (reasons.testFlag(QTextBoundaryFinder::StartOfItem)) {
            start = at;
        }
        if (reasons.testFlag(QTextBoundaryFinder::EndOfItem) && start >= 0) {
            const QStringView word = QStringView(masked).mid(start, at - start);
            bool letters = false;
            bool digits = false;
            for (const QChar ch : word) {
                letters = letters || ch.isLetter();
                digits = digits || ch.isDigit();
            }
            // Items with no letter, such as punctuation or spaces, are skipped, and so is anything
            // holding a digit, such as "3rd".
            if (letters && !digits) {
                words.append({start, at - start});
            }
            start = -1;
        }
    }
    return words;
}

SpellChecker::SpellChecker(const SpellDictionary& dictionary, QString personalListPath)
    : _dictionary(dictionary)
    , _personalPath(std::move(personalListPath))
    , _hunspell(std::make_unique<Hunspell>(QFile::encodeName(dictionary.affPath).constData(),
                                           QFile::encodeName(dictionary.dicPath).constData()))
{
    const std::string encoding = _hunspell->get_dict_encoding();
    // The comparison ignores case, so "utf-8" also selects the direct UTF-8 path.
    _utf8 = QString::fromStdString(encoding).compare(QStringLiteral("UTF-8"), Qt::CaseInsensitive) == 0;
    QFile file(_personalPath);
    // A missing or unreadable list file leaves the personal set empty. Lines are read as UTF-8 and
    // trimmed, so files with CRLF line endings work.
    if (file.open(QIODevice::ReadOnly)) {
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& line : lines) {
            const QString word = line.trimmed();
            if (!word.isEmpty()) {
                _personal.insert(word);
            }
        }
    }
}

SpellChecker::~SpellChecker() = default;

QString SpellChecker::defaultPersonalListPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("personal-words.txt"));
}

std::string SpellChecker::encode(const QString& word) const
{
    // A non-UTF-8 dictionary gets the word in its own encoding. An encoding name Qt does not know
    // falls back to UTF-8 bytes.
    if (_utf8) {
        return word.toStdString();
    }
    QStringEncoder encoder(_hunspell->get_dict_encoding().c_str());
    if (!encoder.isValid()) {
        return word.toStdString();
    }
    const QByteArray bytes = encoder.encode(word);
    return bytes.toStdString();
}

QString SpellChecker::decode(const std::string& bytes) const
{
    if (_utf8) {
        return QString::fromStdString(bytes);
    }
    QStringDecoder decoder(_hunspell->get_dict_encoding().c_str());
    return decoder.isValid() ? decoder.decode(QByteArray::fromStdString(bytes)) : QString::fromStdString(bytes);
}

bool SpellChecker::isCorrect(const QString& word) const
{
    // Personal and ignored words are checked before the cache, so a word added after a negative
    // cached result reads as correct at once.
    if (_personal.contains(word) || _ignored.contains(word)) {
        return true;
    }
    const auto it = _known.constFind(word);
    if (it != _known.cend()) {
        return *it;
    }
    // Typographic apostrophes read as the dictionaries' straight ones.
    QString plain = word;
    plain.replace(QChar(0x2019), QLatin1Char('\''));
    const bool correct = _hunspell->spell(encode(plain));
    // The cache is keyed by the word as given, apostrophe unchanged, and nothing in this class
    // clears it.
    _known.insert(word, correct);
    return correct;
}

QStringList SpellChecker::suggestions(const QString& word) const
{
    QStringList out;
    // Each suggestion comes back in the dictionary's encoding and is decoded.
    for (const std::string& s : _hunspell->suggest(encode(word))) {
        out << decode(s);
    }
    return out;
}

QList<TextRange> SpellChecker::misspelt(const QString& assText) const
{
    QList<TextRange> wrong;
    for (const TextRange& w : spellableWords(assText)) {
        // Ranges index the original text because masking kept every length.
        if (!isCorrect(assText.mid(w.start, w.length))) {
            wrong.append(w);
        }
    }
    return wrong;
}

bool SpellChecker::addToPersonalList(const QString& word)
{
    if (word.isEmpty()) {
        return false;
    }
    // The word joins the in-memory set before writing, so it counts as correct for the session
    // even if the file cannot be written.
    _personal.insert(word);
    QDir().mkpath(QFileInfo(_personalPath).absolutePath());
    // The whole set is written back sorted, one word a line, with a final newline. QSaveFile
    // replaces the file only when commit succeeds, so a failed write leaves the old list in place.
    QStringList words(_personal.cbegin(), _personal.cend());
    words.sort();
    QSaveFile file(_personalPath);
    if (!file.open(QIODevice::WriteOnly)) {
        logDiagnostic(QStringLiteral("personal word list not written"), file.errorString(), QStringLiteral("spelling"));
        return false;
    }
    file.write(words.join(QLatin1Char('\n')).toUtf8() + '\n');
    if (!file.commit()) {
        logDiagnostic(QStringLiteral("personal word list not written"), file.errorString(), QStringLiteral("spelling"));
        return false;
    }
    return true;
}

void SpellChecker::ignoreForSession(const QString& word)
{
    _ignored.insert(word);
}

} // namespace lirenna
