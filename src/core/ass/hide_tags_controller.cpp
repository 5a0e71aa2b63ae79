/*
 * Holds the hide-tags switch and keeps it in step with the stored preference. The constructor
 * defers reading the preference to the event loop, set() wins over that deferred read, and both
 * paths go through _setState, which emits changed() only when the value actually flips; the
 * provider registers that signal with ref.notifyOn.
 */
#include "ass/hide_tags_controller.h"

#include "storage/preferences.h"

#include <QTimer>

namespace lirenna {

const Provider<std::shared_ptr<HideTagsController>> hideTagsProvider{"hideTagsProvider",
                                                                     [](Ref& ref) {
    auto controller = std::make_shared<HideTagsController>();
    ref.notifyOn(controller.get(), &HideTagsController::changed);
    return controller;
                                                                     }};

HideTagsController::HideTagsController(QObject* parent) : QObject(parent)
{
    QTimer::singleShot(0, this, [this]() { _load(); });
}

void HideTagsController::set(bool value)
{
    // Raised first so that a load still queued behind this call leaves the new value alone.
    _setBeforeLoad = true;
    _setState(value);
    Preferences::setBool(preferenceKey, value);
}

void HideTagsController::_load()
{
    // A choice made before the stored one arrived wins over it.
    if (_setBeforeLoad) {
        return;
    }
    if (Preferences::getBool(preferenceKey).value_or(false)) {
        _setState(true);
    }
}

void HideTagsController::_setState(bool value)
{
    if (_state == value) {
        return;
    }
    _state = value;
    Q_EMIT changed();
}

} // namespace lirenna
