/*
 * Wraps the native renderer's C entry points, reached through a LirApi table, in C++ calls that
 * throw on failure and return Qt values. A LirContext owns one native handle and one zeroed
 * lir_frame that every render reuses. Each per-context call first checks the handle through _live,
 * and dispose destroys it through the same table that created it. Font lists arrive as
 * library-owned JSON text: LibraryBuffer hands the text back, while _takeFaces parses it into
 * LirFontFace values. The static entry points load the library lazily inside guard, so a missing
 * library or symbol surfaces as LirException.
 */
#include "lir_context.h"

#include "../native/lirenna_ass.h"
#include "lir_library.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <array>
#include <cstring>

namespace lirenna {

namespace {

// Runs op; a failed lookup of the library or a symbol becomes a LirException.
template <typename Op>
auto guard(Op&& op) -> decltype(op())
{
    try {
        // Only LirLookupError is converted; any other exception, including a LirException thrown
        // by op, passes through unchanged.
        return op();
    } catch (const LirLookupError& e) {
        throw LirException(QStringLiteral("native library unavailable: ") + QString::fromUtf8(e.what()));
    }
}

// Hands a library-allocated buffer back to the library that allocated it when it goes out of scope.
struct LibraryBuffer {
    const LirApi& api;
    void* p = nullptr;
    // Holds a reference to the table, so the buffer must not outlive it.
    ~LibraryBuffer()
    {
        if (p) {
            api.free(p);
        }
    }
};

// A missing key yields an undefined QJsonValue, which fails isString, so absent and mistyped
// members are reported alike.
QString stringMember(const QJsonObject& json, const char* key)
{
    const QJsonValue v = json.value(QLatin1String(key));
    if (!v.isString()) {
        throw LirTypeError(std::string("font face member \"") + key + "\" is missing or not a string");
    }
    return v.toString();
}

int intMember(const QJsonObject& json, const char* key)
{
    const QJsonValue v = json.value(QLatin1String(key));
    const double d = v.toDouble();
    // JSON numbers are doubles, so only values that survive a round trip through int pass: 400
    // passes, while 400.5 truncates to 400 and throws. A missing key reads as 0.0 but fails
    // isDouble.
    if (!v.isDouble() || d != static_cast<double>(static_cast<int>(d))) {
        throw LirTypeError(std::string("font face member \"") + key + "\" is missing or not an integer");
    }
    return static_cast<int>(d);
}

} // namespace

// _message is declared before _what, so it is already set when toString builds the UTF-8 text that
// what() returns.
LirException::LirException(QString message) : _message(std::move(message)), _what(toString().toUtf8())
{
}

QString LirException::toString() const
{
    return QStringLiteral("LirException: ") + _message;
}

QString toString(LirResult result)
{
    switch (result) {
    case LirResult::unchanged:
        return QStringLiteral("LirResult.unchanged");
    case LirResult::changed:
        return QStringLiteral("LirResult.changed");
    case LirResult::empty:
        return QStringLiteral("LirResult.empty");
    }
    // Reached only for a value outside the enumerators; it yields an empty string.
    return {};
}

const LirRender& LirRender::unchanged()
{
    // One shared instance per outcome; render returns it by value, so callers get a copy.
    static const LirRender value{LirResult::unchanged, std::nullopt};
    return value;
}

const LirRender& LirRender::empty()
{
    static const LirRender value{LirResult::empty, std::nullopt};
    return value;
}

LirFontFace LirFontFace::fromJson(const QJsonObject& json)
{
    LirFontFace face;
    face.family = stringMember(json, "family");
    face.style = stringMember(json, "style");
    face.file = stringMember(json, "file");
    face.index = intMember(json, "index");
    face.weight = intMember(json, "weight");
    face.slant = intMember(json, "slant");
    face.cov = intMember(json, "cov");
    return face;
}

QByteArray LirFontFace::toJson() const
{
    // QJsonObject sorts its keys, so the object is written member by member.
    const auto text = [](const QString& value) {
        // Serializes the value as a one-element array and strips the brackets, leaving a quoted,
        // escaped JSON string: a"b becomes ["a\"b"], which yields "a\"b".
        const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        return array.mid(1, array.size() - 2);
    };
    QByteArray out = "{\"family\":" + text(family) + ",\"style\":" + text(style) + ",\"file\":" + text(file);
    out += ",\"index\":" + QByteArray::number(index) + ",\"weight\":" + QByteArray::number(weight);
    out += ",\"slant\":" + QByteArray::number(slant) + ",\"cov\":" + QByteArray::number(cov) + "}";
    return out;
}

LirContext::LirContext(lir_context* handle, const LirApi* api)
    : _handle(handle)
    , _frame(std::make_unique<lir_frame>())
    , _api(api)
{
    // The C interface expects a zeroed frame that is allocated once and passed to every render.
    std::memset(_frame.get(), 0, sizeof(lir_frame));
}

LirContext::~LirContext()
{
    dispose();
}

std::unique_ptr<LirContext> LirContext::create(const QString& conf)
{
    return guard([&] {
        const LirApi& api = LirLibrary::api();
        const QByteArray path = conf.toUtf8();
        std::array<char, 256> error{};
        lir_context* handle = api.create(path.constData(), nullptr, error.data(), static_cast<int32_t>(error.size()));
        if (!handle) {
            // Forces termination in case the library filled all 256 bytes.
            error.back() = '\0';
            throw LirException(QString::fromUtf8(error.data()));
        }
        return std::unique_ptr<LirContext>(new LirContext(handle, &api));
    });
}

void LirContext::dispose()
{
    if (!_handle) {
        return;
    }
    // Resetting _frame drops the last pointer into native pixels that were owned by the destroyed
    // context; a second dispose returns early at the check above.
    _api->destroy(_handle);
    _handle = nullptr;
    _frame.reset();
}

lir_context* LirContext::_live() const
{
    if (!_handle) {
        throw std::logic_error("LirContext is disposed");
    }
    return _handle;
}

void LirContext::setDocument(const QString& text)
{
    lir_context* handle = _live();
    // QByteArray keeps a terminating NUL after its bytes.
    const QByteArray utf8 = text.toUtf8();
    // The length is passed explicitly. According to the C interface, a failure also drops the
    // previous script, so nothing renders until a document is accepted.
    if (_api->setDocument(handle, utf8.constData(), static_cast<int32_t>(utf8.size())) != 0) {
        throw LirException(QStringLiteral("libass could not read the document"));
    }
}

void LirContext::setSizes(int frameW, int frameH, int storageW, int storageH)
{
    _api->setSizes(_live(), frameW, frameH, storageW, storageH);
}

LirException LirContext::_renderFailure(int32_t code)
{
    return LirException(QStringLiteral("render failed (%1)").arg(code));
}

LirRender LirContext::render(qint64 timeMs)
{
    lir_context* handle = _live();
    // The library writes _frame only when it reports a change; for the other outcomes the frame is
    // left as it was.
    const int32_t code = _api->render(handle, timeMs, _frame.get());
    switch (code) {
    case LIR_UNCHANGED:
        return LirRender::unchanged();
    case LIR_EMPTY:
        return LirRender::empty();
    case LIR_CHANGED: {
        const lir_frame& f = *_frame;
        LirFrame frame{f.x, f.y, f.w, f.h,
                       QByteArray(reinterpret_cast<const char*>(f.pixels), qsizetype(f.stride) * f.h)};
        return LirRender{LirResult::changed, std::move(frame)};
    }
    default:
        // Any other code, such as -1, becomes "render failed (-1)".
        throw _renderFailure(code);
    }
}

QList<LirFontFace> LirContext::listFonts()
{
    lir_context* handle = _live();
    char* text = nullptr;
    if (_api->listFonts(handle, &text) < 0) {
        // Returns whatever text the library wrote before it failed.
        LibraryBuffer owned{*_api, text};
        throw LirException(QStringLiteral("font listing failed"));
    }
    return _takeFaces(*_api, text);
}

std::optional<QList<quint32>> LirContext::familyCharset()
{
    lir_context* handle = _live();
    uint32_t* ranges = nullptr;
    int32_t count = 0;
    // An empty family selects every face; both reserved arguments are 0.
    const int32_t rc = _api->familyCharset(handle, "", 0, 0, &ranges, &count);
    // Takes the array before checking the result, so the buffer is returned on every path.
    LibraryBuffer owned{*_api, ranges};
    if (rc != 0 || count < 0) {
        return std::nullopt;
    }
    QList<quint32> values;
    values.reserve(qsizetype(count) * 2);
    // count is a number of ranges, so the list holds 2 * count values; for count 2 it holds
    // first1, last1, first2, last2.
    for (qsizetype i = 0; i < qsizetype(count) * 2; ++i) {
        values.append(ranges[i]);
    }
    return values;
}

QString LirContext::versions()
{
    // The versions text is static, so it is copied and never freed.
    return guard([] { return QString::fromUtf8(LirLibrary::api().versions()); });
}

std::optional<QList<LirFontFace>> LirContext::queryFile(const QString& path)
{
    return guard([&]() -> std::optional<QList<LirFontFace>> {
        const QByteArray utf8 = path.toUtf8();
        char* text = nullptr;
        const LirApi& api = LirLibrary::api();
        if (api.queryFile(utf8.constData(), &text) < 0) {
            LibraryBuffer owned{api, text};
            return std::nullopt;
        }
        return _takeFaces(api, text);
    });
}

void LirContext::invalidateDir(const QString& conf, const QString& dir)
{
    guard([&] {
        const QByteArray c = conf.toUtf8();
        const QByteArray d = dir.toUtf8();
        // The result code is ignored; only a failed lookup throws.
        LirLibrary::api().invalidateDir(c.constData(), d.constData());
    });
}

QList<LirFontFace> LirContext::_takeFaces(const LirApi& api, char* text)
{
    // Takes ownership before the first throw, so malformed text is returned as well.
    LibraryBuffer owned{api, text};
    if (!text) {
        throw LirTypeError("font list is missing");
    }
    QJsonParseError error{};
    // The QByteArray constructor copies the text up to its terminating NUL.
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(text), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray()) {
        throw LirTypeError("font list is not a JSON array");
    }
    QList<LirFontFace> faces;
    const QJsonArray array = doc.array();
    faces.reserve(array.size());
    for (const QJsonValue& v : array) {
        if (!v.isObject()) {
            throw LirTypeError("font list entry is not an object");
        }
        faces.append(LirFontFace::fromJson(v.toObject()));
    }
    return faces;
}

} // namespace lirenna
