#pragma once

#include "ass/ass_document.h"
#include "find/text_search.h"
#include "fonts/glyph_coverage.h"
#include "reading/reading_rules.h"

#include <QAbstractListModel>
#include <QHash>
#include <QSet>

#include <functional>
#include <optional>

namespace lirenna {

class FrameTable;

// The document's lines, one row each, keyed by the line's id. A new state is
// compared with the last one: changed lines and selection marks become row-level
// changes, a single move or insertion or removal becomes that, and only a
// wholesale change resets the model.
class SubtitleListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1, // the row key: the line's id
        SelectedRole, // bool
        TimesRole, // "start → end • style"; the frames shown at start and end while frames are numbered
        MissingGlyphsRole, // QStringList of characters no font draws
        MissingGlyphsKeyRole, // "missing-glyphs-<id>" while the note shows, else empty
        EmptyRole, // bool: the line shows "(empty)"
        MissingGlyphsNoteRole, // the note's text, empty while nothing is missing
        ReadingLevelRole, // int: the worst ReadingLevel of the line's reading rules
        ReadingCpsRole, // double: the reading speed as shown (rounded up to 0.1); invalid without duration
        ReadingReasonsRole, // the rules the line breaks, one sentence a line; empty when none
        FindMatchesRole, // QList<TextRange>: the found text in the DisplayRole text; empty when none
        FindCurrentRole, // TextRange: the match the find bar stands on, in this line; invalid elsewhere
    };

    explicit SubtitleListModel(QObject* parent = nullptr);

    // Takes the lines, the selection and the glyph coverage of a new state.
    void update(const AssEventList& events, const QStringList& selectedIds, const std::optional<GlyphCoverage>& glyphs);
    void setEmptyText(const QString& text);
    // Rows number their times by the frames of this table (null: they show times).
    // The owner replaces or clears it before the table goes.
    void setFrameNumbers(const FrameTable* frames);
    // Builds the note from the missing characters joined by spaces.
    void setNoteFormatter(std::function<QString(const QString&)> formatter);
    // Where a line's reading result comes from (events, row) and how its reasons
    // read; every row's reading roles change.
    void setReading(std::function<ReadingResult(const AssEventList&, qsizetype)> result,
                    std::function<QString(const ReadingResult&)> reasons);

    // The matches to highlight, by line id in the shown text, and the current one.
    void setFindMatches(QHash<QString, QList<TextRange>> matches, const QString& currentId = {},
                        std::optional<TextRange> current = std::nullopt);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int rowOf(const QString& id) const;
    AssEventPtr eventAt(int row) const;

private:
    // What a structural change touched: the rows (in the new list) of lines that kept
    // their place in the order but changed, and the ids the change itself shows.
    struct StructuralChange {
        QList<qsizetype> changedRows;
        QSet<QString> shownIds;
    };
    void rebuildIndex() const;
    std::optional<StructuralChange> applyStructuralChange(const AssEventList& events);
    QStringList missingFor(const AssEvent& event) const;
    ReadingResult readingAt(int row) const;
    const QString& plainFor(const AssEvent& event) const;

    AssEventList _events;
    // Rows by line id; built on the first look-up after the order changed.
    mutable QHash<QString, int> _rowById;
    mutable bool _rowIndexValid = false;
    QSet<QString> _selected;
    std::optional<GlyphCoverage> _glyphs;
    QString _emptyText;
    const FrameTable* _frameNumbers = nullptr;
    std::function<QString(const QString&)> _noteFormatter;
    std::function<ReadingResult(const AssEventList&, qsizetype)> _reading;
    std::function<QString(const ReadingResult&)> _readingReasons;
    // By line id, with the text the characters were found in.
    mutable QHash<QString, QPair<QString, QStringList>> _missingCache;
    QHash<QString, QList<TextRange>> _findMatches;
    QString _findCurrentId;
    std::optional<TextRange> _findCurrent;
    // The plain text by line id, with the text it was made from.
    mutable QHash<QString, QPair<QString, QString>> _plainCache;
};

} // namespace lirenna
