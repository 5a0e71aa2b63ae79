/*
 * Checks the reading-speed rules. checkReading grades one line against the current ReadingSettings
 * profile on CPS, line length, duration and the gap to the line after it. Settings go through JSON
 * and the preferences. ReadingController caches results and counts each recomputation. The two
 * fixers return the changed events by id plus the ids they could not bring within the rules, and
 * catalogue texts turn a result into reasons and counts.
 */
#include "reading/reading_controller.h"
#include "reading/reading_fixes.h"
#include "reading/reading_rules.h"

#include "frames/frame_table.h"
#include "l10n/lookup_app_localizations.h"
#include "storage/preferences.h"

#include <gtest/gtest.h>

namespace lirenna {
namespace {

using namespace std::chrono_literals;

AssEventPtr line(const QString& id, std::chrono::milliseconds start, std::chrono::milliseconds end, const QString& text)
{
    return AssEvent::make(id, start, end, text);
}

// 25 characters.
const QString twentyFive = QStringLiteral("abcdefghijklmnopqrstuvwxy");
// 50 characters on two lines of 25.
const QString fifty = twentyFive + QStringLiteral("\\N") + twentyFive;

TEST(ReadingRules, EachRuleGivesOkWarningOrOver)
{
    const ReadingSettings relaxed = ReadingSettings::defaults(); // 17 CPS, 42, 1 s, 80 ms
    struct Case {
        const char* name;
        AssEventPtr event;
        AssEventPtr next;
        ReadingResult expected;
    };
    auto result = [](ReadingLevel cps, ReadingLevel length, ReadingLevel duration, ReadingLevel gap) {
        ReadingResult r;
        r.cps = cps;
        r.lineLength = length;
        r.duration = duration;
        r.gapLevel = gap;
        return r;
    };
    using L = ReadingLevel;
    // 34 characters over 2 s is exactly 17 CPS and grades warning, and 50 over 2 s is 25 CPS and
    // over. Zero or negative time is over on both CPS and duration. Length is judged per line, so
    // 21 and 21 pass where 43 on one line fail. A 40 ms gap is over, exactly 80 ms is a warning,
    // and an overlap is over. A next line that starts earlier is not graded, and a line holding
    // only a tag is exempt from every rule.
    const Case cases[] = {
        {"comfortable", line("a", 0ms, 2000ms, "Hello"), line("b", 3000ms, 4000ms, "x"),
         result(L::ok, L::ok, L::ok, L::ok)},
        {"17 CPS exactly", line("a", 0ms, 2000ms, (twentyFive + twentyFive).left(34)), nullptr,
         result(L::warning, L::ok, L::ok, L::ok)},
        {"25 CPS", line("a", 0ms, 2000ms, fifty), nullptr, result(L::over, L::ok, L::ok, L::ok)},
        {"zero duration", line("a", 1000ms, 1000ms, "Hi"), nullptr, result(L::over, L::ok, L::over, L::ok)},
        {"negative duration", line("a", 2000ms, 1000ms, "Hi"), nullptr, result(L::over, L::ok, L::over, L::ok)},
        {"43 chars on one line", line("a", 0ms, 5000ms, QString(43, u'x')), nullptr,
         result(L::ok, L::over, L::ok, L::ok)},
        {"two lines of 21", line("a", 0ms, 5000ms, QString(21, u'x') + "\\N" + QString(21, u'y')), nullptr,
         result(L::ok, L::ok, L::ok, L::ok)},
        {"1.05 s", line("a", 0ms, 1050ms, "Hi"), nullptr, result(L::ok, L::ok, L::warning, L::ok)},
        {"gap 40 ms", line("a", 0ms, 2000ms, "Hi"), line("b", 2040ms, 3000ms, "x"),
         result(L::ok, L::ok, L::ok, L::over)},
        {"gap exactly 80 ms", line("a", 0ms, 2000ms, "Hi"), line("b", 2080ms, 3000ms, "x"),
         result(L::ok, L::ok, L::ok, L::warning)},
        {"overlap", line("a", 0ms, 2000ms, "Hi"), line("b", 1500ms, 3000ms, "x"), result(L::ok, L::ok, L::ok, L::over)},
        {"next starts earlier: no gap", line("a", 1000ms, 3000ms, "Hi"), line("b", 500ms, 3000ms, "x"),
         result(L::ok, L::ok, L::ok, L::ok)},
        {"nothing to read", line("a", 0ms, 10ms, "{\\pos(1,1)}"), line("b", 10ms, 20ms, "x"),
         result(L::ok, L::ok, L::ok, L::ok)},
    };
    // A null next line leaves the gap ok, and each failing check names its case.
    for (const Case& c : cases) {
        const ReadingResult r = checkReading(*c.event, c.next.get(), relaxed);
        EXPECT_EQ(r.cps, c.expected.cps) << c.name;
        EXPECT_EQ(r.lineLength, c.expected.lineLength) << c.name;
        EXPECT_EQ(r.duration, c.expected.duration) << c.name;
        EXPECT_EQ(r.gapLevel, c.expected.gapLevel) << c.name;
    }
}

TEST(ReadingRules, SettingsRoundTripAndFallBackToDefaults)
{
    ReadingSettings s = ReadingSettings::defaults();
    s.profiles[0].maxCps = 20.5;
    s.profiles[1].minGap = 200ms;
    s.current = QStringLiteral("strict");
    s.counting.spaces = false;
    // Because current is strict and profile() then reports 200 ms, profiles[1] is the strict
    // profile, and the JSON round trip must keep it.
    EXPECT_EQ(ReadingSettings::fromJson(s.toJson()), s);
    EXPECT_EQ(ReadingSettings::fromJson(s.toJson()).profile().minGap, 200ms);

    // Text that is not JSON gives the defaults as a whole, and an unknown current id makes
    // profile() fall back to relaxed.
    EXPECT_EQ(ReadingSettings::fromJson(QStringLiteral("not json")), ReadingSettings::defaults());
    ReadingSettings unknown = ReadingSettings::defaults();
    unknown.current = QStringLiteral("gone");
    EXPECT_EQ(unknown.profile().id, QStringLiteral("relaxed"));
    // A profile with an impossible value is left out.
    const ReadingSettings broken =
        ReadingSettings::fromJson(QStringLiteral(R"({"profiles":[{"id":"x","maxCps":0,"maxLineLength":40,)"
                                                 R"("minDurationMs":1000,"minGapMs":80}]})"));
    // With maxCps 0 the only profile given is dropped, and the default list is what remains.
    EXPECT_EQ(broken.profiles, ReadingSettings::defaults().profiles);
}

TEST(ReadingRules, ControllerKeepsSettingsInThePreferences)
{
    // The key is removed first and last so that no other run's settings leak in or out. The first
    // controller ends before the second reads the preferences, and the unknown id passed last is
    // ignored, which leaves strict.
    Preferences::remove(ReadingController::preferenceKey);
    {
        ReadingController c;
        EXPECT_EQ(c.settings(), ReadingSettings::defaults());
        c.setProfile(QStringLiteral("strict"));
        c.setProfile(QStringLiteral("no such profile"));
    }
    ReadingController again;
    EXPECT_EQ(again.settings().profile().id, QStringLiteral("strict"));
    Preferences::remove(ReadingController::preferenceKey);
}

TEST(ReadingRules, EditingOneOfTenThousandLinesRecomputesOnlyThatLine)
{
    Preferences::remove(ReadingController::preferenceKey);
    ReadingController c;
    AssEventList events;
    // Line i runs from i·2000 ms for 1.5 s, so every line passes and each result is computed
    // exactly once.
    for (int i = 0; i < 10'000; ++i) {
        events.append(line(QString::number(i), i * 2000ms, i * 2000ms + 1500ms, QStringLiteral("Line %1").arg(i)));
    }
    for (qsizetype i = 0; i < events.size(); ++i) {
        c.resultAt(events, i);
    }
    EXPECT_EQ(c.computations(), 10'000u);

    AssEventList edited = events;
    AssEvent::Changes text;
    text.text = fifty;
    edited.replace(5000, events.at(5000)->copyWith(text));
    for (qsizetype i = 0; i < edited.size(); ++i) {
        c.resultAt(edited, i);
    }
    EXPECT_EQ(c.computations(), 10'001u);
    EXPECT_EQ(c.resultAt(edited, 5000).cps, ReadingLevel::over);

    // A new start also changes the gap of the line before it.
    AssEvent::Changes later;
    later.start = edited.at(7000)->start - 1950ms;
    edited.replace(7000, edited.at(7000)->copyWith(later));
    for (qsizetype i = 0; i < edited.size(); ++i) {
        c.resultAt(edited, i);
    }
    EXPECT_EQ(c.computations(), 10'003u);
    EXPECT_EQ(c.resultAt(edited, 6999).gapLevel, ReadingLevel::over);

    // Problems in list order, from either end or from a line.
    EXPECT_EQ(c.findProblem(edited, -1, 1), 5000);
    // The start index is never returned. -1 and size() stand for before the first line and after
    // the last, and nullopt means there is no problem in that direction.
    EXPECT_EQ(c.findProblem(edited, 5000, 1), 6999);
    EXPECT_EQ(c.findProblem(edited, edited.size(), -1), 6999);
    EXPECT_EQ(c.findProblem(edited, 5000, -1), std::nullopt);
}

TEST(ReadingRules, ExtendStopsAtTheLimitOrAtTheGapWhicheverComesFirst)
{
    const ReadingSettings relaxed = ReadingSettings::defaults();
    // 25 characters over 1 s: 17 CPS needs 1.4706 s, written 1.48 s.
    const AssEventList events{
        line("far", 0ms, 1000ms, twentyFive),       line("n1", 2000ms, 2500ms, "x"), // next well after
        line("near", 10000ms, 11000ms, twentyFive), line("n2", 11300ms, 12000ms, "x"), // next 300 ms later
        line("ok", 20000ms, 22000ms, "fine"),       line("n3", 30000ms, 31000ms, "x"),
    };
    // near is capped 80 ms before n2, and at 25 characters over 1.22 s (about 20.5 CPS) it is
    // still too fast, so it is both changed and unfixed. ok, 4 characters over 2 s, is left alone.
    const ReadingFix fix = extendToReadingSpeed(events, {"far", "near", "ok"}, relaxed, nullptr);
    ASSERT_EQ(fix.changed.size(), 2);
    EXPECT_EQ(fix.changed.value("far")->end, 1480ms);
    EXPECT_TRUE(withinCps(25, fix.changed.value("far")->duration(), 17.0));
    // Ending 10 ms earlier, at 1.47 s, gives about 17.01 CPS and fails, so the chosen end is
    // tight.
    EXPECT_FALSE(withinCps(25, fix.changed.value("far")->duration() - 10ms, 17.0));
    EXPECT_EQ(fix.changed.value("near")->end, 11220ms); // 11 300 - 80
    EXPECT_EQ(fix.unfixed, QStringList{"near"});

    // Never before the current end, even when the gap is already too small.
    const AssEventList tight{line("a", 0ms, 1000ms, twentyFive), line("b", 1050ms, 2000ms, "x")};
    // The gap would allow an end of 970 ms, which is earlier than the current 1000 ms, so a stays
    // as it is.
    const ReadingFix none = extendToReadingSpeed(tight, {"a"}, relaxed, nullptr);
    EXPECT_TRUE(none.changed.isEmpty());
    EXPECT_EQ(none.unfixed, QStringList{"a"});
}

TEST(ReadingRules, ExtendLandsOnFrameBoundariesWhenFramesAreKnown)
{
    // 25 fps: boundaries half way between frame times (20 ms, 60 ms, ...).
    std::vector<Duration> times;
    for (int i = 0; i < 200; ++i) {
        // 40 000 Duration units make one 40 ms frame, so frame i sits at i·40 ms.
        times.push_back(Duration{i * 40'000});
    }
    const FrameTable table(times, std::vector<bool>(times.size(), false));
    const AssEventList events{line("a", 20ms, 1020ms, twentyFive)};
    // From 20 ms, 17 CPS needs 1470.6 ms, so the end must be at least 1490.6 ms. The first
    // boundary past that is 1500 ms, and one frame less fails.
    const ReadingFix fix = extendToReadingSpeed(events, {"a"}, ReadingSettings::defaults(), &table);
    ASSERT_TRUE(fix.changed.contains("a"));
    const Duration end = fix.changed.value("a")->end;
    EXPECT_EQ(table.boundaryTime(table.nearestBoundaryFrame(end)), end);
    EXPECT_TRUE(withinCps(25, end - 20ms, 17.0));
    EXPECT_FALSE(withinCps(25, end - 40ms - 20ms, 17.0));
}

TEST(ReadingRules, EnforceGapShortensEndsOrReportsWhatCannotBeKept)
{
    const ReadingSettings relaxed = ReadingSettings::defaults();
    const AssEventList events{
        line("close", 0ms, 1995ms, "a"),        line("b", 2000ms, 3000ms, "b"), // 5 ms gap
        line("wide", 4000ms, 5000ms, "c"),      line("d", 6000ms, 7000ms, "d"), // already apart
        line("swallowed", 8000ms, 9000ms, "e"), line("f", 8050ms, 9500ms, "f"), // nothing left
    };
    // close ends at 2000 − 80 = 1920 ms, and wide is already 1 s clear and untouched. swallowed
    // could end no later than 8050 − 80 = 7970 ms, which is before its 8000 ms start, so it stays
    // unchanged and is reported unfixed.
    const ReadingFix fix = enforceMinimumGap(events, {"close", "wide", "swallowed"}, relaxed, nullptr);
    ASSERT_EQ(fix.changed.size(), 1);
    EXPECT_EQ(fix.changed.value("close")->end, 1920ms);
    EXPECT_EQ(fix.unfixed, QStringList{"swallowed"});
}

TEST(ReadingRules, ReasonsAndCountsComeFromTheCatalogue)
{
    const auto en = lookupAppLocalizations(AppLocale::fromTag(QStringLiteral("en")));
    const ReadingSettings relaxed = ReadingSettings::defaults();
    const AssEventPtr fast = line("a", 0ms, 2000ms, fifty);
    const AssEventPtr next = line("b", 2040ms, 4000ms, "x");
    // fast runs at 25 CPS and ends 40 ms before next, so two rules fail. readingReasons gives one
    // line for each, CPS first, showing the measured value and the limit.
    const ReadingResult r = checkReading(*fast, next.get(), relaxed);
    const QStringList reasons = readingReasons(*en, r, relaxed.profile()).split('\n');
    ASSERT_EQ(reasons.size(), 2);
    EXPECT_TRUE(reasons[0].contains("25.0")) << reasons[0].toStdString();
    EXPECT_TRUE(reasons[0].contains("17.0")) << reasons[0].toStdString();
    EXPECT_TRUE(reasons[1].contains("40")) << reasons[1].toStdString();
    // next on its own, one character over 1.96 s with nothing after it, gives no reasons.
    EXPECT_TRUE(readingReasons(*en, checkReading(*next, nullptr, relaxed), relaxed.profile()).isEmpty());
    EXPECT_EQ(readingCounts(*en, r.count), QStringLiteral("Characters: 50 · CPS: 25.0 · Longest line: 25"));
    // A zero duration shows CPS as ∞.
    EXPECT_EQ(readingCounts(*en, countReading(QStringLiteral("a"), 0ms, {})),
              QStringLiteral("Characters: 1 · CPS: ∞ · Longest line: 1"));
}

} // namespace
} // namespace lirenna
