// "lirenna burn": the window's "Export video" without a window, for scripts that
// subtitle many videos. The same generator, fonts, filter and FFmpeg as the screen.
#include "cli/command_line.h"

#include "ass/ass_generator.h"
#include "ass/subtitle_import.h"
#include "fonts/font_library.h"
#include "fonts/han_fallback_choice.h"
#include "state/scope.h"
#include "video/export_exception.h"
#include "video/hard_burn_files.h"
#include "video/video_export_service.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <functional>
#include <optional>
#include <unistd.h>

namespace lirenna {

namespace {

// Ctrl+C and a polite kill reach the event loop through a pipe: a signal handler
// may only write a byte.
int stopPipe[2] = {-1, -1};

// Only a byte goes into the pipe here, since writing to a descriptor is among the few things a
// signal handler may do; all real work waits for the event loop.
void onStopSignal(int)
{
    // The write may change errno, and the code the signal interrupted may still read it, so its
    // value is put back before returning.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(stopPipe[1], &byte, 1);
    errno = saved;
}

// While it lives, SIGINT and SIGTERM call stop() instead of ending the program.
class StopSignals {
public:
    // If the pipe cannot be made, the constructor returns before any handler is installed, so
    // SIGINT and SIGTERM keep their previous behaviour and the destructor restores nothing.
    explicit StopSignals(std::function<void()> stop)
    {
        if (::pipe(stopPipe) != 0) {
            return;
        }
        _notifier.emplace(stopPipe[0], QSocketNotifier::Read);
        // Each wake-up reads back one byte so the notifier does not fire again for it, then calls
        // stop on the event loop's thread, where it may touch Qt objects.
        QObject::connect(&*_notifier, &QSocketNotifier::activated, [stop = std::move(stop)] {
            char byte = 0;
            [[maybe_unused]] const ssize_t n = ::read(stopPipe[0], &byte, 1);
            stop();
        });
        struct sigaction action = {};
        action.sa_handler = onStopSignal;
        sigemptyset(&action.sa_mask);
        // System calls interrupted by the signal are restarted rather than failing with EINTR.
        action.sa_flags = SA_RESTART;
        // The previous actions are kept so that the destructor can put them back.
        sigaction(SIGINT, &action, &_oldInt);
        sigaction(SIGTERM, &action, &_oldTerm);
        _installed = true;
    }

    // Handlers are restored before the pipe closes, so no signal writes to a closed descriptor,
    // and the descriptors are set back to -1 for the next instance.
    ~StopSignals()
    {
        if (_installed) {
            sigaction(SIGINT, &_oldInt, nullptr);
            sigaction(SIGTERM, &_oldTerm, nullptr);
        }
        // The notifier goes before the descriptor it watches is closed.
        _notifier.reset();
        for (int& fd : stopPipe) {
            if (fd >= 0) {
                ::close(fd);
                fd = -1;
            }
        }
    }

