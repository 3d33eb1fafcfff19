#pragma once

#include "core/error.h"

#include <functional>
#include <utility>
#include <variant>

namespace tivra::core {

/// What a repository or cloud-store operation reports: a success carrying a value, or a failure
/// carrying an error.
template <typename T> class Result final {
public:
    /// A success carrying `value`.
    static Result success(T value) { return Result(std::in_place_index<0>, std::move(value)); }
    /// A failure carrying `error`.
    static Result failure(Error error) { return Result(std::in_place_index<1>, std::move(error)); }

    /// True for a success.
    bool isSuccess() const { return m_outcome.index() == 0; }
    /// The value of a success; only valid when `isSuccess()`.
    const T& value() const { return std::get<0>(m_outcome); }
    /// The error of a failure; only valid when `!isSuccess()`.
    const Error& error() const { return std::get<1>(m_outcome); }

private:
    template <std::size_t I, typename V>
    Result(std::in_place_index_t<I> index, V&& v) : m_outcome(index, std::forward<V>(v)) {}
    std::variant<T, Error> m_outcome;
};

/// The completion of an asynchronous operation; called exactly once, on the main thread.
template <typename T> using Completion = std::function<void(const Result<T>&)>;

} // namespace tivra::core
