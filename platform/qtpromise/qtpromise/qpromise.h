#pragma once

// A promise for Qt programs. Any thread may settle a promise or attach continuations; a
// continuation runs on the event loop of the thread that attached it when that loop lasts
// (the application thread, or a plain QThread running its loop), else on the application
// thread; always on a later turn, never inside then(). The context overloads run it on the
// context object's thread instead and drop it when the object is gone by then.
// A promise settled twice keeps its first outcome; one whose resolve and reject functions
// all went away unsettled is rejected with QPromiseBrokenException. A rejection that no
// handler (and no wait()) ever saw is logged with qWarning when its last copy goes away.

#include "qtpromise/qpromise_state.h"

#include <cstddef>
#include <exception>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

namespace QtPromise {

template <typename T>
class QPromise;

namespace detail {

struct Access;

template <typename T>
struct IsPromise : std::false_type
{
};

template <typename T>
struct IsPromise<QPromise<T>> : std::true_type
{
};

template <typename T>
struct Unwrap
{
    using Type = T;
};

template <typename T>
struct Unwrap<QPromise<T>>
{
    using Type = T;
};

// Argument list of a callable (lambda, function object, function or function pointer).
template <typename F>
struct CallableTraits : CallableTraits<decltype(&F::operator())>
{
};

template <typename R, typename... A>
struct CallableTraits<R(A...)>
{
    static constexpr std::size_t kArity = sizeof...(A);
    using Args = std::tuple<A...>;
};

template <typename R, typename... A>
struct CallableTraits<R (*)(A...)> : CallableTraits<R(A...)>
{
};

template <typename C, typename R, typename... A>
struct CallableTraits<R (C::*)(A...)> : CallableTraits<R(A...)>
{
};

template <typename C, typename R, typename... A>
struct CallableTraits<R (C::*)(A...) const> : CallableTraits<R(A...)>
{
};

// Calls a fulfilment handler with the value when it takes one, else with nothing.
template <typename T, typename F>
decltype(auto) InvokeWithValue(F& fn, const State<T>& state)
{
    if constexpr (std::is_void_v<T>) {
        return fn();
    } else if constexpr (std::is_invocable_v<F&, const T&>) {
        return fn(state.Value());
    } else {
        static_assert(std::is_invocable_v<F&>, "a fulfilment handler takes the value (or nothing)");
        return fn();
    }
}

template <typename T, typename F>
struct FulfilledResult
{
    using Raw = decltype(InvokeWithValue<T>(std::declval<F&>(), std::declval<const State<T>&>()));
    using Type = typename Unwrap<std::decay_t<Raw>>::Type;
};

template <typename T>
struct FulfilledResult<T, std::nullptr_t>
{
    using Type = T;
};

template <typename Out>
void Adopt(const std::shared_ptr<State<Out>>& target, const QPromise<Out>& source);

// Settles target with what call() gives: its value, the outcome of the promise it returns,
// or the exception it throws.
template <typename Out, typename Call>
void SettleWith(const std::shared_ptr<State<Out>>& target, Call&& call)
{
    using Raw = std::decay_t<decltype(call())>;
    try {
        if constexpr (IsPromise<Raw>::value) {
            static_assert(std::is_same_v<typename Unwrap<Raw>::Type, Out>,
                          "a handler's promise must carry the type of the promise it settles");
            Adopt(target, call());
        } else if constexpr (std::is_void_v<Raw>) {
            static_assert(std::is_void_v<Out>, "a handler of QPromise<T> must return a T (or a QPromise<T>)");
            call();
            target->Resolve();
        } else {
            static_assert(!std::is_void_v<Out>, "a handler of QPromise<void> must not return a value");
            target->Resolve(call());
        }
    } catch (...) {
        target->Reject(std::current_exception());
    }
}

// Runs a rejection handler when it accepts the reason (or takes no argument); otherwise the
// rejection passes on to target unchanged.
template <typename Out, typename F>
void Catch(const std::shared_ptr<State<Out>>& target, F& handler, const std::exception_ptr& error)
{
    using Traits = CallableTraits<F>;
    if constexpr (Traits::kArity == 0) {
        SettleWith(target, [&]() { return handler(); });
    } else {
        static_assert(Traits::kArity == 1, "a rejection handler takes the reason (or nothing)");
        using Reason = std::decay_t<std::tuple_element_t<0, typename Traits::Args>>;
        try {
            std::rethrow_exception(error);
        } catch (Reason& reason) {
            SettleWith(target, [&]() { return handler(reason); });
        } catch (...) {
            target->Reject(error);
        }
    }
}

// A pointer to a QObject (or to a class derived from it) names a context, not a handler.
template <typename T>
constexpr bool kIsContext = std::is_pointer_v<std::decay_t<T>> &&
                            std::is_base_of_v<QObject, std::remove_cv_t<std::remove_pointer_t<std::decay_t<T>>>>;

template <typename T>
std::exception_ptr ToExceptionPtr(T&& reason)
{
    if constexpr (std::is_same_v<std::decay_t<T>, std::exception_ptr>) {
        return std::forward<T>(reason);
    } else {
        return std::make_exception_ptr(std::forward<T>(reason));
    }
}

// Shared by every copy of one promise's resolve and reject functions: when the last copy goes
// away with the promise still pending, nobody can settle it any more.
template <typename T>
class Resolver final
{
public:
    explicit Resolver(std::shared_ptr<State<T>> state) : m_state(std::move(state)) {}
    Resolver(const Resolver&) = delete;
    Resolver& operator=(const Resolver&) = delete;
    ~Resolver() { m_state->Reject(std::make_exception_ptr(QPromiseBrokenException())); }

