// The licences page: registration reads nothing, the dialog reads the texts.
#include "common/theme.h"
#include "features/fonts/licenses_dialog.h"
#include "state/diagnostic_log.h"
#include "test_support.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

using namespace lirenna;
using namespace lirenna::test;

namespace {

// The registry is global, so it is cleared before and after each test to keep registrations from
// one test out of another.
class LicensesDialogTest : public ::testing::Test {
protected:
    void SetUp() override { LicenseRegistry::clear(); }
    void TearDown() override { LicenseRegistry::clear(); }
};

} // namespace

TEST_F(LicensesDialogTest, ShowsEveryDeliveredFontLicence)
{
    // Registers the sources for the bundled fonts.
    registerBundledFontLicenses(bundleDir() + QStringLiteral("/data"));
    AppTheme::apply(*qApp);
    LicensesDialog dialog;
    dialog.show();
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("licenses-list"));
    auto* text = dialog.findChild<QPlainTextEdit*>(QStringLiteral("licenses-text"));
    ASSERT_TRUE(list && text);
    // At least 12 entries, with Arimo first.
    ASSERT_GE(list->count(), 12);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Arimo (OFL-1.1)"));
    // The text area already shows the first entry's licence before any selection.
    EXPECT_TRUE(text->toPlainText().contains(QStringLiteral("SIL Open Font License")));
    bool apache = false;
    // Finds the Luckiest Guy entry and selects it; apache stays false if there is no such entry.
    for (int i = 0; i < list->count(); ++i) {
        apache = apache || list->item(i)->text() == QLatin1String("Luckiest Guy (Apache-2.0)");
        if (apache) {
            list->setCurrentRow(i);
            break;
        }
    }
    EXPECT_TRUE(apache);
    // Selecting a row replaces the text with that entry's licence.
    EXPECT_TRUE(text->toPlainText().contains(QStringLiteral("Apache License")));
    // Screenshots go to a shots folder beside the bundle, created if needed.
    const QString shots = bundleDir() + QStringLiteral("/../shots");
    QDir().mkpath(shots);
    dialog.grab().save(shots + QStringLiteral("/licenses.png"));
}

TEST_F(LicensesDialogTest, RegistrationIsLazyAndAFailingSourceIsLogged)
{
    // Nothing is read at registration, so a missing manifest does not matter yet.
    registerBundledFontLicenses(tempDir() + QStringLiteral("/no-assets"));
    LicenseRegistry::add([] { return QList<LicenseEntry>{{QStringLiteral("Other (MIT)"), QStringLiteral("text")}}; });
    QList<DiagnosticRecord> records;
    // The observer is added only while the dialog is built, which is when the sources are read.
    const int id = addDiagnosticObserver([&](const DiagnosticRecord& r) { records.append(r); });
    LicensesDialog dialog;
    removeDiagnosticObserver(id);
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("licenses-list"));
    // The failing bundled source adds no entries; only the second source's single entry appears.
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Other (MIT)"));
    // The failure is logged exactly once.
    ASSERT_EQ(records.size(), 1);
    EXPECT_TRUE(records[0].message.startsWith(QStringLiteral("licence source failed: ")));
}
