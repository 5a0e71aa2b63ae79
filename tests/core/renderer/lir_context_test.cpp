// LirContext over the real library: results, failures, font queries and threads.
#include "lir_context.h"
#include "lir_library.h"
#include "local_fonts.h"
#include "state/diagnostic_log.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>

using namespace lirenna;
using namespace lirenna::test;

namespace {

// A 640×360 script with two lines, at 1–2 s and 3–4 s. The second line fades in over its first 500
// ms, so its picture changes until 3.5 s and then holds.
const QString twoLines = QStringLiteral(
    "[Script Info]\nScriptType: v4.00+\nPlayResX: 640\nPlayResY: 360\n\n"
    "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, "
    "Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, "
    "MarginL, MarginR, MarginV, Encoding\n"
    "Style: Default,Arimo,36,&H00FFFFFF,&H000000FF,&H00000000,&H80000000,0,0,0,0,100,100,0,0,1,2,1,2,20,20,20,1\n\n"
    "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
    "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,First line\n"
    "Dialogue: 0,0:00:03.00,0:00:04.00,Default,,0,0,0,,{\\fad(500,0)}Second line\n");

// The messages the Qt log receives under the libass category, by type.
QList<std::pair<QtMsgType, QString>> libassMessages;

// Keeps only messages whose category is lirenna.libass and passes nothing on, so all other output
// is dropped while this handler is installed.
void captureLibass(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (context.category && qstrcmp(context.category, "lirenna.libass") == 0) {
        libassMessages.append({type, message});
    }
}

// A font list text the way the library hands it out (lir_free releases it).
char* libraryText(const char* json)
{
    // The buffer is never freed here, because each test hands it straight to _takeFaces, which is
    // expected to release it even when parsing throws.
    char* text = static_cast<char*>(std::malloc(std::strlen(json) + 1));
    std::strcpy(text, json);
    return text;
}

class LirContextTest : public ::testing::Test {
protected:
    // The library path is reset to the bundle both before and after each test, since one test
    // points it at other files.
    void SetUp() override { useBundledLibrary(); }
    void TearDown() override { useBundledLibrary(); }

    // Returns a ready context: local fonts, sizes of 640×360 for both pairs, and the two-line
    // document.
    std::unique_ptr<LirContext> context()
    {
        auto c = LirContext::create(localFontConfig());
        c->setSizes(640, 360, 640, 360);
        c->setDocument(twoLines);
        return c;
    }
};

} // namespace

TEST_F(LirContextTest, RendersChangedThenUnchangedThenEmptyBetweenLines)
{
    auto c = context();
    // 1.5 s falls inside the first line, so the first render must produce a frame that lies within
    // 640×360 and uses four bytes per pixel.
    const LirRender first = c->render(1500);
    ASSERT_EQ(first.result, LirResult::changed);
    const LirFrame& f = *first.frame;
    EXPECT_GT(f.width, 0);
    EXPECT_GT(f.height, 0);
    EXPECT_EQ(f.pixels.size(), qsizetype(4) * f.width * f.height);
    EXPECT_GE(f.x, 0);
    EXPECT_LE(f.x + f.width, 640);
    EXPECT_LE(f.y + f.height, 360);
    // Premultiplied: no channel exceeds its alpha, and something is opaque.
    bool opaque = false;
    for (qsizetype i = 0; i < f.pixels.size(); i += 4) {
        // The fourth byte of each pixel is alpha.
        const auto a = quint8(f.pixels[i + 3]);
        ASSERT_LE(quint8(f.pixels[i]), a);
        opaque = opaque || a == 255;
    }
    EXPECT_TRUE(opaque);

    // Repeating the same time, or rendering at 1.8 s where the line has not moved, reports
    // unchanged with no frame. 2.5 s and 2.6 s fall between the lines and are both empty, not
    // unchanged. The second line keeps changing through its fade, and 3.7 s differs once more from
    // 3.2 s because the fade ended at 3.5 s. After that, 3.8 s is unchanged.
    const LirRender again = c->render(1500);
    EXPECT_EQ(again.result, LirResult::unchanged);
    EXPECT_FALSE(again.frame.has_value());
    EXPECT_EQ(c->render(1800).result, LirResult::unchanged); // a static line does not change
    EXPECT_EQ(c->render(2500).result, LirResult::empty);
    EXPECT_EQ(c->render(2600).result, LirResult::empty);
    EXPECT_EQ(c->render(3100).result, LirResult::changed);
    EXPECT_EQ(c->render(3200).result, LirResult::changed); // fading in
    EXPECT_EQ(c->render(3700).result, LirResult::changed);
    EXPECT_EQ(c->render(3800).result, LirResult::unchanged);
}

