/*
 * Splits raw text into plain text plus the tag blocks found by tagtext::nextBlock. Each block
 * records the plain offset it sat at. Offsets can be mapped both ways between raw and plain. raw()
 * puts the blocks back in place. edit carries the blocks over a change to the plain text by
 * finding the changed stretch between the old and new plain text.
 */
#include "ass/hidden_tags.h"

#include "ass/transition_text.h"

#include <algorithm>

namespace lirenna {

HiddenTags HiddenTags::of(const QString& raw)
{
    const QStringView text(raw);
    QString plain;
    QList<HiddenTagBlock> blocks;
    qsizetype copied = 0;
    qsizetype start = 0;
    qsizetype end = 0;
    while (tagtext::nextBlock(text, copied, start, end)) {
        // Plain text is built only once a block is found. Without blocks, raw is kept as is.
        if (blocks.isEmpty()) {
            plain.reserve(raw.size());
        }
        plain.append(text.mid(copied, start - copied));
        // The block's position is the plain length so far: two characters, a five-character block,
        // then one character put the block at 2.
        blocks.append({plain.size(), text.mid(start, end - start).toString()});
        copied = end;
    }
    if (blocks.isEmpty()) {
        return HiddenTags(raw, {});
    }
    plain.append(text.mid(copied));
    return HiddenTags(std::move(plain), std::move(blocks));
}

QString HiddenTags::raw() const
{
    if (_blocks.isEmpty()) {
        return _plain;
    }
    qsizetype total = _plain.size();
    for (const auto& b : _blocks) {
        total += b.block.size();
    }
    QString out;
    out.reserve(total);
    qsizetype p = 0;
    for (const auto& b : _blocks) {
        // Blocks are taken in order of position, and several blocks at one position are written
        // back to back.
        out.append(QStringView(_plain).mid(p, b.at - p));
        out.append(b.block);
        p = b.at;
    }
    out.append(QStringView(_plain).mid(p));
    return out;
}

qsizetype HiddenTags::plainOffset(qsizetype r) const
{
    qsizetype passed = 0;
    for (const auto& b : _blocks) {
        const qsizetype start = b.at + passed;
        if (r <= start) {
            break;
        }
        // A raw offset inside a block maps to the block's position, and one past blocks drops
        // their lengths. With a 5-character block at 2, raw 4 gives 2 and raw 8 gives 3.
        if (r < start + b.block.size()) {
            return b.at;
        }
        passed += b.block.size();
    }
    return std::max<qsizetype>(r - passed, 0);
}

qsizetype HiddenTags::rawOffset(qsizetype p, bool afterBlocks) const
{
    qsizetype result = p;
    for (const auto& b : _blocks) {
        // afterBlocks decides whether blocks sitting exactly at p come before it. With a
        // 5-character block at 2, p 2 gives 7 with afterBlocks and 2 without.
        if (b.at > p || (!afterBlocks && b.at == p)) {
            break;
        }
        result += b.block.size();
    }
    return result;
}

HiddenTags HiddenTags::edit(const QString& newPlain, qsizetype cursor) const
{
    const QString& oldPlain = _plain;
    const qsizetype o = oldPlain.size();
    const qsizetype n = newPlain.size();
    const qsizetype m = std::min(o, n);
    const QChar* a = oldPlain.constData();
    const QChar* b = newPlain.constData();

    auto commonPrefix = [&](qsizetype limit) {
        qsizetype k = 0;
        while (k < limit && a[k] == b[k]) {
            ++k;
        }
        return k;
    };
    auto commonSuffix = [&](qsizetype limit) {
        qsizetype k = 0;
        while (k < limit && a[o - 1 - k] == b[n - 1 - k]) {
            ++k;
        }
        return k;
    };

    qsizetype i = 0;
    qsizetype j = 0;
    // With a valid cursor, the suffix is matched first and limited to the text after the cursor,
    // so the change ends at the cursor. Old "aa", new "aaa", cursor 2 gives suffix 1 and prefix 1,
    // so the insert lands at 1, not at 2 as without a cursor.
    if (cursor >= 0 && cursor <= n) {
        j = commonSuffix(std::min(m, n - cursor));
        i = commonPrefix(m - j);
    } else {
        i = commonPrefix(m);
        j = commonSuffix(m - i);
    }
    // Never cut a surrogate pair: a block placed at the edge of the changed stretch
    // would otherwise stand between the two halves of one character.
    while (i > 0 && a[i - 1].isHighSurrogate()) {
        --i;
    }
    while (j > 0 && a[o - j].isLowSurrogate()) {
        --j;
    }

    const qsizetype oldEnd = o - j;
    const qsizetype delta = n - o;
    QList<HiddenTagBlock> blocks = _blocks;
    for (auto& blk : blocks) {
        // Blocks at or before i stay put, blocks inside the replaced stretch move to i, and the
        // rest shift by delta. Old "abcd" and new "aXd" give i 1 and oldEnd 3, so a block at 2
        // moves to 1 and one at 3 moves to 2.
        if (blk.at <= i) {
            continue;
        }
        if (blk.at < oldEnd) {
            blk.at = i;
        } else {
            blk.at += delta;
        }
    }
    return HiddenTags(newPlain, std::move(blocks));
}

} // namespace lirenna
