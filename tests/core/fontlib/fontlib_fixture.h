/*
 * Defines FontLibFixture, which gives each test its own folder under tempDir() with the box store,
 * imported fonts and fontconfig output. The delivered fonts and bundled native library are shared.
 * SetUp points the global BoxStore at that folder before anything opens a box, and subscribes to
 * the diagnostic log so logged() can check messages by prefix. makeLibrary builds a FontLibrary
 * over a new FontBoxStore and these paths, and sourceFont and writeFile place inputs in
 * root/sources.
 */
#pragma once

#include "../renderer/local_fonts.h"
#include "fonts/font_box_store.h"
#include "fonts/font_library.h"
#include "state/diagnostic_log.h"
#include "storage/box_store.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <gtest/gtest.h>

namespace lirenna::test {

// A fresh box folder and font folders per test, over the delivered fonts and the
// native library of the build's bundle. Records the diagnostic log.
class FontLibFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Resets the native library in case an earlier test pointed it elsewhere.
        useBundledLibrary();
        // A fresh UUID per test keeps runs and tests from seeing each other's boxes or files.
        root = tempDir() + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces);
        QDir().mkpath(root + QStringLiteral("/boxes"));
        // BoxStore is process-wide, so it must be pointed here before any store opens a box.
        BoxStore::init(root + QStringLiteral("/boxes"));
        // Only the delivered fonts folder is shared; the imported, fontconfig and cache folders
        // live under root.
        paths = FontPaths{bundledFontsDir(), root + QStringLiteral("/imported"), root + QStringLiteral("/fontconfig"),
                          root + QStringLiteral("/fc-cache")};
        // The observer captures this, so it must be removed in TearDown before the fixture goes
        // away.
        observer = addDiagnosticObserver([this](const DiagnosticRecord& r) { log << r.message; });
    }
    void TearDown() override
    {
        removeDiagnosticObserver(observer);
        // Undoes any LirLibrary::setPath made by the test.
        useBundledLibrary();
    }

    std::shared_ptr<FontLibrary> makeLibrary()
    {
        // Each call gives a new FontBoxStore over the box chosen in SetUp.
        return std::make_shared<FontLibrary>(std::make_shared<FontBoxStore>(), paths);
    }

    // A copy of a delivered font under the test's folder (name as given).
    QString sourceFont(const QString& delivered, const QString& name)
    {
        const QString dir = root + QStringLiteral("/sources");
        QDir().mkpath(dir);
        const QString path = dir + QLatin1Char('/') + name;
        // QFile::copy does not overwrite, so an old copy under the same name is removed first, as
        // when one name is requested twice.
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(bundledFontsDir() + QLatin1Char('/') + delivered, path));
        return path;
    }

    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString dir = root + QStringLiteral("/sources");
        QDir().mkpath(dir);
        QFile f(dir + QLatin1Char('/') + name);
        // The file is written and closed when f goes out of scope; the full path is returned.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }

    // Matches by prefix because messages end with variable detail.
    bool logged(const QString& prefix) const
    {
        for (const QString& m : log) {
            if (m.startsWith(prefix)) {
                return true;
            }
        }
        return false;
    }

    QString root;
    FontPaths paths;
    QStringList log;
    int observer = 0;
};

} // namespace lirenna::test
