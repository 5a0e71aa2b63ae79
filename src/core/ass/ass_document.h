#pragma once

#include "ass/ass_color.h"
#include "ass/ass_event_list.h"
#include "ass/ass_time.h"

#include <QList>
#include <QPair>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace lirenna {

// The [Script Info] section. Filled in place only by the reader and on freshly
// made documents; otherwise copied.
struct AssScriptInfo {
    QString title = QStringLiteral("Lirenna");
    QString originalScript = QStringLiteral("Lirenna");
    QString scriptType = QStringLiteral("v4.00+");
    std::int64_t playResX = 1920;
    std::int64_t playResY = 1080;
    double wrapStyle = 0.0;
    QString language;
    QList<QPair<QString, QString>> extra;

    std::shared_ptr<AssScriptInfo> copy() const { return std::make_shared<AssScriptInfo>(*this); }
    bool operator==(const AssScriptInfo&) const = default;
};

// How a style draws the outline: the numbers are those of the file's BorderStyle
// field, and a value the file holds that is neither stays as it was read.
enum class BorderStyle : int {
    outline = 1, // an outline and a drop shadow
    opaqueBox = 3, // a box behind the text; the outline width is its padding
};

struct AssStyle;
using AssStylePtr = std::shared_ptr<const AssStyle>;

// One named style. Immutable once shared: change it with copyWith.
struct AssStyle {
    QString name = QStringLiteral("Default");
    QString fontName = QStringLiteral("Arial");
    double fontSize = 48.0;
    Color primaryColour{0xFFFFFFFFu};
    Color secondaryColour{0xFFFFFFFFu};
    Color outlineColour{0xFF000000u};
    Color backColour{0x80000000u};
    int bold = 0;
    int italic = 0;
    int underline = 0;
    int strikeOut = 0;
    double scaleX = 100.0;
    double scaleY = 100.0;
    double spacing = 0.0;
    double angle = 0.0;
    BorderStyle borderStyle = BorderStyle::outline;
    double outline = 2.0;
    double shadow = 2.0;
    int alignment = 2;
    int marginL = 20;
    int marginR = 20;
    int marginV = 20;
    int encoding = 1;

    // The editable fields; name, secondary color and encoding always stay.
    struct Changes {
        std::optional<QString> fontName{};
        std::optional<double> fontSize{};
        std::optional<Color> primaryColour{};
        std::optional<Color> outlineColour{};
        std::optional<Color> backColour{};
        std::optional<int> bold{};
        std::optional<int> italic{};
        std::optional<int> underline{};
        std::optional<int> strikeOut{};
        std::optional<double> scaleX{};
        std::optional<double> scaleY{};
        std::optional<double> spacing{};
        std::optional<double> angle{};
        std::optional<BorderStyle> borderStyle{};
        std::optional<double> outline{};
        std::optional<double> shadow{};
        std::optional<int> alignment{};
        std::optional<int> marginL{};
        std::optional<int> marginR{};
        std::optional<int> marginV{};
    };
    AssStylePtr copyWith(const Changes& changes) const;

    // Reads one "Style:" line by field position; never fails.
    static AssStylePtr fromAssLine(QStringView line);
    // "Style: " and the 23 fields, without line ending.
    QString toAssLine() const;
    void appendAssLine(QString& out) const;

    bool operator==(const AssStyle&) const = default;
};

// One dialogue line. Immutable once shared: change it with copyWith.
struct AssEvent {
    QString id; // random UUID v4, never written to the file
    int layer = 0;
    Duration start{0};
    Duration end{0};
    QString style = QStringLiteral("Default");
    QString name;
    int marginL = 0;
    int marginR = 0;
    int marginV = 0;
    QString effect;
    QString text;

    // The editable fields; layer and name always stay.
    struct Changes {
        std::optional<QString> id{};
        std::optional<Duration> start{};
        std::optional<Duration> end{};
        std::optional<QString> style{};
        std::optional<int> marginL{};
        std::optional<int> marginR{};
        std::optional<int> marginV{};
        std::optional<QString> effect{};
        std::optional<QString> text{};
    };
    AssEventPtr copyWith(const Changes& changes) const;

    static AssEventPtr make(QString id, Duration start, Duration end, QString text,
                            QString style = QStringLiteral("Default"));

    Duration duration() const { return end - start; }
    // The text without override blocks, with "\N" and "\n" as newlines.
    QString plainText() const;

    QString toAssLine() const;
    void appendAssLine(QString& out) const;

    bool operator==(const AssEvent&) const = default;
};

// Styles by name, in section order. Replacing the style of an existing name keeps its place.
class AssStyleMap {
public:
    using Entry = QPair<QString, AssStylePtr>;

    qsizetype size() const { return _entries.size(); }
    bool isEmpty() const { return _entries.isEmpty(); }
    bool contains(const QString& name) const { return indexOf(name) >= 0; }
    AssStylePtr value(const QString& name) const;
    qsizetype indexOf(const QString& name) const;
    void insert(const QString& name, AssStylePtr style);
    bool remove(const QString& name);
    QStringList keys() const;
    const QList<Entry>& entries() const { return _entries; }
    auto begin() const { return _entries.cbegin(); }
    auto end() const { return _entries.cend(); }

    // Same names with the same style objects in the same order.
    bool operator==(const AssStyleMap& other) const;

private:
    QList<Entry> _entries;
};

struct AssDocument;
using AssDocumentPtr = std::shared_ptr<const AssDocument>;

// The whole script. Documents are shared as AssDocumentPtr and never changed once
// shared; identity (the pointer) tells whether a document is the same object.
struct AssDocument {
    std::shared_ptr<AssScriptInfo> scriptInfo = std::make_shared<AssScriptInfo>();
    AssStyleMap styles;
    AssEventList events;

    // Default script information, the default style under "Default", no events.
    static std::shared_ptr<AssDocument> empty();

    // A new document sharing scriptInfo; containers not given are copied.
    std::shared_ptr<AssDocument> copyWith(std::optional<AssEventList> events = std::nullopt,
                                          std::optional<AssStyleMap> styles = std::nullopt) const;

    // Same script information values, same style and event values (by content).
    bool sameContent(const AssDocument& other) const;
};

// A new document with copied script information and containers; style and event values are shared.
std::shared_ptr<AssDocument> deepClone(const AssDocument& document);

// A random UUID version 4 in its 36-character lower-case text form.
QString newEventId();

} // namespace lirenna