    // Copies are forbidden because each destructor would restore the handlers and close the shared
    // global pipe again.
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    std::optional<QSocketNotifier> _notifier;
    struct sigaction _oldInt = {};
    struct sigaction _oldTerm = {};
    bool _installed = false;
};

// An empty container means --format was not given; runBurn then picks one from the output's
// extension.
struct BurnArguments {
    QString subtitles;
    QString video;
    QString output;
    std::optional<ExportContainer> container;
    ExportPreset preset = ExportPreset::standard;
    bool overwrite = false;
};

// Reads the options; a wrong one gives its line on err and nothing.
std::optional<BurnArguments> parseBurnArguments(const QStringList& arguments, QTextStream& err)
{
    BurnArguments parsed;
    // Options may come in any order; when one is repeated, its last value wins. --overwrite is the
    // only option without a value.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& option = arguments[i];
        if (option == u"--overwrite") {
            parsed.overwrite = true;
            continue;
        }
        const bool takesValue = option == u"--subtitles" || option == u"--video" || option == u"--output"
            || option == u"--format" || option == u"--quality";
        if (!takesValue) {
            err << "lirenna burn: unknown argument " << option << " (see lirenna --help)\n";
            return std::nullopt;
        }
        if (i + 1 >= arguments.size()) {
            err << "lirenna burn: " << option << " needs a value\n";
            return std::nullopt;
        }
        // The pre-increment consumes the value, so whatever follows an option is taken as its
        // value even if it looks like an option: "--output --video" sets the output to "--video".
        const QString& value = arguments[++i];
        if (option == u"--subtitles") {
            parsed.subtitles = value;
        } else if (option == u"--video") {
            parsed.video = value;
        } else if (option == u"--output") {
            parsed.output = value;
        } else if (option == u"--format") {
            // Names are lowercased first, so "MKV" and "Fast" are accepted.
            parsed.container = containerFromName(value.toLower());
            if (!parsed.container) {
                err << "lirenna burn: --format is mp4, mkv or mov, not " << value << '\n';
                return std::nullopt;
            }
        } else {
            const std::optional<ExportPreset> preset = presetFromName(value.toLower());
            if (!preset) {
                err << "lirenna burn: --quality is fast, standard or quality, not " << value << '\n';
                return std::nullopt;
            }
            parsed.preset = *preset;
        }
    }
    // The required paths are checked only after the loop, so their order on the line does not
    // matter.
    if (parsed.subtitles.isEmpty() || parsed.video.isEmpty() || parsed.output.isEmpty()) {
        err << "lirenna burn: needs --subtitles, --video and --output (see lirenna --help)\n";
        return std::nullopt;
    }
    return parsed;
}

// The value is truncated, not rounded, then clamped: 0.999 prints "99%", 1.2 prints "100%" and
// -0.1 prints "0%".
QString percent(double ratio)
{
    return QString::number(qBound(0, int(ratio * 100), 100)) + u'%';
}

} // namespace

