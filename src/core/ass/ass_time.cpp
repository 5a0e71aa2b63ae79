#include "ass/ass_time.h"

#include "text/number_text.h"

#include <cmath>
#include <limits>

namespace lirenna {

using namespace std::chrono;

std::optional<Duration> readAssTime(QStringView text)
{
    text = text.trimmed();
    bool negate = false;
    if (text.startsWith(u'-')) {
        negate = true;
        text = text.mid(1);
    }
    QStringView parts[3];
    qsizetype count = 0;
    qsizetype from = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == u':') {
            if (count == 3) {
                return std::nullopt; // four or more parts
            }
            parts[count++] = text.mid(from, i - from);
            from = i + 1;
        }
    }
    std::int64_t hours = 0;
    std::int64_t minutes = 0;
    QStringView secondsText;
    if (count == 3) {
        auto h = parseDecimalInt(parts[0]);
        auto m = parseDecimalInt(parts[1]);
        if (!h || !m) {
            return std::nullopt;
        }
        hours = *h;
        minutes = *m;
        secondsText = parts[2];
    } else if (count == 2) {
        auto m = parseDecimalInt(parts[0]);
        if (!m) {
            return std::nullopt;
        }
        minutes = *m;
        secondsText = parts[1];
    } else {
        secondsText = parts[0];
    }
    auto seconds = parseDecimalReal(secondsText);
    if (!seconds) {
        return std::nullopt;
    }
    // A total beyond what a Duration holds is no time either.
    const auto ms = timeMilliseconds(hours, minutes, *seconds, negate);
    if (!ms) {
        return std::nullopt;
    }
    return duration_cast<Duration>(milliseconds(*ms));
}

Duration parseAssTime(QStringView text)
{
    return readAssTime(text).value_or(Duration::zero());
}

void appendAssTime(QString& out, Duration duration)
{
    // Truncated toward zero to whole centiseconds first, so a time between -10 ms and
    // zero is written "0:00:00.00" rather than a "-0:00:00.00" that reads back as zero.
    const std::int64_t ms = duration_cast<milliseconds>(duration).count() / 10 * 10;
    // Work on the unsigned magnitude so the most negative count is handled too.
    const std::uint64_t abs = ms < 0 ? 0 - static_cast<std::uint64_t>(ms) : static_cast<std::uint64_t>(ms);
    // Written into one buffer from the right and appended once: no temporary string.
    char16_t text[40];
    int n = 40;
    const unsigned fields[3] = {static_cast<unsigned>((abs % 3600000) / 60000),
                                static_cast<unsigned>((abs % 60000) / 1000), static_cast<unsigned>((abs % 1000) / 10)};
    const char16_t seps[3] = {u':', u':', u'.'};
    for (int i = 2; i >= 0; --i) {
        text[--n] = char16_t(u'0' + fields[i] % 10);
        text[--n] = char16_t(u'0' + fields[i] / 10);
        text[--n] = seps[i];
    }
    std::uint64_t hours = abs / 3600000;
    do {
        text[--n] = char16_t(u'0' + hours % 10);
        hours /= 10;
    } while (hours);
    if (ms < 0) {
        text[--n] = u'-';
    }
    out.append(QStringView(text + n, 40 - n));
}

QString formatAssTime(Duration duration)
{
    QString out;
    out.reserve(12);
    appendAssTime(out, duration);
    return out;
}

} // namespace lirenna
