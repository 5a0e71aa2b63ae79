/*
 * Turns the program's arguments into a launch request and runs the convert command.
 * parseLaunchArguments treats a leading "convert" or "burn" as a command and hands it the
 * remaining arguments; otherwise it sorts the arguments into help, version, files to open and
 * warnings. versionReport looks for the renderer library, the FFmpeg binary and the font folder
 * and reports each as found or not. runConvert checks its usage and extensions, reads the input,
 * prints what the target format will lose, then writes the output.
 */
#include "cli/command_line.h"

#include "ass/subtitle_formats.h"
#include "ass/subtitle_import.h"
#include "editor/editor_services.h"
#include "fonts/bundled_fonts_locator.h"
#include "lir_library.h"
#include "video/bundled_binary_runner.h"

#include <QDir>
#include <QFileInfo>

#include <exception>

namespace lirenna {

namespace {

// The phrase follows "loses its" or "lose their"; other, and any value the switch does not list,
// fall through to "other effects".
QString lossName(FormatLossKind kind)
{
    switch (kind) {
    case FormatLossKind::transition:
        return QStringLiteral("transitions");
    case FormatLossKind::position:
        return QStringLiteral("position");
    case FormatLossKind::rotation:
        return QStringLiteral("rotation");
    case FormatLossKind::font:
        return QStringLiteral("font or style");
    case FormatLossKind::outline:
        return QStringLiteral("outline, shadow or box");
    case FormatLossKind::karaoke:
        return QStringLiteral("karaoke timing");
    case FormatLossKind::color:
        return QStringLiteral("color or strike-out");
    case FormatLossKind::other:
        break;
    }
    return QStringLiteral("other effects");
}

// Decides by extension alone, in any case; the content is not looked at until it is read.
bool readable(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == u"ass" || suffix == u"ssa" || suffix == u"srt";
}

} // namespace

LaunchRequest parseLaunchArguments(const QStringList& arguments)
{
    LaunchRequest request;
    // A command is recognised only as the first argument; in "lirenna a.ass convert", "convert" is
    // taken as a file name.
    if (!arguments.isEmpty() && arguments.first() == u"convert") {
        request.mode = LaunchRequest::Mode::convert;
        request.arguments = arguments.mid(1);
        return request;
    }
    if (!arguments.isEmpty() && arguments.first() == u"burn") {
        request.mode = LaunchRequest::Mode::burn;
        request.arguments = arguments.mid(1);
        return request;
    }
    // After "--" every argument is a path, so a file named "-x" can still be opened.
    bool optionsEnded = false;
    for (const QString& argument : arguments) {
        if (!optionsEnded && argument == u"--") {
            optionsEnded = true;
            continue;
        }
        // A lone "-" is not an option and is looked up as a file.
        if (!optionsEnded && argument.startsWith(u'-') && argument.size() > 1) {
            // Help and version return at once, dropping any files and warnings gathered so far.
            if (argument == u"--help" || argument == u"-h") {
                request.mode = LaunchRequest::Mode::help;
                return request;
            }
            if (argument == u"--version") {
                request.mode = LaunchRequest::Mode::version;
                return request;
            }
            request.warnings << QStringLiteral("lirenna: unknown option %1 (see --help)").arg(argument);
            continue;
        }
        // Relative paths resolve against the current directory and are stored absolute.
        const QFileInfo info(argument);
        if (!info.exists()) {
            request.warnings << QStringLiteral("lirenna: %1: no such file").arg(argument);
        } else if (info.isDir()) {
            request.warnings << QStringLiteral("lirenna: %1: is a folder, not a file").arg(argument);
        } else {
            request.files << info.absoluteFilePath();
        }
    }
    return request;
}

QString versionReport(const QString& version)
{
    QString report = QStringLiteral("lirenna %1\n").arg(version);
    // A LirLookupError from the lookup turns into a "not found" line instead of ending the report.
    try {
        report += QStringLiteral("renderer: %1 (%2)\n")
                      .arg(QString::fromUtf8(LirLibrary::api().versions()), LirLibrary::path());
    } catch (const LirLookupError& e) {
        report += QStringLiteral("renderer: not found: %1\n").arg(QString::fromStdString(e.what()));
    }
    const QString ffmpeg = BundledBinaryRunner::defaultBinaryPath();
    const QFileInfo ffmpegInfo(ffmpeg);
    // FFmpeg counts as found only if the path is a regular file that can be executed.
    report += ffmpegInfo.isFile() && ffmpegInfo.isExecutable() ? QStringLiteral("ffmpeg: %1\n").arg(ffmpeg)
                                                               : QStringLiteral("ffmpeg: not found: %1\n").arg(ffmpeg);
    const QString fonts = BundledFontsLocator::resolve();
    // The font folder counts as found only if it holds at least one .ttf or .otf file.
    const QStringList fontFiles =
        QDir(fonts).entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files);
    report += fontFiles.isEmpty() ? QStringLiteral("fonts: not found: %1\n").arg(fonts)
                                  : QStringLiteral("fonts: %1 (%2 files)\n").arg(fonts).arg(fontFiles.size());
    return report;
}