// Usage errors return 2 and every later failure returns 1. The export runs in a nested event loop,
// and a second loop then waits for the result to be moved into place.
int runBurn(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    const std::optional<BurnArguments> args = parseBurnArguments(arguments, err);
    if (!args) {
        err.flush();
        return 2;
    }
    const auto fail = [&err](const QString& text) {
        err << "lirenna burn: " << text << '\n';
        err.flush();
        return 1;
    };
    const QFileInfo video(args->video);
    if (!video.isFile()) {
        return fail(args->video
                    + (video.exists() ? QStringLiteral(": is not a file") : QStringLiteral(": no such file")));
    }
    // --format wins; otherwise the output's extension is used when it names a container, else mp4.
    // For "out.mkv" that gives mkv, and for "out.avi" it gives mp4.
    const ExportContainer container = args->container.value_or(
        containerFromName(QFileInfo(args->output).suffix().toLower()).value_or(ExportContainer::mp4));
    // The checks below test the path after withContainerExtension, which is the file that actually
    // gets written.
    const QString target = QFileInfo(withContainerExtension(args->output, container)).absoluteFilePath();
    if (sameExportFile(target, video.absoluteFilePath())) {
        return fail(target + QStringLiteral(": is the video itself"));
    }
    if (QFileInfo(target).isDir()) {
        return fail(target + QStringLiteral(": is a folder"));
    }
    if (QFileInfo::exists(target) && !args->overwrite) {
        return fail(target + QStringLiteral(": exists (pass --overwrite to replace it)"));
    }
    // estimatedBurnSize gives the expected size so that exportDestinationProblem can report, for
    // example, a destination without room; any text it returns ends the run.
    if (const std::optional<QString> problem = exportDestinationProblem(target, estimatedBurnSize(args->video))) {
        return fail(target + QStringLiteral(": ") + *problem);
    }

    QByteArray script;
    QString language;
    try {
        int skipped = 0;
        // Unreadable blocks only produce a warning; the rest of the file is still burned.
        const auto document = readSubtitleFile(args->subtitles, false, QString(), &skipped);
        if (skipped > 0) {
            err << "lirenna burn: " << skipped << (skipped == 1 ? " block" : " blocks") << " of " << args->subtitles
                << " could not be read\n";
        }
        script = AssGenerator::generate(*document).toUtf8();
        // The script's language, together with the system locale, chooses the Han fallback font
        // for the fontconfig setup.
        language = document->scriptInfo->language;
    } catch (const std::exception& e) {
        return fail(args->subtitles + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }

    Scope scope;
    HardBurnFiles files;
    QString fontConfig;
    try {
        const FontConfigFiles conf = scope.read(fontLibraryProvider)->confFiles();
        fontConfig = conf.full(hanFallbackOf(language, QLocale::system().name()));
        files = createHardBurnFiles(script, container);
    } catch (const std::exception& e) {
        return fail(QString::fromUtf8(e.what()));
    }
    // Deletes the temporary script and the intermediate video; every path after the stream ends
    // calls it, whether the run was stopped, failed or delivered.
    const auto removeFiles = [&files] {
        QFile::remove(files.assPath);
        QFile::remove(files.outputPath);
    };

    auto service = scope.read(videoExportServiceProvider);
    bool stopped = false;
    // A signal marks the run as stopped and cancels the service; the stream then closes and the
    // first loop returns.
    StopSignals stopSignals([&] {
        stopped = true;
        service->cancel();
    });
    QEventLoop loop;
    std::optional<ExportException> streamError;
    // Starts at -1 so that the first report, even 0%, is printed.
    int shown = -1;
    // The QPointer becomes null if the stream is destroyed, and the closed handler then counts no
    // left-out tracks.
    QPointer<ExportStream> stream = service->exportStream(
        files.assPath, fontConfig, ExportOptions{container, args->preset}, files.outputPath, video.absoluteFilePath());
    // A line is printed only when the whole percentage changes, so there are at most 101 progress
    // lines.
    QObject::connect(stream, &ExportStream::progress, [&](const FfmpegProgress& p) {
        const int now = qBound(0, int(p.ratio * 100), 100);
        if (now != shown) {
            shown = now;
            err << "lirenna burn: " << percent(p.ratio) << '\n';
            err.flush();
        }
    });
    // A failure is only recorded; the loop keeps running until the stream reports closed.
    QObject::connect(stream, &ExportStream::failed, [&](const ExportException& e) { streamError = e; });
    int leftOut = 0;
    QObject::connect(stream, &ExportStream::closed, &loop, [&] {
        leftOut = stream ? stream->subtitleTracksLeftOut() : 0;
        loop.quit();
    });
    loop.exec();

    // A signal and a cancellation reported by the stream both count as a stop.
    if (stopped || (streamError && streamError->code() == ExportErrorCode::cancelled)) {
        removeFiles();
        return fail(QStringLiteral("stopped; nothing written"));
    }
    if (streamError) {
        removeFiles();
        return fail(streamError->message());
    }
    std::optional<QString> deliverError;
    // The callback turns the failed outcome's exception into text, with a fixed message for
    // exceptions that are not std::exception, and ends the second loop in both cases.
    service->deliver(files.outputPath, ExportDestination{target}, [&](const Outcome<QString>& outcome) {
        if (!outcome.ok()) {
            try {
                std::rethrow_exception(outcome.error());
            } catch (const std::exception& e) {
                deliverError = QString::fromUtf8(e.what());
            } catch (...) {
                deliverError = QStringLiteral("could not move the video into place");
            }
        }
        loop.quit();
    });
    loop.exec();
    removeFiles();
    if (deliverError) {
        return fail(target + QStringLiteral(": ") + *deliverError);
    }
    // Left-out tracks are only a warning after a successful write.
    if (leftOut > 0) {
        err << "lirenna burn: " << leftOut << (leftOut == 1 ? " subtitle track" : " subtitle tracks")
            << " left out: " << containerName(container).toUpper() << " cannot keep them\n";
    }
    // Only the final result goes to out; progress and warnings go to err.
    out << "written to " << target << '\n';
    out.flush();
    return 0;
}

} // namespace lirenna
