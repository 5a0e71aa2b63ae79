#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

struct lir_context;
struct lir_frame;

namespace lirenna {

struct LirApi;

// A failure of the native renderer; message() is the text callers log or show.
class LirException : public std::exception {
public:
    explicit LirException(QString message);
    const QString& message() const { return _message; }
    // "LirException: " followed by the message.
    QString toString() const;
    const char* what() const noexcept override { return _what.constData(); }

private:
    QString _message;
    QByteArray _what;
};

// A font list from the library that does not have the expected shape.
class LirTypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Outcome of one render.
enum class LirResult { unchanged = 0, changed = 1, empty = 2 };

// "LirResult." followed by the value's name.
QString toString(LirResult result);

// The rendered picture: premultiplied RGBA rows of exactly 4 * width bytes,
// placed at (x, y) within the frame.
struct LirFrame {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    QByteArray pixels;
};

struct LirRender {
    LirResult result = LirResult::empty;
    std::optional<LirFrame> frame; // present only when result is changed

    static const LirRender& unchanged();
    static const LirRender& empty();
};

// One face as the library lists it.
struct LirFontFace {
    QString family;
    QString style;
    QString file;
    int index = 0;
    int weight = 0;
    int slant = 0;
    int cov = 0;

    // Every key must be present with its type; throws LirTypeError otherwise.
    static LirFontFace fromJson(const QJsonObject& json);
    // Compact JSON text with the keys in the order family, style, file, index, weight, slant, cov.
    QByteArray toJson() const;
    bool operator==(const LirFontFace&) const = default;
};

// One native renderer context: the document, sizes and fonts of one preview or
// font scan. Used by one thread at a time; disposed exactly once by its owner
// (the destructor disposes too).
class LirContext {
public:
    // Creates a context over the fontconfig configuration file conf. Throws
    // LirException with the library's message, or "native library unavailable: …".
    static std::unique_ptr<LirContext> create(const QString& conf);

    ~LirContext();
    LirContext(const LirContext&) = delete;
    LirContext& operator=(const LirContext&) = delete;

    void dispose();
    bool isDisposed() const { return _handle == nullptr; }

    // Throws LirException("libass could not read the document").
    void setDocument(const QString& text);
    void setSizes(int frameW, int frameH, int storageW, int storageH);
    // Throws LirException("render failed (<code>)") on a failure code.
    LirRender render(qint64 timeMs);
    // Throws LirException("font listing failed"), or LirTypeError for a malformed list.
    QList<LirFontFace> listFonts();
    // Code point ranges as (first, last) pairs of what the whole configuration
    // can draw; absent when the library cannot tell.
    std::optional<QList<quint32>> familyCharset();

    static QString versions();
    // The faces of a font file; absent when it has none that can be used.
    static std::optional<QList<LirFontFace>> queryFile(const QString& path);
    static void invalidateDir(const QString& conf, const QString& dir);

    // Parses a font list text handed out by the library and always returns it
    // to the library, also when the text is malformed.
    static QList<LirFontFace> _takeFaces(const LirApi& api, char* text);
    // Maps a lir_render failure code to its exception.
    static LirException _renderFailure(int32_t code);

private:
    LirContext(lir_context* handle, const LirApi* api);
    lir_context* _live() const;

    lir_context* _handle = nullptr;
    std::unique_ptr<lir_frame> _frame;
    // The functions of the library that made the handle. Loaded libraries stay loaded, so
    // the handle is always given back to its own library, also after the path changed.
    const LirApi* _api = nullptr;
};

} // namespace lirenna
