#pragma once

#include <QTemporaryDir>

#include <cstdlib>

namespace lirenna::test {

// Points every per-user folder (settings, data, cache, documents) at a temporary
// folder before the application object exists, so tests never touch real files.
inline void isolateUserFolders()
{
    static QTemporaryDir home;
    const QByteArray root = home.path().toUtf8();
    setenv("HOME", root.constData(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/config").constData(), 1);
    setenv("XDG_DATA_HOME", (root + "/data").constData(), 1);
    setenv("XDG_CACHE_HOME", (root + "/cache").constData(), 1);
    setenv("XDG_DOCUMENTS_DIR", (root + "/Documents").constData(), 1);
    setenv("XDG_RUNTIME_DIR", (root + "/runtime").constData(), 1);
}

} // namespace lirenna::test