TEST_F(LirContextTest, NewDocumentOrSizesRenderAfresh)
{
    // Setting the same document again still forces a changed result, and so do new sizes. With a
    // first pair of 1280×720 the frame stays within 1280.
    auto c = context();
    ASSERT_EQ(c->render(1500).result, LirResult::changed);
    c->setDocument(twoLines);
    EXPECT_EQ(c->render(1500).result, LirResult::changed);
    c->setSizes(1280, 720, 640, 360);
    const LirRender larger = c->render(1500);
    ASSERT_EQ(larger.result, LirResult::changed);
    EXPECT_GT(larger.frame->width, 0);
    EXPECT_LE(larger.frame->x + larger.frame->width, 1280);
}

TEST_F(LirContextTest, NothingToRenderWithoutSizesOrDocument)
{
    // Nothing is drawn without sizes, even after a document is set.
    auto c = LirContext::create(localFontConfig());
    EXPECT_EQ(c->render(1500).result, LirResult::empty);
    c->setDocument(twoLines);
    EXPECT_EQ(c->render(1500).result, LirResult::empty);
}

TEST_F(LirContextTest, FailuresCarryTheirTexts)
{
    auto c = context();
    // A text that is not a script throws LirException with a fixed message. Afterwards the context
    // draws nothing at 1.5 s, although the earlier document had a line there.
    try {
        c->setDocument(QStringLiteral("this is not a subtitle script"));
        FAIL() << "no exception";
    } catch (const LirException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("libass could not read the document"));
        EXPECT_EQ(e.toString(), QStringLiteral("LirException: libass could not read the document"));
    }
    EXPECT_EQ(c->render(1500).result, LirResult::empty);

    try {
        // A missing font configuration fails at create with its own message prefix.
        LirContext::create(tempDir() + QStringLiteral("/no-such/fonts.conf"));
        FAIL() << "no exception";
    } catch (const LirException& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("font configuration not found: "))) << e.what();
    }

    // _renderFailure puts the native code in parentheses, negative codes included.
    EXPECT_EQ(LirContext::_renderFailure(3).message(), QStringLiteral("render failed (3)"));
    EXPECT_EQ(LirContext::_renderFailure(-1).message(), QStringLiteral("render failed (-1)"));
    EXPECT_EQ(toString(LirResult::unchanged), QStringLiteral("LirResult.unchanged"));
}

// libass's own reports reach the diagnostic log under their own category: a
// style whose font is missing comes as a warning that names the family, its
// notes as information.
TEST_F(LirContextTest, LibassReportsReachTheDiagnosticLog)
{
    // The observer and the handler are both removed before any assertion runs, so a failing check
    // leaves neither installed.
    QList<DiagnosticRecord> records;
    const int id = addDiagnosticObserver([&](const DiagnosticRecord& r) {
        if (r.source == QStringLiteral("libass")) {
            records.append(r);
        }
    });
    libassMessages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureLibass);
    auto c = context();
    c->setDocument(
        QString(twoLines).replace(QStringLiteral("Default,Arimo,36"), QStringLiteral("Default,No Such Family,36")));
    EXPECT_EQ(c->render(1500).result, LirResult::changed); // drawn with the default family
    qInstallMessageHandler(previous);
    removeDiagnosticObserver(id);

    const auto missing = std::find_if(records.begin(), records.end(), [](const DiagnosticRecord& r) {
        return r.level == DiagnosticLevel::warning && r.message.contains(QStringLiteral("No Such Family"));
    });
    ASSERT_NE(missing, records.end()) << records.size();
    EXPECT_FALSE(missing->message.endsWith(QLatin1Char('\n')));
    EXPECT_TRUE(std::any_of(records.begin(), records.end(),
                            [](const DiagnosticRecord& r) { return r.level == DiagnosticLevel::info; }));
    EXPECT_TRUE(std::any_of(libassMessages.begin(), libassMessages.end(), [](const auto& m) {
        return m.first == QtWarningMsg && m.second.contains(QStringLiteral("No Such Family"));
    }));
}