QString commandLineHelp()
{
    return QStringLiteral("Usage: lirenna [FILE...]\n"
                          "       lirenna convert IN OUT\n"
                          "       lirenna burn --subtitles S --video V --output O [OPTIONS]\n"
                          "\n"
                          "Without a command, opens the editor with the subtitle file (.ass, .srt) and the\n"
                          "video among the FILEs, as importing and choosing a video do.\n"
                          "\n"
                          "Commands:\n"
                          "  convert IN OUT  Writes the ASS or SRT file IN as OUT, in the format OUT's\n"
                          "                  extension names (.ass, .srt, .vtt), after saying on standard\n"
                          "                  error what that format cannot keep. Needs no display.\n"
                          "  burn            Burns the subtitle file S (.ass, .srt) into the video V and\n"
                          "                  writes the new video O, as \"Export video\" does, with the\n"
                          "                  progress in percent on standard error. Needs no display.\n"
                          "                  Ctrl+C stops it and leaves no file behind.\n"
                          "    --format F    mp4, mkv or mov (default: O's extension, else mp4)\n"
                          "    --quality Q   fast, standard or quality (default: standard)\n"
                          "    --overwrite   replaces O when it exists (otherwise an error)\n"
                          "\n"
                          "Options:\n"
                          "  -h, --help      Prints this text.\n"
                          "  --version       Prints the version.\n"
                          "\n"
                          "Exit codes of commands: 0 done, 1 a file could not be read or written\n"
                          "(or the burn failed or was stopped), 2 wrong usage.\n");
}

int runConvert(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    // Exactly two arguments, neither starting with '-', so "convert --help" is a usage error (2).
    if (arguments.size() != 2 || arguments[0].startsWith(u'-') || arguments[1].startsWith(u'-')) {
        err << "lirenna convert: needs IN and OUT (see lirenna --help)\n";
        return 2;
    }
    const QString& in = arguments[0];
    const QString& target = arguments[1];
    // Wrong extensions are usage errors (2), not read failures, and are caught before any file is
    // opened.
    if (!readable(in)) {
        err << "lirenna convert: " << in << ": reads .ass and .srt files\n";
        return 2;
    }
    const QString suffix = QFileInfo(target).suffix().toLower();
    if (suffix != u"ass" && suffix != u"srt" && suffix != u"vtt") {
        err << "lirenna convert: " << target << ": writes .ass, .srt and .vtt files\n";
        return 2;
    }
    try {
        int skipped = 0;
        const auto document = readSubtitleFile(in, false, QString(), &skipped);
        if (skipped > 0) {
            err << "lirenna convert: " << skipped << (skipped == 1 ? " block" : " blocks") << " of " << in
                << " could not be read\n";
        }
        const SubtitleFormat format = subtitleFormatOf(target);
        // Losses are printed before writing, one line per kind with the number of lines it
        // affects; for example, three lines with transitions give "3 lines lose their
        // transitions".
        for (const FormatLoss& loss : formatLosses(*document, format)) {
            const qsizetype n = loss.eventIds.size();
            err << "lirenna convert: " << n << (n == 1 ? " line loses its " : " lines lose their ")
                << lossName(loss.kind) << '\n';
        }
        const QByteArray bytes = writeSubtitles(*document, format);
        // The inner try names the output in write errors; the outer one names the input for read
        // and conversion errors. Both return 1.
        try {
            writeFileAtomically(target, bytes);
        } catch (const std::exception& e) {
            err << "lirenna convert: " << target << ": " << e.what() << '\n';
            return 1;
        }
        out << document->events.size() << (document->events.size() == 1 ? " line" : " lines") << " written to "
            << target << '\n';
        return 0;
    } catch (const std::exception& e) {
        err << "lirenna convert: " << in << ": " << e.what() << '\n';
        return 1;
    }
}

} // namespace lirenna
