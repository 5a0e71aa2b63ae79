/*
 * Tears down state cells and spreads changes between them. Disposing a cell cuts its signal
 * connections and dependency links, runs its hooks and drops its value. A change notifies
 * listeners, then recomputes each dependent, recursing into those whose value differs.
 */
#include "state/scope.h"

#include <algorithm>

namespace lirenna {

void detail::CellBase::dispose()
{
    for (auto& c : connections) {
        QObject::disconnect(c);
    }
    connections.clear();
    for (CellBase* dep : dependencies) {
        dep->dependents.erase(this);
    }
    dependencies.clear();
    // The hooks are moved out before they run, so disposers is already empty while they execute.
    auto hooks = std::move(disposers);
    disposers.clear();
    for (auto& hook : hooks) {
        hook();
    }
    clearValue();
}

Scope::~Scope()
{
    _destroying = true;
    std::vector<detail::CellBase*> cells;
    cells.reserve(_cells.size());
    for (auto& [provider, cell] : _cells) {
        cells.push_back(cell.get());
    }
    // The highest creation order goes first, so newer cells, which may watch older ones, are
    // disposed before the cells they read.
    std::sort(cells.begin(), cells.end(), [](auto* a, auto* b) { return a->order > b->order; });
    for (auto* cell : cells) {
        cell->dependents.clear();
        cell->dispose();
    }
    _cells.clear();
}

void Scope::unlisten(const ProviderBase& provider, int id)
{
    auto it = _cells.find(&provider);
    if (it != _cells.end()) {
        it->second->listeners.erase(id);
    }
}

void Scope::invalidate(const ProviderBase& provider)
{
    auto it = _cells.find(&provider);
    if (it == _cells.end()) {
        return;
    }
    // Dependents are invalidated first, over a copy, because each one's dispose() erases it from
    // this set.
    for (detail::CellBase* dependent : std::set<detail::CellBase*>(it->second->dependents)) {
        invalidate(dependent->provider);
    }
    it->second->dispose();
}

void Scope::markChanged(detail::CellBase& cell)
{
    if (_destroying) {
        return;
    }
    // Copy: a listener may add or remove listeners.
    auto listeners = cell.listeners;
    for (auto& [id, listener] : listeners) {
        if (cell.listeners.count(id)) {
            listener();
        }
    }
    recomputeDependents(cell);
}

void Scope::recomputeDependents(detail::CellBase& cell)
{
    const std::set<detail::CellBase*> dependents = cell.dependents;
    for (detail::CellBase* dependent : dependents) {
        // A dependent whose create function is still running is skipped, which avoids re-entering
        // it mid-computation.
        if (dependent->computing) {
            continue;
        }
        if (dependent->refresh()) {
            markChanged(*dependent);
        }
    }
}

} // namespace lirenna
