/*
 * Tests how the locale controller picks and stores the interface language through the "appLocale"
 * preference. Each test builds a Scope whose system-locale provider is overridden with a fixed
 * list, then reads the localizations provider. SetUp and TearDown delete the key, so a stored
 * choice never carries over between tests.
 */
#include "l10n/locale_controller.h"

#include "storage/preferences.h"
#include "test_support.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace lirenna {
namespace {

const QString kKey = QStringLiteral("appLocale");

class LocaleControllerTest : public ::testing::Test {
protected:
    void SetUp() override { Preferences::remove(kKey); }
    void TearDown() override { Preferences::remove(kKey); }

    // A scope whose system prefers the given locales; the stored choice is read.
    std::unique_ptr<Scope> startWith(QList<AppLocale> system)
    {
        auto scope = std::make_unique<Scope>();
        // The override returns the captured list whenever the scope asks for system locales.
        scope->overrideWith<QList<AppLocale>>(systemLocalesProvider, [system](Ref&) { return system; });
        scope->read(appLocalizationsProvider);
        // Lets queued events run before the scope is handed back to the test.
        QCoreApplication::processEvents();
        return scope;
    }
};

TEST_F(LocaleControllerTest, StoredChoiceWinsWhenSupported)
{
    struct Case {
        std::optional<QString> stored;
        QList<AppLocale> system;
        const char* localeName;
        bool chosen;
    };
    const QList<AppLocale> japanese{AppLocale::fromTag(QStringLiteral("ja_JP"))};
    // A stored tag counts only when it names a supported catalogue exactly. "es-MX" and "de-DE"
    // are ignored, so the system's Japanese decides and the controller state stays empty.
    const Case cases[] = {
        {QStringLiteral("es-419"), japanese, "es_419", true},
        {QStringLiteral("zh-Hant"), japanese, "zh_Hant", true},
        {QStringLiteral("es-MX"), japanese, "ja", false}, // not a supported tag: the system decides
        {QStringLiteral("de-DE"), japanese, "ja", false},
        {std::nullopt, japanese, "ja", false},
        {std::nullopt, {}, "en", false},
        {std::nullopt, {AppLocale::fromTag(QStringLiteral("zh_SG"))}, "zh", false},
        {std::nullopt, {AppLocale::fromTag(QStringLiteral("zh_TW"))}, "zh_Hant", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.value_or(QStringLiteral("(none)")).toStdString());
        // Cases share the preference store, so each one sets or clears the key before building its
        // scope.
        if (c.stored) {
            Preferences::setString(kKey, *c.stored);
        } else {
            Preferences::remove(kKey);
        }
        auto scope = startWith(c.system);
        EXPECT_EQ(scope->read(appLocalizationsProvider)->localeName(), QString::fromLatin1(c.localeName));
        EXPECT_EQ(scope->read(localeControllerProvider)->state().has_value(), c.chosen);
    }
}

TEST_F(LocaleControllerTest, ChoosingSwitchesAtOnceAndPersists)
{
    auto scope = startWith({AppLocale::fromTag(QStringLiteral("en_US"))});
    int changes = 0;
    scope->listen(appLocalizationsProvider, [&] { ++changes; });
    auto controller = scope->read(localeControllerProvider);

    controller->set(AppLocale::fromTag(QStringLiteral("ru")));
    EXPECT_EQ(scope->read(appLocalizationsProvider)->localeName(), QStringLiteral("ru"));
    // The choice is stored as a hyphenated tag while the catalogue name uses an underscore, as
    // "es-419" against "es_419" below shows.
    EXPECT_EQ(Preferences::getString(kKey), std::optional<QString>(QStringLiteral("ru")));
    // One set produces exactly one change notification.
    EXPECT_EQ(changes, 1);

    controller->set(AppLocale(QStringLiteral("es"), {}, QStringLiteral("419")));
    EXPECT_EQ(Preferences::getString(kKey), std::optional<QString>(QStringLiteral("es-419")));
    EXPECT_EQ(scope->read(appLocalizationsProvider)->localeName(), QStringLiteral("es_419"));

    // Back to the system row: the key goes away and the system decides again.
    controller->set(std::nullopt);
    EXPECT_FALSE(Preferences::getString(kKey).has_value());
    EXPECT_EQ(scope->read(appLocalizationsProvider)->localeName(), QStringLiteral("en"));

    // A restart restores a stored choice.
    controller->set(AppLocale(QStringLiteral("zh"), QStringLiteral("Hant")));
    // Destroying the scope and building a new one must read the stored "zh-Hant" back from
    // preferences.
    scope.reset();
    auto again = startWith({AppLocale::fromTag(QStringLiteral("en_US"))});
    EXPECT_EQ(again->read(appLocalizationsProvider)->localeName(), QStringLiteral("zh_Hant"));
}

} // namespace
} // namespace lirenna