    [[nodiscard]] State<T>& state() const { return *m_state; }

private:
    std::shared_ptr<State<T>> m_state;
};

} // namespace detail

// Settles its promise with a value. Copies share the promise; any thread.
template <typename T>
class QPromiseResolve
{
public:
    explicit QPromiseResolve(std::shared_ptr<detail::Resolver<T>> resolver) : m_resolver(std::move(resolver)) {}

    void operator()(const T& value) const { m_resolver->state().Resolve(value); }
    void operator()(T&& value) const { m_resolver->state().Resolve(std::move(value)); }

private:
    std::shared_ptr<detail::Resolver<T>> m_resolver;
};

template <>
class QPromiseResolve<void>
{
public:
    explicit QPromiseResolve(std::shared_ptr<detail::Resolver<void>> resolver) : m_resolver(std::move(resolver)) {}

    void operator()() const { m_resolver->state().Resolve(); }

private:
    std::shared_ptr<detail::Resolver<void>> m_resolver;
};

// Rejects its promise with a reason of any copyable type (or a std::exception_ptr, such as
// std::current_exception(); a null one becomes QPromiseUndefinedException). Copies share the
// promise; any thread.
template <typename T>
class QPromiseReject
{
public:
    explicit QPromiseReject(std::shared_ptr<detail::Resolver<T>> resolver) : m_resolver(std::move(resolver)) {}

    template <typename E>
    void operator()(E&& reason) const
    {
        m_resolver->state().Reject(detail::ToExceptionPtr(std::forward<E>(reason)));
    }

private:
    std::shared_ptr<detail::Resolver<T>> m_resolver;
};

template <typename T>
class QPromise
{
public:
    using Type = T;

    // Runs resolver(resolve, reject) or resolver(resolve) at once; an exception it throws
    // rejects the promise.
    template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, QPromise>>>
    explicit QPromise(F&& resolver) : m_state(std::make_shared<detail::State<T>>())
    {
        auto shared = std::make_shared<detail::Resolver<T>>(m_state);
        QPromiseResolve<T> resolve(shared);
        QPromiseReject<T> reject(std::move(shared));
        try {
            if constexpr (std::is_invocable_v<F&, const QPromiseResolve<T>&, const QPromiseReject<T>&>) {
                resolver(resolve, reject);
            } else {
                static_assert(std::is_invocable_v<F&, const QPromiseResolve<T>&>,
                              "a resolver takes (resolve, reject) or (resolve)");
                resolver(resolve);
            }
        } catch (...) {
            reject(std::current_exception());
        }
    }

