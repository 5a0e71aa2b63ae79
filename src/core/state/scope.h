#pragma once

// State cells: lazily created, observable holders of one value each, named by a
// global Provider descriptor and kept in one root Scope.
//
//   inline const Provider<int> counterProvider{"counterProvider", [](Ref&) { return 0; }};
//   inline const Provider<QString> labelProvider{"labelProvider",
//       [](Ref& ref) { return QString::number(ref.watch(counterProvider)); }};
//
// A cell computes its value on first read, is recomputed when a cell it watches
// changes, tells its listeners when its value changes and runs its dispose hooks
// when it is thrown away (recomputed, or the scope destroyed). Controllers are
// QObjects held by shared_ptr whose changed() signal marks their cell changed
// (Ref::notifyOn). Everything runs on the thread that owns the scope.

#include <QMetaObject>
#include <QObject>

#include <concepts>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

namespace lirenna {

class Scope;
class Ref;

class ProviderBase {
public:
    explicit ProviderBase(const char* name) : _name(name) { }
    ProviderBase(const ProviderBase&) = delete;
    ProviderBase& operator=(const ProviderBase&) = delete;
    const char* name() const { return _name; }

private:
    const char* _name;
};

template <typename T>
class Provider : public ProviderBase {
public:
    using Create = std::function<T(Ref&)>;
    Provider(const char* name, Create create) : ProviderBase(name), _create(std::move(create)) { }
    const Create& create() const { return _create; }

private:
    Create _create;
};

namespace detail {

class CellBase {
public:
    CellBase(Scope& scope, const ProviderBase& provider) : scope(scope), provider(provider) { }
    virtual ~CellBase() = default;

    void dispose();
    virtual void compute() = 0;
    virtual void clearValue() = 0;
    // Disposes and computes again; true when the value differs from before.
    virtual bool refresh() = 0;

    Scope& scope;
    const ProviderBase& provider;
    std::vector<std::function<void()>> disposers;
    std::set<CellBase*> dependencies;
    std::set<CellBase*> dependents;
    std::vector<QMetaObject::Connection> connections;
    std::map<int, std::function<void()>> listeners;
    bool computing = false;
    std::uint64_t order = 0; // creation order, for disposal in reverse
};

template <typename T>
class Cell final : public CellBase {
public:
    Cell(Scope& scope, const Provider<T>& p) : CellBase(scope, p), typed(p) { }
    void compute() override;
    void clearValue() override { value.reset(); }
    bool refresh() override
    {
        std::optional<T> old = std::move(value);
        dispose();
        compute();
        if constexpr (std::equality_comparable<T>) {
            return !(old && *old == *value);
        }
        return true;
    }

    const Provider<T>& typed;
    std::optional<T> value;
    std::function<T(Ref&)> overrideCreate;
};

} // namespace detail

// Handed to a cell's create function: reads other cells and registers hooks.
class Ref {
public:
    // Reads a cell and recomputes this one whenever that cell changes.
    template <typename T>
    const T& watch(const Provider<T>& provider);
    // Reads a cell without depending on it.
    template <typename T>
    const T& read(const Provider<T>& provider);
    // Runs when this cell's value is thrown away.
    void onDispose(std::function<void()> hook) { _cell.disposers.push_back(std::move(hook)); }
    // Marks this cell changed whenever sender emits signal (for controller cells).
    template <typename Sender, typename Signal>
    void notifyOn(const Sender* sender, Signal signal);
    Scope& scope() { return _cell.scope; }

private:
    friend class detail::CellBase;
    template <typename T>
    friend class detail::Cell;
    explicit Ref(detail::CellBase& cell) : _cell(cell) { }
    detail::CellBase& _cell;
};

// The container of all cells. Destroying it disposes every cell, newest first.
class Scope {
public:
    Scope() = default;
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

    template <typename T>
    const T& read(const Provider<T>& provider);

    // Replaces a cell's create function; only before the cell is first read.
    template <typename T>
    void overrideWith(const Provider<T>& provider, std::function<T(Ref&)> create);

    // Replaces the value of a cell directly (a plain state cell) and notifies.
    template <typename T>
    void set(const Provider<T>& provider, T value);

    // Calls listener after each change of the cell's value. The returned id removes it.
    template <typename T>
    int listen(const Provider<T>& provider, std::function<void()> listener);
    void unlisten(const ProviderBase& provider, int id);

    // Throws the cell away (disposing it); the next read creates it again.
    void invalidate(const ProviderBase& provider);

    bool exists(const ProviderBase& provider) const { return _cells.count(&provider) > 0; }

    // Marks a cell changed: notifies listeners and recomputes dependents.
    void markChanged(detail::CellBase& cell);

private:
    friend class Ref;
    template <typename T>
    detail::Cell<T>& cellFor(const Provider<T>& provider);
    void recomputeDependents(detail::CellBase& cell);

    std::unordered_map<const ProviderBase*, std::unique_ptr<detail::CellBase>> _cells;
    std::uint64_t _nextOrder = 0;
    int _nextListener = 1;
    bool _destroying = false;
};

// --- implementation ---------------------------------------------------------

template <typename T>
void detail::Cell<T>::compute()
{
    computing = true;
    Ref ref(*this);
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{computing};
    value.emplace(overrideCreate ? overrideCreate(ref) : typed.create()(ref));
}

template <typename T>
detail::Cell<T>& Scope::cellFor(const Provider<T>& provider)
{
    auto it = _cells.find(&provider);
    if (it == _cells.end()) {
        auto cell = std::make_unique<detail::Cell<T>>(*this, provider);
        cell->order = _nextOrder++;
        it = _cells.emplace(&provider, std::move(cell)).first;
    }
    return static_cast<detail::Cell<T>&>(*it->second);
}

template <typename T>
const T& Scope::read(const Provider<T>& provider)
{
    auto& cell = cellFor(provider);
    if (!cell.value) {
        if (cell.computing) {
            qFatal("state cell %s depends on itself", provider.name());
        }
        cell.compute();
    }
    return *cell.value;
}

template <typename T>
void Scope::overrideWith(const Provider<T>& provider, std::function<T(Ref&)> create)
{
    auto& cell = cellFor(provider);
    Q_ASSERT(!cell.value);
    cell.overrideCreate = std::move(create);
}

template <typename T>
void Scope::set(const Provider<T>& provider, T value)
{
    auto& cell = cellFor(provider);
    if constexpr (std::equality_comparable<T>) {
        if (cell.value && *cell.value == value) {
            return;
        }
    }
    cell.value.emplace(std::move(value));
    markChanged(cell);
}

template <typename T>
int Scope::listen(const Provider<T>& provider, std::function<void()> listener)
{
    auto& cell = cellFor(provider);
    read(provider);
    const int id = _nextListener++;
    cell.listeners.emplace(id, std::move(listener));
    return id;
}

template <typename T>
const T& Ref::watch(const Provider<T>& provider)
{
    const T& value = _cell.scope.read(provider);
    detail::CellBase& watched = _cell.scope.cellFor(provider);
    watched.dependents.insert(&_cell);
    _cell.dependencies.insert(&watched);
    return value;
}

template <typename T>
const T& Ref::read(const Provider<T>& provider)
{
    return _cell.scope.read(provider);
}

template <typename Sender, typename Signal>
void Ref::notifyOn(const Sender* sender, Signal signal)
{
    detail::CellBase* cell = &_cell;
    _cell.connections.push_back(QObject::connect(sender, signal, sender, [cell]() { cell->scope.markChanged(*cell); }));
}

} // namespace lirenna
