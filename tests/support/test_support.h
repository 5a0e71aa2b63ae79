#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>

namespace lirenna::test {

// A fresh temporary folder for the running test program (removed at exit).
QString tempDir();
// Path of a file under tests/data.
QString dataPath(const QString& relative);
QByteArray readData(const QString& relative);
// Path of the program's bundle (executable, lib/, data/assets).
QString bundleDir();
// Runs the event loop until done() holds or the time is up; true when done() held.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(10));

} // namespace lirenna::test
