/*
 * Style operations that build a new document with copyWith, or return null when the request does
 * not apply, leaving the input untouched. rename and remove rebuild the lines with moveLines,
 * which rewrites the style field and calls retargetResets when a line's text has a "\r" naming the
 * old style. duplicate and import change only the styles. The style map is rebuilt by walking the
 * old one in order, which is how a renamed or copied style gets its place.
 */
#include "editor/style_management.h"

namespace lirenna {

namespace StyleManagement {

namespace {

AssStylePtr named(const AssStyle& style, const QString& name)
{
    auto copy = std::make_shared<AssStyle>(style);
    copy->name = name;
    return copy;
}

// The events with the lines on from moved to to, and their resets retargeted.
AssEventList moveLines(const AssEventList& source, const QString& from, const QString& to)
{
    AssEventList events = source;
    // The lambda returns null for a line that needs no change; other lines get a copy with only
    // the changed fields set.
    events.replaceWhere([&](const AssEventPtr& e) -> AssEventPtr {
        const bool onStyle = e->style == from;
        // This is only a quick filter: "\r" plus from also matches a longer name that starts with
        // from, and retargetResets then leaves that tag alone, so such a line may be copied with
        // unchanged text.
        const bool resets = e->text.contains(u'{') && e->text.contains(QStringLiteral("\\r") + from);
        if (!onStyle && !resets) {
            return nullptr;
        }
        AssEvent::Changes c;
        if (onStyle) {
            c.style = to;
        }
        if (resets) {
            c.text = retargetResets(e->text, from, to);
        }
        return e->copyWith(c);
    });
    return events;
}

} // namespace

NameProblem checkName(const AssDocument& document, const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) {
        return NameProblem::empty;
    }
    if (trimmed.contains(u',')) {
        return NameProblem::comma;
    }
    // The lookup uses the trimmed name, so " Default " counts as taken when "Default" exists.
    if (document.styles.contains(trimmed)) {
        return NameProblem::taken;
    }
    return NameProblem::none;
}

AssDocumentPtr rename(const AssDocument& document, const QString& from, const QString& requested)
{
    const QString to = requested.trimmed();
    const AssStylePtr style = document.styles.value(from);
    if (!style || to == from || checkName(document, to) != NameProblem::none) {
        return nullptr;
    }
    AssStyleMap styles;
    for (const auto& [name, s] : document.styles) {
        if (name == from) {
            styles.insert(to, named(*s, to));
        } else {
            styles.insert(name, s);
        }
    }
    return document.copyWith(moveLines(document.events, from, to), std::move(styles));
}

QString copyName(const AssDocument& document, const QString& name)
{
    // Numbering starts at 2: for "Default" with "Default 2" taken the result is "Default 3".
    for (int n = 2;; ++n) {
        const QString candidate = QStringLiteral("%1 %2").arg(name).arg(n);
        if (!document.styles.contains(candidate)) {
            return candidate;
        }
    }
}

AssDocumentPtr duplicate(const AssDocument& document, const QString& name)
{
    const AssStylePtr style = document.styles.value(name);
    if (!style) {
        return nullptr;
    }
    const QString copy = copyName(document, name);
    AssStyleMap styles;
    for (const auto& [n, s] : document.styles) {
        styles.insert(n, s);
        // The copy goes in right after the original as the walk passes it.
        if (n == name) {
            styles.insert(copy, named(*style, copy));
        }
    }
    return document.copyWith(std::nullopt, std::move(styles));
}

AssDocumentPtr remove(const AssDocument& document, const QString& name, const QString& linesTo)
{
    // Both must exist so that no line is moved onto a style the document lacks.
    if (name == linesTo || !document.styles.contains(name) || !document.styles.contains(linesTo)) {
        return nullptr;
    }
    AssStyleMap styles = document.styles;
    styles.remove(name);
    return document.copyWith(moveLines(document.events, name, linesTo), std::move(styles));
}

AssDocumentPtr import(const AssDocument& document, const QList<AssStylePtr>& imported)
{
    AssStyleMap styles = document.styles;
    bool changed = false;
    for (const AssStylePtr& style : imported) {
        const QString name = style ? style->name.trimmed() : QString();
        if (name.isEmpty() || name.contains(u',')) {
            continue;
        }
        const AssStylePtr current = styles.value(name);
        // An identical style under the same name is skipped, so importing the same set twice gives
        // null the second time.
        if (current && *current == *style) {
            continue;
        }
        // When trimming changed the name a renamed copy is stored; otherwise the imported pointer
        // is used as is.
        styles.insert(name, name == style->name ? style : named(*style, name));
        changed = true;
    }
    return changed ? document.copyWith(std::nullopt, std::move(styles)) : nullptr;
}

QString retargetResets(const QString& text, const QString& from, const QString& to)
{
    // Inside override blocks, "\r<name>" ends where the next tag or the block ends.
    QString out;
    out.reserve(text.size());
    const QString tag = QStringLiteral("\\r") + from;
    qsizetype i = 0;
    bool inBlock = false;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c == u'{') {
            inBlock = true;
        } else if (c == u'}') {
            inBlock = false;
        } else if (inBlock && QStringView(text).mid(i).startsWith(tag)) {
            const qsizetype after = i + tag.size();
            // The tag counts only when the name ends at the text's end, a backslash or the closing
            // brace, so with from "Main" a "\rMainTitle" is kept, while "{\rMain\i1}" becomes
            // "{\rAlt\i1}" for to "Alt".
            if (after == text.size() || text[after] == u'\\' || text[after] == u'}') {
                out += QStringLiteral("\\r") + to;
                i = after;
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}

} // namespace StyleManagement

} // namespace lirenna