    // onFulfilled gets the value (or nothing) and may return a value or a promise; nullptr
    // passes the value on. onRejected runs for reasons of its argument type (or any reason
    // when it takes none) and must give the same type as onFulfilled.
    template <typename TFulfilled, typename TRejected = std::nullptr_t,
              typename = std::enable_if_t<!detail::kIsContext<TFulfilled>>>
    auto then(TFulfilled&& onFulfilled, TRejected&& onRejected = nullptr) const
    {
        return _then(nullptr, std::forward<TFulfilled>(onFulfilled), std::forward<TRejected>(onRejected));
    }

    // Bound to context, as a connection is: the handlers run on context's thread, and when
    // context is destroyed first they never run and the returned promise is rejected with
    // QPromiseContextException.
    template <typename TContext, typename TFulfilled, typename TRejected = std::nullptr_t,
              typename = std::enable_if_t<detail::kIsContext<const TContext*>>>
    auto then(const TContext* context, TFulfilled&& onFulfilled, TRejected&& onRejected = nullptr) const
    {
        return _then(context, std::forward<TFulfilled>(onFulfilled), std::forward<TRejected>(onRejected));
    }

    // Shorthand for then(nullptr, onRejected): a handler that recovers returns a T.
    template <typename TRejected>
    QPromise<T> fail(TRejected&& onRejected) const
    {
        return _then(nullptr, nullptr, std::forward<TRejected>(onRejected));
    }

    template <typename TContext, typename TRejected, typename = std::enable_if_t<detail::kIsContext<const TContext*>>>
    QPromise<T> fail(const TContext* context, TRejected&& onRejected) const
    {
        return _then(context, nullptr, std::forward<TRejected>(onRejected));
    }

    // Runs handler whatever the outcome; the returned promise keeps that outcome unless the
    // handler throws, which rejects it with the thrown reason.
    template <typename THandler>
    QPromise<T> finally(THandler&& handler) const
    {
        return _finally(nullptr, std::forward<THandler>(handler));
    }

    template <typename TContext, typename THandler, typename = std::enable_if_t<detail::kIsContext<const TContext*>>>
    QPromise<T> finally(const TContext* context, THandler&& handler) const
    {
        return _finally(context, std::forward<THandler>(handler));
    }

    // Blocks until settled. A thread with an event loop keeps processing its events
    // meanwhile, so continuations and other slots run during the wait; objects the waiting
    // code scheduled with deleteLater() stay until its own loop gets control back. A waited
    // promise counts as handled.
    const QPromise<T>& wait() const
    {
        m_state->MarkHandled();
        if (detail::CanWaitWithEvents()) {
            if (m_state->AddWaker(QThread::currentThread())) {
                while (isPending()) {
                    detail::ProcessEventsOnce();
                }
            }
        } else {
            m_state->WaitSettled();
        }
        return *this;
    }

    [[nodiscard]] bool isPending() const { return m_state->status() == detail::Status::Pending; }
    [[nodiscard]] bool isFulfilled() const { return m_state->status() == detail::Status::Fulfilled; }
    [[nodiscard]] bool isRejected() const { return m_state->status() == detail::Status::Rejected; }

    // A promise fulfilled with value (nothing for QPromise<void>).
    template <typename... V>
    static QPromise<T> resolve(V&&... value)
    {
        auto state = std::make_shared<detail::State<T>>();
        state->Resolve(std::forward<V>(value)...);
        return QPromise<T>(state);
    }

    // A promise rejected with reason.
    template <typename E>
    static QPromise<T> reject(E&& reason)
    {
        auto state = std::make_shared<detail::State<T>>();
        state->Reject(detail::ToExceptionPtr(std::forward<E>(reason)));
        return QPromise<T>(state);
    }

private:
    template <typename U>
    friend class QPromise;
    friend struct detail::Access;

