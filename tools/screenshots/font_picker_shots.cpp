// The font picker with its samples, an imported font among the delivered ones, in
// English and Arabic.
#include "shots.h"

#include "features/fonts/font_list_model.h"
#include "features/fonts/font_picker.h"
#include "fonts/fonts_controller.h"

#include <QApplication>
#include <QFile>
#include <QListView>

#include <memory>

namespace lirenna::shots {

namespace {

// Every family row in view has its sample, or its sample was given up on.
bool samplesInView(FontPicker& picker)
{
    // Every row is walked, but only family rows whose rectangle meets the viewport are counted.
    FontListModel& model = *picker.model();
    const QRect viewport = picker.view()->viewport()->rect();
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        if (!picker.view()->visualRect(index).intersects(viewport)
            || index.data(FontListModel::KindRole).toInt() != int(FontListModel::Kind::family)) {
            continue;
        }
        // Asking for the sample starts its render.
        if (index.data(FontListModel::SampleRole).value<QImage>().isNull()
            && !model.gaveUp(index.data(FontListModel::FamilyRole).toString())) {
            // Returning false makes waitFor poll again, and each poll asks again for the samples
            // still missing.
            return false;
        }
    }
    return true;
}

bool shoot(Session& session, const QDir& out, const QString& name)
{
    // Opened on Tinos and scrolled to the top, so both locales picture the same rows.
    auto picker = std::make_unique<FontPicker>(session.scope, QStringLiteral("Tinos"));
    picker->resize(560, 640);
    picker->show();
    picker->view()->scrollToTop();
    return waitFor([&] { return samplesInView(*picker); }, "the font samples") && save(*picker, out, name);
}

} // namespace

bool fontPicker(const QDir& out, const QString& work)
{
    const QString english = QDir(work).filePath(QStringLiteral("picker-en"));
    bool ok = true;
    {
        Session session(english, QStringLiteral("en"));
        FontsController& fonts = *session.scope.read(fontsProvider);
        if (!fontsReady(session.scope)) {
            return false;
        }
        // The bundled file is copied into the session folder and imported from there, as a user's
        // own file would be.
        const QString copy = QDir(english).filePath(QStringLiteral("Bangers.ttf"));
        QFile::copy(bundledFontsDir() + QStringLiteral("/Bangers_400Regular.ttf"), copy);
        // A failed import, or a registry that never lists the import, ends the generator before
        // any picture is taken.
        if (!fonts.importFontFile(copy)
            || !waitFor([&] { return fonts.state().registry.complete && !fonts.state().imported.isEmpty(); },
                        "the imported font")) {
            return false;
        }
        ok &= shoot(session, out, QStringLiteral("picker_en"));
    }
    QApplication::setLayoutDirection(Qt::RightToLeft);
    {
        // Over the same imported fonts.
        Session session(english, QStringLiteral("ar"));
        // The Arabic session is given the English folder path, so its box store and
        // folder/imported point at what the English session wrote.
        ok &= fontsReady(session.scope) && shoot(session, out, QStringLiteral("picker_ar"));
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);
    return ok;
}

} // namespace lirenna::shots