TEST_F(LirContextTest, DisposedContextRefusesWork)
{
    auto c = context();
    // A second dispose is harmless. After the first, render, setDocument and listFonts throw
    // std::logic_error.
    c->dispose();
    c->dispose();
    EXPECT_TRUE(c->isDisposed());
    try {
        c->render(0);
        FAIL() << "no exception";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "LirContext is disposed");
    }
    EXPECT_THROW(c->setDocument(twoLines), std::logic_error);
    EXPECT_THROW(c->listFonts(), std::logic_error);
}

TEST_F(LirContextTest, MissingOrIncompleteLibraryIsUnavailable)
{
    const QString paths[] = {tempDir() + QStringLiteral("/missing/liblirenna_ass.so"),
                             // A real library without the lir_ functions.
                             QStringLiteral("/usr/lib/x86_64-linux-gnu/libass.so.9")};
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        // Both paths must make each static entry point throw LirException with the unavailable
        // prefix. TearDown puts the bundled path back afterwards.
        LirLibrary::setPath(path);
        const std::function<void()> entryPoints[] = {
            [] { LirContext::create(QStringLiteral("/tmp/fonts.conf")); },
            [] { LirContext::versions(); },
            [] { LirContext::queryFile(QStringLiteral("/tmp/x.ttf")); },
            [] { LirContext::invalidateDir(QStringLiteral("/tmp/fonts.conf"), QStringLiteral("/tmp")); },
        };
        for (const auto& call : entryPoints) {
            try {
                call();
                ADD_FAILURE() << "no exception";
            } catch (const LirException& e) {
                EXPECT_TRUE(e.message().startsWith(QStringLiteral("native library unavailable: "))) << e.what();
            }
        }
    }
}

TEST_F(LirContextTest, VersionsNameEveryComponent)
{
    // The text must contain each listed component name and version prefix.
    const QString v = LirContext::versions();
    for (const char* part : {"lirenna_ass", "libass 0.17", "fontconfig 2.", "FreeType 2."}) {
        EXPECT_TRUE(v.contains(QLatin1String(part))) << v.toStdString();
    }
}

