/*
 * Reads and rewrites where a line sits, where it turns around and how far it is turned.
 * functionArgs takes the numbers of the first "\name(…)" found across the override blocks.
 * setFunctionTag rewrites tags only in the leading block. withBody wraps every edit:
 * TransitionEngine::parse splits the transition from the body, the edit runs on the body alone,
 * and TransitionEngine::apply regenerates the transition around the result. anchor falls back from
 * "\pos" to the start of "\move", then to the alignment point, computed with the resolution
 * playRes completes. moveTo shifts "\move" or writes "\pos", and moves "\org" by the same delta.
 */
#include "ass/line_placement.h"

#include "ass/line_overrides.h"
#include "ass/transition_engine.h"
#include "ass/transition_text.h"
#include "text/number_text.h"

#include <QRegularExpression>

#include <cmath>
#include <functional>

namespace lirenna {

namespace {

// The numbers inside the first "\name(…)" of the text's override blocks.
std::optional<QList<double>> functionArgs(const QString& text, QStringView name)
{
    // Blocks are searched in order and the first block holding the head decides the result; later
    // blocks are never consulted, even when this one fails to parse.
    const QStringView view(text);
    qsizetype start = 0;
    qsizetype end = 0;
    qsizetype from = 0;
    // The head includes the opening parenthesis, so "\pos(" matches but a longer tag name that
    // merely starts with the same letters does not.
    const QString head = u'\\' + name.toString() + u'(';
    while (tagtext::nextBlock(view, from, start, end)) {
        const QStringView block = view.mid(start, end - start);
        const qsizetype at = block.indexOf(head);
        if (at >= 0) {
            const qsizetype open = at + head.size();
            const qsizetype close = block.indexOf(u')', open);
            // An unclosed parenthesis gives no result rather than a search of the following
            // blocks.
            if (close < 0) {
                return std::nullopt;
            }
            QList<double> out;
            // Every comma-separated piece must parse or the whole call gives nothing; for example
            // "\pos(10.5,20)" gives [10.5, 20].
            for (QStringView piece : block.mid(open, close - open).split(u',')) {
                const std::optional<double> v = parseDecimalReal(piece);
                if (!v) {
                    return std::nullopt;
                }
                out.append(*v);
            }
            return out;
        }
        from = end;
    }
    return std::nullopt;
}

QString whole(double v)
{
    return QString::number(roundHalfAway(v));
}

// Replaces every "\name(…)" of the leading block by tag (at the first one's place,
// else at the end), or removes them when tag is empty.
QString setFunctionTag(const QString& body, const QString& name, const QString& tag)
{
    QString inner;
    QString rest = body;
    // Only a block at the very start of the body is edited; when it has no closing brace, inner
    // stays empty and the whole body is kept as rest, so a new leading block is made.
    if (body.startsWith(u'{')) {
        const qsizetype close = body.indexOf(u'}');
        if (close > 0) {
            inner = body.mid(1, close - 1);
            rest = body.mid(close + 1);
        }
    }
    const QString head = u'\\' + name + u'(';
    QStringList kept;
    qsizetype first = -1;
    // Every piece starting with the head is dropped, and the index of the first one is remembered
    // so the new tag takes its place among the kept tags.
    for (const QString& piece : LineOverrides::split(inner)) {
        if (piece.startsWith(head)) {
            if (first < 0) {
                first = kept.size();
            }
            continue;
        }
        kept.append(piece);
    }
    if (!tag.isEmpty()) {
        kept.insert(first >= 0 ? first : kept.size(), tag);
    }
    const QString joined = kept.join(QString());
    // When nothing is left, the braces are dropped too; removing the only "\org" of
    // "{\org(1,2)}Hi" leaves "Hi".
    return joined.isEmpty() ? rest : u'{' + joined + u'}' + rest;
}

// The event with its body edited by edit and its transition written again.
AssEventPtr withBody(const AssEvent& event, const AssStyle& style, const AssScriptInfo& info,
                     const std::function<QString(const QString&)>& edit)
{
    const ParsedTransition parsed = TransitionEngine::parse(event.text);
    QString text = edit(parsed.body);
    // Without a transition the edited body is the whole text; with one, the transition is rebuilt
    // from the edited body so any generated tags follow the new position.
    if (parsed.spec) {
        AssEvent withText = event;
        withText.text = text;
        text = TransitionEngine::apply(*parsed.spec, withText, style, info);
    }
    return event.copyWith({.text = std::move(text)});
}

} // namespace

// A side of zero or less counts as missing. x = 0 and y = 720 gives 960 × 720; y = 1024 gives
// 1280. Integer division truncates, so y = 1000 gives x = 1333.
QSize LinePlacement::playRes(const AssScriptInfo& info)
{
    qint64 x = info.playResX;
    qint64 y = info.playResY;
    if (x <= 0 && y <= 0) {
        return QSize(384, 288);
    }
    if (x <= 0) {
        x = y == 1024 ? 1280 : y * 4 / 3;
    } else if (y <= 0) {
        y = x == 1280 ? 1024 : x * 3 / 4;
    }
    return QSize(int(x), int(y));
}

QPointF LinePlacement::anchor(const AssEvent& event, const AssStyle& style, const AssScriptInfo& info)
{
    // Generated transition tags are stripped first, so only the tags the line itself carries are
    // read.
    const QString body = TransitionEngine::strip(event.text);
    // "\pos" counts only with exactly two numbers and "\move" only with four or six; any other
    // count falls through to the alignment point.
    if (const auto pos = functionArgs(body, u"pos"); pos && pos->size() == 2) {
        return QPointF((*pos)[0], (*pos)[1]);
    }
    if (const auto move = functionArgs(body, u"move"); move && (move->size() == 4 || move->size() == 6)) {
        return QPointF((*move)[0], (*move)[1]);
    }
    // The engine gets a resolution with both sides filled in, the same one playRes reports.
    AssScriptInfo resolved = info;
    const QSize res = playRes(info);
    resolved.playResX = res.width();
    resolved.playResY = res.height();
    return TransitionEngine::anchor(event, style, resolved, TransitionEngine::effectiveAlignment(body, style));
}

std::optional<QPointF> LinePlacement::origin(const AssEvent& event)
{
    const auto org = functionArgs(TransitionEngine::strip(event.text), u"org");
    if (org && org->size() == 2) {
        return QPointF((*org)[0], (*org)[1]);
    }
    return std::nullopt;
}

QPointF LinePlacement::pivot(const AssEvent& event, const AssStyle& style, const AssScriptInfo& info)
{
    // value_or takes its argument by value, so anchor is computed even when the line has an
    // "\org".
    return origin(event).value_or(anchor(event, style, info));
}

// The anchor is read with the effective style, but withBody gets the line's own style for
// regenerating the transition.
AssEventPtr LinePlacement::moveTo(const AssEvent& event, QPointF to, const AssStyle& style, const AssScriptInfo& info)
{
    const AssStylePtr effective = LineOverrides::effective(event, style);
    const QPointF from = anchor(event, *effective, info);
    // The target is rounded before the delta is taken, so shifted points stay whole. From (100,
    // 200) to (150.4, 260.6): target (150, 261), delta (50, 61), and
    // "\move(100,200,300,200,0,500)" becomes "\move(150,261,350,261,0,500)".
    const QPointF target(double(roundHalfAway(to.x())), double(roundHalfAway(to.y())));
    const QPointF delta = target - from;
    const std::optional<QPointF> org = origin(event);
    return withBody(event, style, info, [&](const QString& body) {
        QString text = body;
        const auto move = functionArgs(body, u"move");
        // "\move" is shifted only when the line has no "\pos"; with both, "\pos" is rewritten at
        // the target.
        if (!functionArgs(body, u"pos") && move && (move->size() == 4 || move->size() == 6)) {
            QStringList args{whole((*move)[0] + delta.x()), whole((*move)[1] + delta.y()),
                             whole((*move)[2] + delta.x()), whole((*move)[3] + delta.y())};
            // The two timing numbers of a six-number "\move" are kept, only rounded.
            for (qsizetype i = 4; i < move->size(); ++i) {
                args.append(whole((*move)[i]));
            }
            text = setFunctionTag(text, QStringLiteral("move"), QStringLiteral("\\move(") + args.join(u',') + u')');
        } else {
            text = setFunctionTag(text, QStringLiteral("pos"),
                                  QStringLiteral("\\pos(%1,%2)").arg(whole(target.x()), whole(target.y())));
        }
        // "\org" moves by the same delta so the pivot keeps its offset from the anchor.
        if (org) {
            text = setFunctionTag(
                text, QStringLiteral("org"),
                QStringLiteral("\\org(%1,%2)").arg(whole(org->x() + delta.x()), whole(org->y() + delta.y())));
        }
        return text;
    });
}

AssEventPtr LinePlacement::setOrigin(const AssEvent& event, QPointF at, const AssStyle& style,
                                     const AssScriptInfo& info)
{
    return withBody(event, style, info, [&](const QString& body) {
        return setFunctionTag(body, QStringLiteral("org"),
                              QStringLiteral("\\org(%1,%2)").arg(whole(at.x()), whole(at.y())));
    });
}

AssEventPtr LinePlacement::rotateTo(const AssEvent& event, double degrees, const AssStyle& style,
                                    const AssScriptInfo& info)
{
    // Within (-180, 180]: the shortest way to the same turn.
    double d = std::remainder(degrees, 360.0);
    // std::remainder gives a value in [-180, 180], so only -180 needs moving: 540 gives 180, -190
    // gives 170, -180 gives 180.
    if (d <= -180) {
        d += 360;
    }
    // Rounding to hundredths can yield -0, e.g. 359.996 gives -0.004, which rounds to -0.
    d = std::round(d * 100.0) / 100.0;
    // -0 compares equal to 0, and assigning 0 clears the sign.
    if (d == 0) {
        d = 0; // no "-0"
    }
    return LineOverrides::set(event, LineProperty::angle, d, style, info);
}

} // namespace lirenna
