// Every transition's generated tags rendered by libass: the picture must show text
// wherever the text is meant to be visible, which proves the tags are valid ASS.
#include "ass/ass_generator.h"
#include "ass/transition_engine.h"

#include "test_support.h"

#include "text_printers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cstdarg>

extern "C" {
#include <ass/ass.h>
}

using namespace lirenna;
using namespace std::chrono_literals;
using P = TransitionPreset;

namespace {

// A fontconfig configuration over the delivered fonts only, in a temporary folder.
QString fontConfig()
{
    const QString fonts = QDir::cleanPath(test::dataPath(QStringLiteral("../../assets/subtitle_fonts")));
    const QString dir = test::tempDir() + QStringLiteral("/textlogic-fonts");
    QDir().mkpath(dir + QStringLiteral("/cache"));
    const QString path = dir + QStringLiteral("/fonts.conf");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return {};
    }
    f.write(QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
                           "  <dir>%1</dir>\n  <cachedir>%2</cachedir>\n</fontconfig>\n")
                .arg(fonts, dir + QStringLiteral("/cache"))
                .toUtf8());
    return path;
}

class Renderer {
public:
    Renderer()
    {
        _library = ass_library_init();
        ass_set_message_cb(
            _library, [](int, const char*, va_list, void*) {}, nullptr);
        _renderer = ass_renderer_init(_library);
        ass_set_frame_size(_renderer, 640, 360);
        ass_set_storage_size(_renderer, 640, 360);
        const QByteArray conf = fontConfig().toUtf8();
        ass_set_fonts(_renderer, nullptr, "Arimo", ASS_FONTPROVIDER_FONTCONFIG, conf.constData(), 1);
    }
    ~Renderer()
    {
        ass_renderer_done(_renderer);
        ass_library_done(_library);
    }
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Number of covered pixels that are not fully transparent at time ms.
    long visiblePixels(const QString& script, long long ms)
    {
        QByteArray data = script.toUtf8();
        ASS_Track* track = ass_read_memory(_library, data.data(), static_cast<size_t>(data.size()), nullptr);
        if (!track) {
            return -1;
        }
        int changed = 0;
        long count = 0;
        for (ASS_Image* img = ass_render_frame(_renderer, track, ms, &changed); img; img = img->next) {
            if ((img->color & 0xFF) == 0xFF) {
                continue;
            }
            for (int y = 0; y < img->h; ++y) {
                for (int x = 0; x < img->w; ++x) {
                    count += img->bitmap[y * img->stride + x] > 0 ? 1 : 0;
                }
            }
        }
        ass_free_track(track);
        return count;
    }

private:
    ASS_Library* _library = nullptr;
    ASS_Renderer* _renderer = nullptr;
};

} // namespace

TEST(TransitionRender, EveryPresetShowsTextWhileVisible)
{
    Renderer renderer;
    auto doc = AssDocument::empty();
    doc->scriptInfo->playResX = 640;
    doc->scriptInfo->playResY = 360;
    auto style = std::make_shared<AssStyle>();
    style->fontName = QStringLiteral("Arimo");
    style->fontSize = 40;
    doc->styles.insert(QStringLiteral("Default"), style);

    auto scriptFor = [&](const QString& text) {
        auto d = doc->copyWith(QList<AssEventPtr>{AssEvent::make(QStringLiteral("id"), 0ms, 2000ms, text)});
        return AssGenerator::generate(*d);
    };
    const QString body = QStringLiteral("{\\b1}Hello world");
    ASSERT_GT(renderer.visiblePixels(scriptFor(body), 1000), 100) << "the delivered fonts must render at all";

    for (P in : allTransitionPresets) {
        for (P out : allTransitionPresets) {
            if (!allowedAsExit(out) || (in == P::none && out == P::none)) {
                continue;
            }
            const TransitionSpec spec{in, 400, out, 400};
            const auto event = AssEvent::make(QStringLiteral("id"), 0ms, 2000ms, body);
            const QString text = TransitionEngine::apply(spec, *event, *style, *doc->scriptInfo);
            const QString script = scriptFor(text);
            SCOPED_TRACE(text.toStdString());
            // The middle of the entry, the middle of the line and the middle of the exit.
            for (long long ms : {200LL, 1000LL, 1800LL}) {
                EXPECT_GT(renderer.visiblePixels(script, ms), 20) << ms;
            }
            // Start and end render without failing (they may be empty by design).
            EXPECT_GE(renderer.visiblePixels(script, 0), 0);
            EXPECT_GE(renderer.visiblePixels(script, 1999), 0);
        }
    }
}

TEST(TransitionRender, EffectsTakeHoldAtTheirEnds)
{
    Renderer renderer;
    auto doc = AssDocument::empty();
    doc->scriptInfo->playResX = 640;
    doc->scriptInfo->playResY = 360;
    auto style = std::make_shared<AssStyle>();
    style->fontName = QStringLiteral("Arimo");
    style->fontSize = 40;
    doc->styles.insert(QStringLiteral("Default"), style);
    auto render = [&](const TransitionSpec& spec, long long ms) {
        const auto event = AssEvent::make(QStringLiteral("id"), 0ms, 2000ms, QStringLiteral("Hello world"));
        const QString text = TransitionEngine::apply(spec, *event, *style, *doc->scriptInfo);
        AssEvent::Changes changes;
        changes.text = text;
        auto d = doc->copyWith(QList<AssEventPtr>{event->copyWith(changes)});
        return renderer.visiblePixels(AssGenerator::generate(*d), ms);
    };
    const long full = render(TransitionSpec{}, 1000);
    ASSERT_GT(full, 100);
    // Entries that start from nothing show nothing at their first moment.
    for (P in : {P::zoom, P::wipe, P::spin, P::typewriter}) {
        EXPECT_EQ(render(TransitionSpec{in, 400, P::none, 400}, 0), 0) << markerName(in).toStdString();
    }
    // Exits that end in nothing have left (almost) nothing at their last moment.
    for (P out : {P::zoom, P::wipe}) {
        EXPECT_LT(render(TransitionSpec{P::none, 400, out, 400}, 1999), full / 20) << markerName(out).toStdString();
    }
    // Half-way through a wipe about half of the text shows.
    const long half = render(TransitionSpec{P::wipe, 400, P::none, 400}, 200);
    EXPECT_GT(half, full / 5);
    EXPECT_LT(half, full * 4 / 5);
}
