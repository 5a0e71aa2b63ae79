#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

namespace lirenna {

// What the program was asked to do by its command line.
struct LaunchRequest {
    enum class Mode {
        window, // the editor, opening `files`
        help, // print the usage and exit 0
        version, // print the version and exit 0
        convert, // convert between subtitle formats without a window
        burn, // burn subtitles into a video without a window
    };
    Mode mode = Mode::window;
    QStringList files; // for the window: existing files to open, as absolute paths
    QStringList arguments; // for convert and burn: their arguments
    QStringList warnings; // one line each, printed before the window opens
};

// Reads the arguments (without the program's name). Unknown options, missing files and
// folders become warnings; the window opens regardless.
LaunchRequest parseLaunchArguments(const QStringList& arguments);

// What --version prints: the version, then where the program found its parts (the
// renderer library with the versions it was built against, FFmpeg, the delivered
// fonts) or that it did not, one line each.
QString versionReport(const QString& version);

// The usage text that --help prints.
QString commandLineHelp();

// "lirenna convert IN OUT": reads an ASS or SRT file and writes it as ASS, SRT or
// WebVTT by OUT's extension, after printing what the format cannot keep to err.
// Exit codes: 0 written, 1 unreadable input or unwritable output, 2 wrong usage.
int runConvert(const QStringList& arguments, QTextStream& out, QTextStream& err);

// "lirenna burn --subtitles S --video V --output O [--format F] [--quality Q]
// [--overwrite]": burns S into V as the window's "Export video" does, printing the
// progress as percentages to err. SIGINT or SIGTERM stops FFmpeg and leaves no file.
// Exit codes: 0 written, 1 failed or stopped, 2 wrong usage. Runs an event loop.
int runBurn(const QStringList& arguments, QTextStream& out, QTextStream& err);

} // namespace lirenna
