/*
 * Splits a subtitle line's text into runs that share one set of inline overrides. parse walks the
 * {...} blocks: text before each block is appended with the overrides so far, then the block's
 * tags update them. _applyTags handles reset, colours, border, shadow, font name, size, bold and
 * italic, and ignores any other tag. Overrides carry across blocks until a reset.
 */
#include "features/preview/ass_inline_parser.h"

#include "ass/ass_color.h"

#include <QRegularExpression>

#include <cmath>

namespace lirenna {

namespace {

const QRegularExpression& tagRe()
{
    static const QRegularExpression re(QStringLiteral("\\{([^}]*)\\}"));
    return re;
}
const QRegularExpression& overrideRe()
{
    // Captures each backslash-led piece of a block, e.g. "\b1\fs20" gives "b1" and "fs20".
    static const QRegularExpression re(QStringLiteral("\\\\([^\\\\]+)"));
    return re;
}
const QRegularExpression& resetRe()
{
    // An optional style name may follow the r, but the name is not looked up; every reset returns
    // to no overrides.
    static const QRegularExpression re(QStringLiteral("^r[A-Za-z0-9_]*$"));
    return re;
}
const QRegularExpression& boldRe()
{
    static const QRegularExpression re(QStringLiteral("^b[01]$"));
    return re;
}
const QRegularExpression& italicRe()
{
    static const QRegularExpression re(QStringLiteral("^i[01]$"));
    return re;
}
const QRegularExpression& hexAmpRe()
{
    static const QRegularExpression re(QStringLiteral("&H[0-9A-Fa-f]+&"));
    return re;
}
const QRegularExpression& hexRe()
{
    static const QRegularExpression re(QStringLiteral("&H[0-9A-Fa-f]+"));
    return re;
}

std::optional<QColor> colorIn(const QString& body)
{
    // A closed &H…& value is preferred, then an unclosed one. With no hex at all, nothing is
    // returned and the colour stays as it was.
    QRegularExpressionMatch m = hexAmpRe().match(body);
    if (!m.hasMatch()) {
        m = hexRe().match(body);
    }
    if (!m.hasMatch()) {
        return std::nullopt;
    }
    return QColor::fromRgba(AssColor::fromAss(m.captured(0)).argb);
}

std::optional<double> realAfter(const QString& body, int skip)
{
    bool ok = false;
    // skip drops the tag letters, so "bord2.5" gives 2.5. A bare "bord" or a non-number gives
    // nothing, and the earlier value stays.
    const double v = body.mid(skip).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v)) {
        return std::nullopt;
    }
    return v;
}

void appendRun(QList<TextSegment>& out, QString run, const TextSegment& overrides)
{
    // \N and \n both become a newline. A run left empty, as between two adjacent blocks, adds no
    // segment, so text made only of tags parses to an empty list.
    run.replace(QLatin1String("\\N"), QLatin1String("\n"));
    run.replace(QLatin1String("\\n"), QLatin1String("\n"));
    if (run.isEmpty()) {
        return;
    }
    TextSegment segment = overrides;
    segment.text = std::move(run);
    out.append(std::move(segment));
}

} // namespace

QList<TextSegment> AssInlineParser::parse(const QString& text)
{
    QList<TextSegment> out;
    TextSegment overrides;
    qsizetype from = 0;
    auto it = tagRe().globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        // The text before each block gets only the overrides set by earlier blocks.
        appendRun(out, text.mid(from, m.capturedStart(0) - from), overrides);
        _applyTags(m.captured(1), overrides);
        from = m.capturedEnd(0);
    }
    appendRun(out, text.mid(from), overrides);
    return out;
}

void AssInlineParser::_applyTags(const QString& content, TextSegment& o)
{
    auto it = overrideRe().globalMatch(content);
    while (it.hasNext()) {
        const QString body = it.next().captured(1);
        if (body == QLatin1String("r") || resetRe().match(body).hasMatch()) {
            o = TextSegment{};
        } else if (body.startsWith(QLatin1Char('c')) || body.startsWith(QLatin1String("1c"))) {
            if (auto c = colorIn(body)) {
                o.primary = c;
            }
        } else if (body.startsWith(QLatin1String("3c"))) {
            if (auto c = colorIn(body)) {
                o.outline = c;
            }
        } else if (body.startsWith(QLatin1String("4c"))) {
            if (auto c = colorIn(body)) {
                o.back = c;
            }
        } else if (body.startsWith(QLatin1String("bord"))) {
            if (auto v = realAfter(body, 4)) {
                o.border = v;
            }
        } else if (body.startsWith(QLatin1String("shad"))) {
            if (auto v = realAfter(body, 4)) {
                o.shadow = v;
            }
        } else if (body.startsWith(QLatin1String("fn"))) {
            if (body.size() > 2) {
                // "fnArial" gives "Arial"; a bare "fn" keeps the earlier font.
                o.fontName = body.mid(2);
            }
        } else if (body.startsWith(QLatin1String("fs"))) {
            if (auto v = realAfter(body, 2)) {
                o.fontSize = v;
            }
        } else if (body.startsWith(QLatin1Char('b')) && boldRe().match(body).hasMatch()) {
            o.bold = body == QLatin1String("b1");
        } else if (body.startsWith(QLatin1Char('i')) && italicRe().match(body).hasMatch()) {
            o.italic = body == QLatin1String("i1");
        }
    }
}

} // namespace lirenna
