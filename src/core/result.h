#pragma once

#include "core/error.h"

#include <functional>
#include <type_traits>
#include <utility>
#include <variant>

namespace tivra::core {

/// What an operation that can fail reports: a success carrying a value (none for `Result<void>`),
/// or a failure carrying an error.
template <typename T> class Result final {
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

public:
    /// A success carrying `value`.
    static Result success(Value value) requires(!std::is_void_v<T>) {
        return Result(std::in_place_index<0>, std::move(value));
    }
    /// A success of an operation that carries no value.
    static Result success() requires std::is_void_v<T> { return Result(std::in_place_index<0>, Value()); }
    /// A failure carrying `error`.
    static Result failure(Error error) { return Result(std::in_place_index<1>, std::move(error)); }

    /// True for a success.
    bool isSuccess() const { return m_outcome.index() == 0; }
    /// The value of a success; only valid when `isSuccess()`.
    const Value& value() const requires(!std::is_void_v<T>) { return std::get<0>(m_outcome); }
    /// The error of a failure; only valid when `!isSuccess()`.
    const Error& error() const { return std::get<1>(m_outcome); }

private:
    template <std::size_t I, typename V>
    Result(std::in_place_index_t<I> index, V&& v) : m_outcome(index, std::forward<V>(v)) {}
    std::variant<Value, Error> m_outcome;
};

/// The completion of an asynchronous operation; called exactly once, on the main thread.
template <typename T> using Completion = std::function<void(const Result<T>&)>;

} // namespace tivra::core
