#pragma once

// The screenshot tool's generators and what they share: a session of the editor
// over a folder of its own, the delivered fonts, and waiting for a state.

#include "state/scope.h"

#include <QDir>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace lirenna {

class FontLibrary;

namespace shots {

// The build's bundle (native library, delivered fonts).
QString bundleDir();
QString bundledFontsDir();

// One editor session in the given locale ("en", "ar"), its boxes and font files in
// folder: the delivered fonts and the fonts imported into folder/imported.
class Session {
public:
    Session(const QString& folder, const QString& locale);

    Scope scope;

private:
    std::shared_ptr<FontLibrary> _library;
};

// Runs the event loop until done() holds; false (with a warning naming what) when
// the time ran out.
bool waitFor(const std::function<bool()>& done, const char* what,
             std::chrono::milliseconds timeout = std::chrono::seconds(60));

// The registry is complete (and, with glyphs, its glyph coverage known).
bool fontsReady(Scope& scope, bool glyphs = false);

// Saves a picture of widget as out/name.png; false when it could not be written.
bool save(QWidget& widget, const QDir& out, const QString& name);

// The generators: each writes its pictures into out; false when one failed.
bool editDialog(const QDir& out, const QString& work);
bool fontPicker(const QDir& out, const QString& work);
bool editorLayout(const QDir& out, const QString& work);
bool timingKeys(const QDir& out, const QString& work);
bool readingBadges(const QDir& out, const QString& work);
bool formatLoss(const QDir& out, const QString& work);
bool styleTools(const QDir& out, const QString& work);
bool placement(const QDir& out, const QString& work);
bool syncDialog(const QDir& out, const QString& work);
bool textTools(const QDir& out, const QString& work);

} // namespace shots
} // namespace lirenna
