#pragma once

#include "state/scope.h"

#include <QObject>

#include <memory>

namespace lirenna {

// Whether the subtitle edit dialog hides the override blocks of a line's text.
// Persisted under the preference "editDialog.hideTags".
class HideTagsController : public QObject {
    Q_OBJECT
public:
    static inline const QString preferenceKey = QStringLiteral("editDialog.hideTags");

    // Starts false and queues a one-off load of the stored preference (right after
    // the current task); only a stored true changes the state.
    explicit HideTagsController(QObject* parent = nullptr);

    bool state() const { return _state; }

    // Sets the state at once (emitting changed() when it differs), then stores it.
    // A failed write is ignored.
    void set(bool value);

Q_SIGNALS:
    void changed();

private:
    void _load();
    void _setState(bool value);

    bool _state = false;
    bool _setBeforeLoad = false;
};

// The cell holding the one HideTagsController.
extern const Provider<std::shared_ptr<HideTagsController>> hideTagsProvider;

} // namespace lirenna
