#pragma once

#include "state/scope.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <vector>

namespace lirenna {

class SubtitleEngine;

// Pictures of family names drawn in their own font, shared by every list that
// shows them: at most `capacity` pictures (least recently used evicted first), at
// most `maxConcurrent` renders at once (the rest wait in arrival order), and one
// render per family however many rows ask for it at the same time.
class FontSampleCache : public QObject {
    Q_OBJECT
public:
    static constexpr int capacity = 300;
    static constexpr int maxConcurrent = 2;
    static constexpr int width = 960;
    static constexpr int height = 64;

    using Done = std::function<void(const QImage& image)>;

    explicit FontSampleCache(QObject* parent = nullptr);
    ~FontSampleCache() override;

    // Pictures hold the drawn part of the frame; offset() is its place in the
    // width x height frame.
    // The family's picture (marked most recently used), or a null image.
    QImage peek(const QString& family);
    // peek(); otherwise joins the render under way for the family or starts one,
    // and calls done on the UI thread with its picture (null when none came).
    // done is dropped unrun when receiver has gone by then.
    void get(const QString& family, SubtitleEngine* engine, QObject* receiver, Done done);

    // The family name safe inside ASS text: "\" → "⧵", "{" → "(", "}" → ")".
    static QString textFor(const QString& family);
    // The one-line ASS script that draws the family's name in that family.
    static QString sampleScript(const QString& family);

    // Drops every picture; renders still running produce nothing.
    void dispose();
    bool disposed() const { return _disposed; }

    // Families in order of last use, oldest first.
    QStringList families() const;
    int running() const { return _running; }
    int waiting() const { return static_cast<int>(_queue.size()); }

private:
    struct Waiter {
        QPointer<QObject> receiver;
        Done done;
    };

    void _render(const QString& family, SubtitleEngine* engine);
    void _acquire(std::function<void()> start);
    void _release();
    void _store(const QString& family, const QImage& image);
    void _finish(const QString& family, const QImage& image);

    std::list<QString> _order; // oldest first
    QHash<QString, std::pair<QImage, std::list<QString>::iterator>> _images;
    QHash<QString, std::vector<Waiter>> _underWay;
    std::deque<std::function<void()>> _queue;
    int _running = 0;
    bool _disposed = false;
};

// The shared cache; replaced (and the old one disposed) whenever the preview's
// font configuration or fonts revision changes, so samples are drawn anew.
extern const Provider<std::shared_ptr<FontSampleCache>> fontSampleCacheProvider;

} // namespace lirenna
