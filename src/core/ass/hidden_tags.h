#pragma once

#include <QList>
#include <QString>
#include <QStringView>

namespace lirenna {

// One override block taken out of a line's text: `block` is its full text with
// both braces, `at` the position in the visible text before which it stands.
struct HiddenTagBlock {
    qsizetype at = 0;
    QString block;

    bool operator==(const HiddenTagBlock&) const = default;
};

// A line's text split into the visible text and the removed override blocks, so
// the visible text can be edited while every block keeps its place. All offsets
// and lengths count UTF-16 code units. Values never change; edit() makes a new one.
//
// Invariants: every `at` lies in 0..plain().size(), the `at` values never decrease
// along blocks(), and blocks sharing one `at` stand in list order.
class HiddenTags {
public:
    HiddenTags() = default;

    // Splits raw text at every block ("{" ... "}" without a "}" inside).
    // of(x).raw() == x for every string.
    static HiddenTags of(const QString& raw);

    const QString& plain() const { return _plain; }
    const QList<HiddenTagBlock>& blocks() const { return _blocks; }

    // The raw text rebuilt from plain() and blocks().
    QString raw() const;

    // Raw offset to visible offset: offsets from a block's first character through
    // just behind it map to the block's `at`. Never negative.
    qsizetype plainOffset(qsizetype rawOffset) const;

    // Visible offset to raw offset; with afterBlocks the result lies behind the
    // blocks standing at that offset, otherwise in front of them.
    qsizetype rawOffset(qsizetype plainOffset, bool afterBlocks = true) const;

    // Follows an edit of the visible text: newPlain is the whole new visible text,
    // cursor the cursor offset in it after the change (negative when unknown).
    // No block is ever lost; blocks inside a deleted stretch gather at its start.
    // The changed stretch never cuts a surrogate pair.
    HiddenTags edit(const QString& newPlain, qsizetype cursor) const;

    bool operator==(const HiddenTags&) const = default;

private:
    HiddenTags(QString plain, QList<HiddenTagBlock> blocks) : _plain(std::move(plain)), _blocks(std::move(blocks)) { }

    QString _plain;
    QList<HiddenTagBlock> _blocks;
};

} // namespace lirenna