TEST_F(LirContextTest, ListsEveryDeliveredFaceWithItsScripts)
{
    auto c = context();
    // Each face must come from the bundled fonts folder. cov is OR-ed over a family's faces and
    // compared with the table, and the number of families must equal the table size, so no extra
    // family can slip in.
    const QList<LirFontFace> faces = c->listFonts();
    QHash<QString, int> cov;
    QHash<QString, int> count;
    for (const LirFontFace& face : faces) {
        EXPECT_TRUE(face.file.startsWith(bundledFontsDir())) << face.file.toStdString();
        EXPECT_TRUE(QFile::exists(face.file));
        cov[face.family] |= face.cov;
        ++count[face.family];
    }
    const struct {
        const char* family;
        int faces;
        int cov;
    } expected[] = {
        {"Arimo", 4, 1 | 2 | 4},         {"Tinos", 4, 1 | 2 | 4},
        {"Cousine", 4, 1 | 2 | 4},       {"Bangers", 1, 1},
        {"Luckiest Guy", 1, 1},          {"Noto Sans Arabic", 2, 1 | 8},
        {"Noto Sans JP", 2, 2 | 4 | 16}, {"Noto Sans SC", 2, 2 | 4 | 16 | 32},
        {"Noto Sans TC", 2, 2 | 4 | 16}, {"Noto Sans KR", 2, 2 | 4 | 16},
        {"Noto Sans Devanagari", 2, 1},  {"Noto Sans Thai", 2, 1},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.family);
        EXPECT_EQ(count.value(QString::fromLatin1(e.family)), e.faces);
        EXPECT_EQ(cov.value(QString::fromLatin1(e.family)), e.cov);
    }
    EXPECT_EQ(count.size(), int(std::size(expected)));
    // A bold face is heavier than its regular face, an italic more slanted.
    for (const LirFontFace& face : faces) {
        // Within Arimo, a weight above 100 must go with Bold in the style, and any slant must go
        // with Italic.
        if (face.family == QLatin1String("Arimo")) {
            EXPECT_EQ(face.weight > 100, face.style.contains(QLatin1String("Bold"))) << face.style.toStdString();
            EXPECT_EQ(face.slant > 0, face.style.contains(QLatin1String("Italic"))) << face.style.toStdString();
        }
    }
}

TEST_F(LirContextTest, CharsetIsSortedMergedRangesOfEveryFace)
{
    auto c = context();
    // familyCharset gives a flat list holding the first and last code point of each range.
    // drawable scans those pairs: the sample code points from several scripts must be covered, and
    // the last one checked must not.
    const auto ranges = c->familyCharset();
    ASSERT_TRUE(ranges.has_value());
    ASSERT_FALSE(ranges->isEmpty());
    ASSERT_EQ(ranges->size() % 2, 0);
    for (qsizetype i = 0; i < ranges->size(); i += 2) {
        EXPECT_LE(ranges->at(i), ranges->at(i + 1));
        if (i > 0) {
            EXPECT_GT(ranges->at(i), ranges->at(i - 1) + 1); // neither overlapping nor adjacent
        }
    }
    const auto drawable = [&](quint32 cp) {
        for (qsizetype i = 0; i < ranges->size(); i += 2) {
            if (cp >= ranges->at(i) && cp <= ranges->at(i + 1)) {
                return true;
            }
        }
        return false;
    };
    for (quint32 cp : {0x41u, 0x11Fu, 0x416u, 0x3A9u, 0x627u, 0x3042u, 0x76F4u, 0xAC00u, 0x0E01u, 0x0915u}) {
        EXPECT_TRUE(drawable(cp)) << std::hex << cp;
    }
    EXPECT_FALSE(drawable(0x10FFFDu));
}

TEST_F(LirContextTest, QueriesFontFiles)
{
    // queryFile works without a context. A single-face file yields one face at index 0, while a
    // non-font or missing file gives nullopt rather than an exception.
    const auto faces = LirContext::queryFile(bundledFontsDir() + QStringLiteral("/Tinos_700Bold_Italic.ttf"));
    ASSERT_TRUE(faces.has_value());
    ASSERT_EQ(faces->size(), 1);
    EXPECT_EQ(faces->at(0).family, QStringLiteral("Tinos"));
    EXPECT_EQ(faces->at(0).style, QStringLiteral("Bold Italic"));
    EXPECT_EQ(faces->at(0).index, 0);
    EXPECT_EQ(faces->at(0).cov, 1 | 2 | 4);

    EXPECT_FALSE(LirContext::queryFile(bundledFontsDir() + QStringLiteral("/manifest.json")).has_value());
    EXPECT_FALSE(LirContext::queryFile(tempDir() + QStringLiteral("/missing.ttf")).has_value());
}

