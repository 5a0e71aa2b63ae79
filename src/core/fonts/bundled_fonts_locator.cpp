/*
 * Derives the delivered-data folder and the fonts folder from an executable's location; resolve
 * applies this to the running program.
 */
#include "bundled_fonts_locator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace lirenna {

QString bundledAssetRoot(const QString& executablePath)
{
    // For the executable /opt/app/bin/run this gives /opt/app/bin/data.
    return QDir::cleanPath(QFileInfo(executablePath).absolutePath() + QStringLiteral("/data"));
}

QString bundledAssetDir(const QString& executablePath)
{
    return QDir::cleanPath(bundledAssetRoot(executablePath) + QStringLiteral("/assets/subtitle_fonts"));
}

QString BundledFontsLocator::resolve()
{
    return bundledAssetDir(QCoreApplication::applicationFilePath());
}

} // namespace lirenna
