#pragma once

#include "ass/ass_document.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <variant>

namespace lirenna {

// The properties a line can override in its leading block (or, for the margins,
// in its own margin fields), in declaration order.
enum class LineProperty {
    primaryColour, // Color, tags "1c" "1a"
    outlineColour, // Color, tags "3c" "3a"
    backColour, // Color, tags "4c" "4a"
    outline, // double, "bord"
    shadow, // double, "shad"
    fontSize, // double, "fs"
    fontName, // QString, "fn"
    alignment, // int 1..9, "an"
    bold, // bool, "b"
    italic, // bool, "i"
    underline, // bool, "u"
    strikeOut, // bool, "s"
    spacing, // double, "fsp"
    scaleX, // double, "fscx"
    scaleY, // double, "fscy"
    angle, // double, "frz"
    marginL, // int, event field
    marginR, // int, event field
    marginV, // int, event field
};

// A property value of the type the property takes (see LineProperty). A double
// property also accepts an int.
using LineValue = std::variant<bool, int, double, QString, Color>;

// A small insertion-ordered map: setting an existing key keeps its place.
template <typename K, typename V>
class OrderedMap {
public:
    using Entry = QPair<K, V>;

    OrderedMap() = default;
    OrderedMap(std::initializer_list<Entry> entries)
    {
        for (const auto& e : entries) {
            insert(e.first, e.second);
        }
    }

    void insert(const K& key, V value)
    {
        for (auto& e : _entries) {
            if (e.first == key) {
                e.second = std::move(value);
                return;
            }
        }
        _entries.append({key, std::move(value)});
    }
    bool contains(const K& key) const { return find(key) != nullptr; }
    const V* find(const K& key) const
    {
        for (const auto& e : _entries) {
            if (e.first == key) {
                return &e.second;
            }
        }
        return nullptr;
    }
    std::optional<V> value(const K& key) const
    {
        const V* v = find(key);
        return v ? std::optional<V>(*v) : std::nullopt;
    }
    qsizetype size() const { return _entries.size(); }
    bool isEmpty() const { return _entries.isEmpty(); }
    const QList<Entry>& entries() const { return _entries; }
    auto begin() const { return _entries.cbegin(); }
    auto end() const { return _entries.cend(); }
    bool operator==(const OrderedMap&) const = default;

private:
    QList<Entry> _entries;
};

// Tag key ("b", "1c", ...) to tag value ("1", "&HFFFFFF&").
using TagValues = OrderedMap<QString, QString>;
// Tag key to a new value, or nothing to remove the tag.
using TagUpdates = OrderedMap<QString, std::optional<QString>>;
// Properties with values, applied in order.
using LineValues = OrderedMap<LineProperty, LineValue>;

// Per-line differences from the style, kept as override tags in the line's leading
// block (behind the transition marker and generated block, which are set aside).
namespace LineOverrides {

// The tag keys of a property in table order; empty for the margins.
QStringList tagKeys(LineProperty property);

// Splits a block's inner text into tags: every piece starts with a backslash except
// possibly a first piece of plain text; a "\t(...)" transform stays one piece.
QStringList split(QStringView inner);

// The known tags of the text's leading block (only when the text starts with "{").
TagValues readTags(const QString& text);

// The tag values that express `value` for `property` (empty for the margins).
TagValues tagsOf(LineProperty property, const LineValue& value);

// Adds, replaces or removes tags of the leading block; other tags keep their order.
QString setTags(const QString& text, const TagUpdates& updates);

// The event with `property` set to `value`, writing only real differences from the
// style; a transition in the text is regenerated.
AssEventPtr set(const AssEvent& event, LineProperty property, const LineValue& value, const AssStyle& style,
                const AssScriptInfo& info);

// set() for each entry in order.
AssEventPtr setAll(const AssEvent& event, const LineValues& values, const AssStyle& style, const AssScriptInfo& info);

// The style with the line's readable overrides applied.
AssStylePtr effective(const AssEvent& event, const AssStyle& style);

// The style with one field replaced (booleans stored as -1 or 0).
AssStylePtr styleWith(const AssStyle& style, LineProperty property, const LineValue& value);

// The style's own value of a property, in the property's type.
LineValue valueOf(const AssStyle& style, LineProperty property);

} // namespace LineOverrides

} // namespace lirenna