TEST_F(LirContextTest, InvalidatedFolderShowsNewFilesToTheNextContext)
{
    const QString imported = tempDir() + QStringLiteral("/imported-fonts");
    const QString conf = localFontConfig();
    // Each call builds a fresh context, and each key pairs the family with the file name so that
    // the copied file can be singled out.
    const auto families = [&] {
        QSet<QString> names;
        for (const LirFontFace& f : LirContext::create(conf)->listFonts()) {
            names.insert(f.family + QLatin1Char('/') + QFileInfo(f.file).fileName());
        }
        return names;
    };
    ASSERT_FALSE(families().contains(QStringLiteral("Bangers/Copied.ttf")));
    ASSERT_TRUE(QFile::copy(bundledFontsDir() + QStringLiteral("/Bangers_400Regular.ttf"),
                            imported + QStringLiteral("/Copied.ttf")));
    // After the copy and an invalidateDir call, the next context lists the face. After the removal
    // and a second call, the face is gone.
    LirContext::invalidateDir(conf, imported);
    EXPECT_TRUE(families().contains(QStringLiteral("Bangers/Copied.ttf")));
    QFile::remove(imported + QStringLiteral("/Copied.ttf"));
    LirContext::invalidateDir(conf, imported);
    EXPECT_FALSE(families().contains(QStringLiteral("Bangers/Copied.ttf")));
}

TEST_F(LirContextTest, FontListTextsAreCheckedAndAlwaysReturned)
{
    // _takeFaces parses the library's JSON array into faces. Escaped quotes survive, and toJson
    // writes the same text back with the keys in the same order.
    const auto faces = LirContext::_takeFaces(
        LirLibrary::api(),
        libraryText(
            R"([{"family":"A \"B\"","style":"Bold","file":"/f.ttf","index":1,"weight":200,"slant":0,"cov":3}])"));
    ASSERT_EQ(faces.size(), 1);
    EXPECT_EQ(faces[0].family, QStringLiteral("A \"B\""));
    EXPECT_EQ(
        faces[0].toJson(),
        QByteArray(R"({"family":"A \"B\"","style":"Bold","file":"/f.ttf","index":1,"weight":200,"slant":0,"cov":3})"));

    // Each text breaks one rule: a missing cov, a string index, a fractional index, an object
    // instead of an array, a non-object element, or cut-off JSON.
    const char* malformed[] = {
        R"([{"family":"A","style":"","file":"/f.ttf","index":0,"weight":80,"slant":0}])", // no cov
        R"([{"family":"A","style":"","file":"/f.ttf","index":"0","weight":80,"slant":0,"cov":0}])",
        R"([{"family":"A","style":"","file":"/f.ttf","index":0.5,"weight":80,"slant":0,"cov":0}])",
        R"({"family":"A"})",
        R"([1])",
        R"([{"family":)",
    };
    for (const char* json : malformed) {
        EXPECT_THROW(LirContext::_takeFaces(LirLibrary::api(), libraryText(json)), LirTypeError) << json;
    }
}

TEST_F(LirContextTest, ContextsRenderOnSeveralThreadsAtOnce)
{
    const QString conf = localFontConfig();
    // The reference picture comes from a single context rendered at 1.5 s before any thread
    // starts.
    const QByteArray reference = [&] {
        auto c = context();
        return c->render(1500).frame->pixels;
    }();
    std::atomic<int> matches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        // Each thread owns its context and every render must equal the reference, so 3 threads ×
        // 20 rounds give 60. The counter is atomic because all three threads add to it.
        threads.emplace_back([&] {
            auto c = LirContext::create(conf);
            c->setSizes(640, 360, 640, 360);
            c->setDocument(twoLines);
            for (int i = 0; i < 20; ++i) {
                c->setDocument(twoLines); // forces a fresh picture each round
                const LirRender r = c->render(1500);
                if (r.frame && r.frame->pixels == reference) {
                    ++matches;
                }
            }
        });
    }
    // The context-free functions meanwhile, from this thread.
    for (int i = 0; i < 20; ++i) {
        EXPECT_TRUE(LirContext::queryFile(bundledFontsDir() + QStringLiteral("/Arimo_400Regular.ttf")).has_value());
        EXPECT_FALSE(LirContext::versions().isEmpty());
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(matches.load(), 60);
}