    explicit QPromise(std::shared_ptr<detail::State<T>> state) : m_state(std::move(state)) {}

    template <typename TFulfilled, typename TRejected>
    auto _then(const QObject* context, TFulfilled&& onFulfilled, TRejected&& onRejected) const
    {
        using FulfilledFn = std::decay_t<TFulfilled>;
        using RejectedFn = std::decay_t<TRejected>;
        using Out = typename detail::FulfilledResult<T, FulfilledFn>::Type;
        auto next = std::make_shared<detail::State<Out>>();
        _attach(context, next,
                [next, fulfilled = FulfilledFn(std::forward<TFulfilled>(onFulfilled)),
                 rejected = RejectedFn(std::forward<TRejected>(onRejected))](const detail::State<T>& settled) mutable {
                    if (settled.status() == detail::Status::Fulfilled) {
                        if constexpr (std::is_null_pointer_v<FulfilledFn>) {
                            if constexpr (std::is_void_v<T>) {
                                next->Resolve();
                            } else {
                                next->Resolve(settled.Value());
                            }
                        } else {
                            detail::SettleWith(next, [&]() { return detail::InvokeWithValue<T>(fulfilled, settled); });
                        }
                    } else if constexpr (std::is_null_pointer_v<RejectedFn>) {
                        next->Reject(settled.error());
                    } else {
                        detail::Catch(next, rejected, settled.error());
                    }
                });
        return QPromise<Out>(next);
    }

    template <typename THandler>
    QPromise<T> _finally(const QObject* context, THandler&& handler) const
    {
        using HandlerFn = std::decay_t<THandler>;
        static_assert(std::is_void_v<std::invoke_result_t<HandlerFn&>>, "a finally handler returns nothing");
        auto next = std::make_shared<detail::State<T>>();
        _attach(context, next, [next, fn = HandlerFn(std::forward<THandler>(handler))](const detail::State<T>& settled) mutable {
            try {
                fn();
            } catch (...) {
                next->Reject(std::current_exception());
                return;
            }
            if (settled.status() == detail::Status::Rejected) {
                next->Reject(settled.error());
            } else if constexpr (std::is_void_v<T>) {
                next->Resolve();
            } else {
                next->Resolve(settled.Value());
            }
        });
        return QPromise<T>(next);
    }

    // Posts body to the thread that runs continuations attached here (or context's), where it
    // runs unless context was given and is gone by then.
    template <typename Out, typename Body>
    void _attach(const QObject* context, const std::shared_ptr<detail::State<Out>>& next, Body&& body) const
    {
        if (!context) {
            m_state->Attach(detail::ContinuationThread(), false, std::forward<Body>(body));
            return;
        }
        m_state->Attach(detail::ContextThread(context), false,
                        [guard = QPointer<QObject>(const_cast<QObject*>(context)), next,
                         body = std::forward<Body>(body)](const detail::State<T>& settled) mutable {
                            if (!guard) {
                                next->Reject(std::make_exception_ptr(QPromiseContextException()));
                                return;
                            }
                            body(settled);
                        });
    }

    std::shared_ptr<detail::State<T>> m_state;
};

namespace detail {

struct Access
{
    template <typename T>
    static const std::shared_ptr<State<T>>& StateOf(const QPromise<T>& promise)
    {
        return promise.m_state;
    }

    template <typename T>
    static QPromise<T> Make(std::shared_ptr<State<T>> state)
    {
        return QPromise<T>(std::move(state));
    }
};

template <typename Out>
void Adopt(const std::shared_ptr<State<Out>>& target, const QPromise<Out>& source)
{
    Access::StateOf(source)->Attach(nullptr, true, [target](const State<Out>& settled) {
        if (settled.status() == Status::Rejected) {
            target->Reject(settled.error());
        } else if constexpr (std::is_void_v<Out>) {
            target->Resolve();
        } else {
            target->Resolve(settled.Value());
        }
    });
}

} // namespace detail

} // namespace QtPromise
