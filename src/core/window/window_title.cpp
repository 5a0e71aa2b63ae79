/*
 * Turns a video path into the window title: the text after the last slash or backslash, less its
 * last extension, or the application title when nothing is left.
 */
#include "window/window_title.h"

#include <QRegularExpression>

namespace lirenna {

QString windowTitleFor(const std::optional<QString>& videoPath)
{
    if (videoPath && !videoPath->isEmpty()) {
        static const QRegularExpression separators(QStringLiteral("[\\\\/]"));
        QString name = videoPath->split(separators).last();
        const qsizetype dot = name.lastIndexOf(u'.');
        // A name that starts with its only dot, such as ".mkv", is kept whole rather than cut to
        // nothing.
        if (dot > 0) {
            name.truncate(dot);
        }
        if (!name.isEmpty()) {
            return QStringLiteral("Lirenna : ") + name;
        }
    }
    return QString::fromUtf16(kApplicationTitle);
}

} // namespace lirenna
