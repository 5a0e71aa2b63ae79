#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <utility>

namespace lirenna {

// The result of an asynchronous operation handed to its completion callback: a
// value or the error it failed with. value() rethrows the error, so a caller can
// handle the outcome with an ordinary try/catch.
template <typename T>
class Outcome {
public:
    static Outcome success(T value) { return Outcome(std::move(value), nullptr); }
    static Outcome failure(std::exception_ptr error) { return Outcome(std::nullopt, std::move(error)); }

    bool ok() const { return !_error; }
    const T& value() const
    {
        if (_error) {
            std::rethrow_exception(_error);
        }
        return *_value;
    }
    const std::exception_ptr& error() const { return _error; }

private:
    Outcome(std::optional<T> value, std::exception_ptr error) : _value(std::move(value)), _error(std::move(error)) { }
    std::optional<T> _value;
    std::exception_ptr _error;
};

template <typename T>
using Completion = std::function<void(Outcome<T>)>;

} // namespace lirenna
