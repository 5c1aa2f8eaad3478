/*
 * Makes settled promises and combines many promises into one. all() attaches an inline
 * continuation to each input; these share a mutex-guarded set of value slots and a countdown, and
 * the one that brings the countdown to zero fulfils the result. map() puts each mapper outcome in
 * a state of its own and passes the promises to all(), so order and rejection follow its rules.
 */
#pragma once

// Free helpers over QtPromise::QPromise. Any thread.

#include "qtpromise/qpromise.h"

#include <QVector>

#include <cstddef>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace QtPromise {

// A promise fulfilled with value.
template <typename T>
QPromise<std::decay_t<T>> resolve(T&& value)
{
    return QPromise<std::decay_t<T>>::resolve(std::forward<T>(value));
}

inline QPromise<void> resolve()
{
    return QPromise<void>::resolve();
}

// Fulfilled with every value, in the order of the input, once all are fulfilled
// (QPromise<void> when the inputs carry nothing); rejected with the first rejection.
template <typename Sequence>
auto all(const Sequence& promises)
{
    using T = typename std::decay_t<decltype(*std::begin(promises))>::Type;
    using Out = std::conditional_t<std::is_void_v<T>, void, QVector<T>>;

    // The continuations share ownership of this, so it outlives the call to all(). Optional slots
    // spare T a default constructor.
    struct Gather
    {
        std::mutex mutex;
        std::size_t remaining = 0;
        std::vector<std::optional<std::conditional_t<std::is_void_v<T>, bool, T>>> values;
    };

    auto result = std::make_shared<detail::State<Out>>();
    auto gather = std::make_shared<Gather>();
    gather->remaining = static_cast<std::size_t>(std::distance(std::begin(promises), std::end(promises)));
    gather->values.resize(gather->remaining);
    // Without inputs no continuation would ever run, so the result has to be settled here.
    if (gather->remaining == 0) {
        if constexpr (std::is_void_v<T>) {
            result->Resolve();
        } else {
            result->Resolve(QVector<T>());
        }
        return detail::Access::Make(result);
    }

    std::size_t index = 0;
    for (const auto& promise : promises) {
        // Runs on whichever thread settles the input, possibly within this loop if it is settled
        // already. A promise listed twice fills two slots, since each attachment captures its own
        // index.
        detail::Access::StateOf(promise)->Attach(
            nullptr, true, [result, gather, index](const detail::State<T>& settled) {
                // A rejected input leaves the countdown alone, so it cannot reach zero afterwards;
                // Reject ignores later rejections.
                if (settled.status() == detail::Status::Rejected) {
                    result->Reject(settled.error());
                    return;
                }
                std::unique_lock<std::mutex> lock(gather->mutex);
                if constexpr (std::is_void_v<T>) {
                    gather->values[index] = true;
                } else {
                    gather->values[index] = settled.Value();
                }
                // Three inputs settling in the order 2, 0, 1 take remaining from 3 to 2, 1 and 0;
                // only the last goes on, with every slot filled.
                if (--gather->remaining != 0) {
                    return;
                }
                if constexpr (std::is_void_v<T>) {
                    lock.unlock();
                    result->Resolve();
                } else {
                    QVector<T> values;
                    values.reserve(static_cast<int>(gather->values.size()));
                    for (auto& value : gather->values) {
                        values.append(std::move(*value));
                    }
                    // Resolve may run the result's continuations, so the mutex is released first.
                    lock.unlock();
                    result->Resolve(std::move(values));
                }
            });
        ++index;
    }
    return detail::Access::Make(result);
}

// Calls mapper(value, index) (or mapper(value)) for every value at once and gathers the
// results, which may be values or promises, as all() does.
template <typename Sequence, typename Mapper>
auto map(const Sequence& values, Mapper mapper)
{
    using V = std::decay_t<decltype(*std::begin(values))>;
    auto call = [&mapper](const V& value, int index) -> decltype(auto) {
        // A mapper that accepts both forms gets the index.
        if constexpr (std::is_invocable_v<Mapper&, const V&, int>) {
            return mapper(value, index);
        } else {
            return mapper(value);
        }
    };
    using R = typename detail::Unwrap<std::decay_t<decltype(call(std::declval<const V&>(), 0))>>::Type;

    QVector<QPromise<R>> promises;
    int index = 0;
    for (const auto& value : values) {
        auto state = std::make_shared<detail::State<R>>();
        detail::SettleWith(state, [&]() -> decltype(auto) { return call(value, index); });
        promises.append(detail::Access::Make(state));
        ++index;
    }
    return all(promises);
}

} // namespace QtPromise
