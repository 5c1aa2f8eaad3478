/*
 * Pins down how promises behave: when and on which thread continuations run, how values and
 * rejection reasons travel along a chain, and what becomes of promises that nobody settles or
 * handles. The tests settle promises from the main thread, from queued timers or from worker
 * threads, and then run the event loop through Drain() or wait() until the continuations have done
 * their work. Continuations are delivered through event loops, so a check made before the loop has
 * run expects no result yet. Where logging matters, warnings are captured through a process-wide
 * message handler.
 */
#include <QtPromise>

#include <QCoreApplication>
#include <QEventLoop>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <memory>
#include <stdexcept>
#include <thread>

using QtPromise::QPromise;
using QtPromise::QPromiseReject;
using QtPromise::QPromiseResolve;

namespace {

// A rejection reason that does not derive from std::exception: plain types can be thrown, passed
// to reject and matched by a fail handler too.
struct ErrInfo
{
    int code = 0;
    QString message;
};

// Collects qWarning lines while alive.
class WarningCatcher
{
public:
    // The list is static and may hold lines from an earlier catcher, so it is emptied before the
    // handler can add new ones. Two catchers alive at once would share that list.
    WarningCatcher()
    {
        s_lines.clear();
        m_previous = qInstallMessageHandler(&WarningCatcher::_handle);
    }
    ~WarningCatcher() { qInstallMessageHandler(m_previous); }

    QStringList Lines() const
    {
        QMutexLocker lock(&s_mutex);
        return s_lines;
    }

private:
    // Qt calls the handler on whichever thread logs, hence the mutex. Nothing is passed on to the
    // previous handler, so messages of other types are swallowed while a catcher lives.
    static void _handle(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        if (type == QtWarningMsg) {
            QMutexLocker lock(&s_mutex);
            s_lines << text;
        }
    }

    // Static because a message handler is a plain function pointer with no room for an object.
    static inline QMutex s_mutex;
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

// A promise with its resolve and reject functions kept outside, to settle it later.
template <typename T>
struct Deferred
{
    // The executor runs while the promise member is being constructed and writes to the two
    // pointers. Members are initialised in the order of their declaration, so resolve and reject
    // must stay declared before promise; otherwise their own initialisation would wipe what the
    // executor has stored.
    Deferred()
        : promise([this](const QPromiseResolve<T>& res, const QPromiseReject<T>& rej) {
              resolve = std::make_shared<QPromiseResolve<T>>(res);
              reject = std::make_shared<QPromiseReject<T>>(rej);
          })
    {
    }
    // Held by pointer so that a test can hand the function to a thread or drop it with reset().
    std::shared_ptr<QPromiseResolve<T>> resolve;
    std::shared_ptr<QPromiseReject<T>> reject;
    QPromise<T> promise;
};

// Runs the event loop until done() holds, for 10 seconds at most, and returns whether it did.
// Continuations attached on the main thread need this loop in order to run.
bool Drain(const std::function<bool()>& done)
{
    return QTest::qWaitFor(done, 10000);
}

} // namespace

TEST(QtPromise, ContinuationsNeverRunInsideThenAndKeepAttachOrder)
{
    QStringList order;
    QPromise<int> ready = QPromise<int>::resolve(7);
    ready.then([&](int v) { order << QString("a%1").arg(v); });
    ready.then([&](int v) { order << QString("b%1").arg(v); });
    // The promise was fulfilled before then() was called, yet no handler has run: even a ready
    // value waits for the event loop.
    EXPECT_TRUE(order.isEmpty());

    Deferred<int> later;
    later.promise.then([&](int v) { order << QString("c%1").arg(v); });
    later.promise.then([&](int v) { order << QString("d%1").arg(v); });
    (*later.resolve)(8);
    // Nor does the call that resolves the promise run the handlers from within itself.
    EXPECT_EQ(order.size(), 0);

    ASSERT_TRUE(Drain([&] { return order.size() == 4; }));
    EXPECT_EQ(order, (QStringList{"a7", "b7", "c8", "d8"}));
}

TEST(QtPromise, ChainsPassValuesAndAdoptReturnedPromises)
{
    Deferred<QString> inner;
    QString result;
    // Traced through: 2 becomes 20, then the second handler returns a pending promise and the
    // chain halts until that one settles. With "done" the next handler makes "done!", and
    // then(nullptr) hands it on unchanged.
    QPromise<int>::resolve(2)
        .then([](int v) { return v * 10; })
        .then([&](int v) {
            EXPECT_EQ(v, 20);
            return inner.promise;
        })
        .then([](const QString& s) { return s + "!"; })
        .then(nullptr)
        .then([&](const QString& s) { result = s; });

    // Gives the early handlers a chance to run; the result must stay empty, because the adopted
    // promise is still pending.
    QCoreApplication::processEvents();
    EXPECT_TRUE(result.isEmpty());
    (*inner.resolve)(QStringLiteral("done"));
    ASSERT_TRUE(Drain([&] { return !result.isEmpty(); }));
    EXPECT_EQ(result, "done!");

    bool voidRan = false;
    // A handler on a void promise takes no argument, and its return value turns the chain into one
    // of int.
    QPromise<void>::resolve().then([] { return 3; }).then([&](int v) { voidRan = (v == 3); });
    ASSERT_TRUE(Drain([&] { return voidRan; }));
}

TEST(QtPromise, SettledFromWorkerThreadsContinuesOnTheAttachingThread)
{
    QThread* const mainThread = QThread::currentThread();

    // From a plain std::thread, as the client's worker pool settles its promises.
    QPromise<int> fromStdThread([](const QPromiseResolve<int>& resolve) {
        // The thread owns a copy of the resolver, so it may settle the promise after the executor
        // has returned.
        std::thread([resolve] { resolve(1); }).detach();
    });
    // Atomic because a continuation delivered to the wrong thread would write it from there.
    std::atomic<QThread*> ranOn{nullptr};
    fromStdThread.then([&](int) { ranOn = QThread::currentThread(); });
    ASSERT_TRUE(Drain([&] { return ranOn.load() != nullptr; }));
    EXPECT_EQ(ranOn.load(), mainThread);

    // A rejection from a worker reaches the failure handler on the main thread too.
    std::atomic<QThread*> failedOn{nullptr};
    QPromise<int>([](const QPromiseResolve<int>&, const QPromiseReject<int>& reject) {
        std::thread([reject] { reject(ErrInfo{5, "far"}); }).detach();
    }).fail([&](const ErrInfo& e) {
        failedOn = QThread::currentThread();
        return e.code;
    });
    ASSERT_TRUE(Drain([&] { return failedOn.load() != nullptr; }));
    EXPECT_EQ(failedOn.load(), mainThread);

    // then() called inside a thread that runs its own event loop continues on that thread.
    QThread loopThread;
    loopThread.start();
    QObject anchor;
    anchor.moveToThread(&loopThread);
    Deferred<int> d;
    std::atomic<QThread*> loopRanOn{nullptr};
    // The anchor lives on loopThread, so the lambda runs there. The blocking call returns only
    // after then() has attached the handler, which puts the attaching before the settling below.
    QMetaObject::invokeMethod(&anchor, [&] { d.promise.then([&](int) { loopRanOn = QThread::currentThread(); }); },
                              Qt::BlockingQueuedConnection);
    // Settles from a third thread, so that the thread found below can only follow from where
    // then() was called.
    std::thread([resolve = d.resolve] { (*resolve)(2); }).join();
    ASSERT_TRUE(Drain([&] { return loopRanOn.load() != nullptr; }));
    EXPECT_EQ(loopRanOn.load(), &loopThread);

    // then() from a thread without an event loop falls back to the application thread.
    std::atomic<QThread*> fallbackOn{nullptr};
    // The join ends the attaching thread before the loop below runs, so the continuation could not
    // be delivered there.
    std::thread([&] { QPromise<int>::resolve(3).then([&](int) { fallbackOn = QThread::currentThread(); }); }).join();
    ASSERT_TRUE(Drain([&] { return fallbackOn.load() != nullptr; }));
    EXPECT_EQ(fallbackOn.load(), mainThread);

    loopThread.quit();
    loopThread.wait();
}

TEST(QtPromise, RejectionPaths)
{
    // Each chain ends in a promise of int, and expected is the value it must be fulfilled with.
    // That holds for chains that begin with a rejection too, since the return value of a fail
    // handler becomes the new result.
    struct Case
    {
        const char* name;
        std::function<QPromise<int>()> make;
        int expected;
    };
    const QVector<Case> cases = {
        {"typed fail catches its type", [] { return QPromise<int>::reject(ErrInfo{4, "x"}).fail([](const ErrInfo& e) { return e.code; }); }, 4},
        {"other type passes to the next handler",
         [] {
             // An ErrInfo does not match the QString handler, so that one is skipped and its -1
             // does not appear; the reason reaches the second handler unchanged and gives 6.
             return QPromise<int>::reject(ErrInfo{6, "x"})
                 .fail([](const QString&) { return -1; })
                 .fail([](const ErrInfo& e) { return e.code; });
         },
         6},
        {"untyped fail catches anything", [] { return QPromise<int>::reject(42).fail([] { return 9; }); }, 9},
        {"throwing handler rejects the next promise",
         [] {
             // The spelled-out return type is needed because a lambda that only throws would be
             // deduced as void, and the chain would no longer carry an int.
             return QPromise<int>::resolve(1)
                 .then([](int) -> int { throw std::runtime_error("boom"); })
                 .fail([](const std::runtime_error& e) { return QString(e.what()) == "boom" ? 11 : -1; });
         },
         11},
        {"throwing resolver rejects",
         [] {
             // The exception leaves the executor while the promise is being constructed. It must
             // come out as a rejection with the thrown ErrInfo and not reach the caller as an
             // exception.
             return QPromise<int>([](const QPromiseResolve<int>&) { throw ErrInfo{13, "posting failed"}; })
                 .fail([](const ErrInfo& e) { return e.code; });
         },
         13},
        {"current exception is unwrapped",
         [] {
             // The reason handed over is a std::exception_ptr, but handlers are matched against
             // the exception inside it, so the runtime_error is caught through its base class.
             return QPromise<int>([](const QPromiseResolve<int>&, const QPromiseReject<int>& reject) {
                        try {
                            throw std::runtime_error("enqueue on stopped ThreadPool");
                        } catch (...) {
                            reject(std::current_exception());
                        }
                    })
                 .fail([](const std::exception&) { return 17; });
         },
         17},
        {"then with both handlers picks the rejection one",
         [] { return QPromise<int>::reject(QString("no")).then([](int v) { return v; }, [](const QString&) { return 21; }); },
         21},
        {"fulfilment skips the failure handler", [] { return QPromise<int>::resolve(23).fail([] { return -1; }); }, 23},
        {"handler returning a rejected promise rejects",
         [] {
             // The returned promise decides the outcome: its rejection with code 25 takes the
             // place of the fulfilled 0.
             return QPromise<int>::resolve(0)
                 .then([](int) { return QPromise<int>::reject(ErrInfo{25, ""}); })
                 .fail([](const ErrInfo& e) { return e.code; });
         },
         25},
    };
    for (const Case& c : cases) {
        // No case expects -100, so this value showing up means that the chain ended in a rejection
        // or the handler did not run.
        int got = -100;
        // The wait is on the promise that then() returned, which settles after the handler has
        // run, so got is set by the time it is compared.
        c.make().then([&](int v) { got = v; }).wait();
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST(QtPromise, FinallyKeepsTheOutcomeUnlessItThrows)
{
    // Raised by the finally of a fulfilled, a rejected and a throwing chain, so 3 at the end
    // stands for one run in each.
    int calls = 0;
    int value = 0;
    QPromise<int>::resolve(5).finally([&] { ++calls; }).then([&](int v) { value = v; }).wait();
    EXPECT_EQ(value, 5);

    QString reason;
    QPromise<int>::reject(QString("bad")).finally([&] { ++calls; }).fail([&](const QString& r) {
        reason = r;
        return 0;
    }).wait();
    EXPECT_EQ(reason, "bad");

    int code = 0;
    // A throw inside finally replaces the outcome: the fulfilled void promise goes on as a
    // rejection with code 31.
    QPromise<void>::resolve().finally([&] { ++calls; throw ErrInfo{31, ""}; }).fail([&](const ErrInfo& e) { code = e.code; }).wait();
    EXPECT_EQ(code, 31);
    EXPECT_EQ(calls, 3);
}

TEST(QtPromise, FirstSettleWinsAndStatusFollowsIt)
{
    // Outlives the inner scope, so it would also catch a warning logged while the promises in
    // there are destroyed.
    WarningCatcher warnings;
    {
        Deferred<int> d;
        EXPECT_TRUE(d.promise.isPending());
        (*d.resolve)(1);
        (*d.resolve)(2);
        (*d.reject)(ErrInfo{});
        // The state changes within the call that settles; only the handlers wait for the event
        // loop.
        EXPECT_TRUE(d.promise.isFulfilled());
        EXPECT_FALSE(d.promise.isRejected());
        int value = 0;
        d.promise.then([&](int v) { value = v; }).wait();
        EXPECT_EQ(value, 1);

        Deferred<void> r;
        (*r.reject)(QString("first"));
        (*r.resolve)();
        EXPECT_TRUE(r.promise.isRejected());
        QString reason;
        r.promise.fail([&](const QString& s) { reason = s; }).wait();
        EXPECT_EQ(reason, "first");
    }
    EXPECT_TRUE(warnings.Lines().isEmpty()) << warnings.Lines().join('\n').toStdString();
}

TEST(QtPromise, UnhandledRejectionIsLoggedOnce)
{
    WarningCatcher warnings;
    // The temporary promise dies at the end of this statement with its reason unhandled, and the
    // warning must be there already, without a turn of the event loop.
    QPromise<int>::reject(std::runtime_error("lost reply"));
    ASSERT_EQ(warnings.Lines().size(), 1);
    EXPECT_TRUE(warnings.Lines().first().contains("lost reply"));
    EXPECT_TRUE(warnings.Lines().first().contains("runtime_error"));

    // A chain without a failure handler reports only its end, where the reason stopped.
    QPromise<int>::reject(ErrInfo{1, ""}).then([](int v) { return v; });
    // The rejection has to travel from the first promise to the one then() returned, which takes
    // the event loop. That adds one line for the pair, not two.
    ASSERT_TRUE(Drain([&] { return warnings.Lines().size() == 2; }));
    EXPECT_TRUE(warnings.Lines().last().contains("ErrInfo"));

    // Waited for and looked at: handled.
    EXPECT_TRUE(QPromise<int>::reject(ErrInfo{}).wait().isRejected());

    // Handled, or settled twice with a rejection that was ignored: nothing more.
    QPromise<int>::reject(ErrInfo{}).fail([] { return 0; }).wait();
    QPromise<int>([](const QPromiseResolve<int>& res, const QPromiseReject<int>& rej) {
        res(1);
        rej(ErrInfo{});
    });
    EXPECT_EQ(warnings.Lines().size(), 2);
}

TEST(QtPromise, WaitKeepsTheEventLoopRunning)
{
    Deferred<int> slow;
    // The worker that settles starts only from inside the wait, so wait() must run queued
    // work and then wake up for a settle that comes from another thread.
    bool queuedRan = false;
    std::thread settler;
    QTimer::singleShot(0, [&] {
        queuedRan = true;
        settler = std::thread([resolve = slow.resolve] { (*resolve)(77); });
    });
    // The wait returns a reference to the very promise it was called on, which is what makes calls
    // such as wait().isRejected() possible.
    EXPECT_EQ(&slow.promise.wait(), &slow.promise);
    // The thread was assigned by the timer's lambda during the wait. It must be joined before it
    // goes out of scope, because destroying a joinable std::thread ends the program.
    settler.join();
    EXPECT_TRUE(slow.promise.isFulfilled());
    EXPECT_TRUE(queuedRan);

    // A continuation's own promise is settled by the time wait() returns.
    int seen = 0;
    QPromise<int>::resolve(4).then([&](int v) { seen = v; }).wait();
    EXPECT_EQ(seen, 4);

    // A thread without an event loop blocks until a worker settles the promise.
    Deferred<int> d;
    std::atomic<bool> waited{false};
    std::thread waiter([&] {
        d.promise.wait();
        waited = d.promise.isFulfilled();
    });
    // Nothing orders this thread against the waiter, so the settle may come before the wait begins
    // or during it; the waiter must return either way.
    std::thread([resolve = d.resolve] { (*resolve)(1); }).join();
    waiter.join();
    EXPECT_TRUE(waited);
}

TEST(QtPromise, AllKeepsInputOrderAndFailsFast)
{
    // Settled in the order c, a, b, the last one from another thread. The result appears only when
    // b is in, and it follows the order of the inputs: 1, 2, 3.
    Deferred<int> a, b, c;
    QVector<int> values;
    QtPromise::all(QVector<QPromise<int>>{a.promise, b.promise, c.promise}).then([&](const QVector<int>& v) { values = v; });
    (*c.resolve)(3);
    (*a.resolve)(1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(values.isEmpty());
    std::thread([resolve = b.resolve] { (*resolve)(2); }).join();
    ASSERT_TRUE(Drain([&] { return !values.isEmpty(); }));
    EXPECT_EQ(values, (QVector<int>{1, 2, 3}));

    Deferred<int> x, y;
    int code = 0;
    // The second input is rejected first, so its code 8 becomes the reason; the later 9 is ignored
    // although it belongs to the first input.
    auto joined = QtPromise::all(QList<QPromise<int>>{x.promise, y.promise});
    joined.fail([&](const ErrInfo& e) {
        code = e.code;
        return QVector<int>();
    });
    (*y.reject)(ErrInfo{8, ""});
    (*x.reject)(ErrInfo{9, ""});
    ASSERT_TRUE(Drain([&] { return code != 0; }));
    EXPECT_EQ(code, 8);

    bool emptyDone = false;
    // With no inputs there is nothing left to settle the result later, so it must be fulfilled
    // without any, or the wait would not end.
    QtPromise::all(QVector<QPromise<void>>{}).then([&] { emptyDone = true; }).wait();
    EXPECT_TRUE(emptyDone);
}

TEST(QtPromise, MapCallsTheMapperWithIndexAndGathers)
{
    Deferred<QString> slow;
    QStringList out;
    // The mapper returns a pending promise for index 1 and ready ones for the others. The values 1
    // and 3 give "10" and "30" around "late", so the place in the result follows the index and not
    // the time of settling.
    QtPromise::map(QVector<int>{1, 2, 3},
                   [&](int v, int index) {
                       return index == 1 ? slow.promise : QPromise<QString>::resolve(QString::number(v * 10));
                   })
        .then([&](const QVector<QString>& v) { out = v.toList(); });
    (*slow.resolve)(QStringLiteral("late"));
    ASSERT_TRUE(Drain([&] { return !out.isEmpty(); }));
    EXPECT_EQ(out, (QStringList{"10", "late", "30"}));

    int code = 0;
    // A mapper may return a plain value as well. The throw for the second item rejects the whole
    // result, and the 1 already mapped is dropped.
    QtPromise::map(QList<int>{1, 2}, [](int v) -> int {
        if (v == 2) {
            throw ErrInfo{2, ""};
        }
        return v;
    }).fail([&](const ErrInfo& e) {
        code = e.code;
        return QVector<int>();
    }).wait();
    EXPECT_EQ(code, 2);
}

TEST(QtPromise, AbandonedPromisesReleaseTheirContinuations)
{
    // Each handler below holds a copy, so the use count shows whether continuations are still
    // alive; 1 means that only this local is left.
    auto sentinel = std::make_shared<int>(0);
    {
        Deferred<int> d;
        d.promise.then([sentinel](int) {}).then([sentinel] {}).fail([sentinel] {});
        EXPECT_GT(sentinel.use_count(), 1);
    }
    // Abandoned, the promise breaks; once that has gone down the chain nothing holds on.
    EXPECT_TRUE(Drain([&] { return sentinel.use_count() == 1; }));
}

namespace {

// An object that a slot schedules for deletion and then keeps using.
class Holder : public QObject
{
public:
    int value = 42;
};

} // namespace

TEST(QtPromise, WaitLeavesTheWaitingSlotsDeferredDeletionToItsLoop)
{
    Deferred<int> reply;
    auto* holder = new Holder;
    QPointer<Holder> watched = holder;
    QPointer<QObject> innerDoomed;
    int readAfterWait = 0;
    bool aliveAfterWait = false;
    // Qt carries out a deferred deletion only when control is back in the loop level from which
    // deleteLater() was called. The slot below runs at this loop's level, and the wait inside it
    // opens a deeper one.
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
        holder->deleteLater();
        // A slot that runs during the wait schedules a deletion of its own: that one may go.
        QTimer::singleShot(0, [&] {
            innerDoomed = new QObject;
            innerDoomed->deleteLater();
            // Settles the promise in a later turn than the inner deleteLater(), so that deletion
            // can take place before the wait ends.
            QTimer::singleShot(0, [resolve = reply.resolve] { (*resolve)(1); });
        });
        reply.promise.wait();
        // A QPointer turns null when its object is destroyed, so this shows whether the wait
        // carried out the slot's deletion too early.
        aliveAfterWait = !watched.isNull();
        readAfterWait = holder->value;
        loop.quit();
    });
    loop.exec();
    EXPECT_TRUE(aliveAfterWait);
    EXPECT_EQ(readAfterWait, 42);
    EXPECT_TRUE(innerDoomed.isNull());
    // Back in a loop, the slot's own deletion happens as Qt schedules it.
    ASSERT_TRUE(Drain([&] { return watched.isNull(); }));
}

TEST(QtPromise, PromiseWhoseResolversAllWentAwayIsRejectedAsBroken)
{
    struct Case
    {
        const char* name;
        std::function<QPromise<int>()> make;
    };
    const QVector<Case> cases = {
        {"executor keeps nothing", [] { return QPromise<int>([](const QPromiseResolve<int>&) {}); }},
        {"task dropped unrun on a worker",
         [] {
             // After the executor returns, the task holds the last copies of both functions. The
             // worker destroys it without running it, so the promise breaks from another thread.
             return QPromise<int>([](const QPromiseResolve<int>& resolve, const QPromiseReject<int>& reject) {
                 auto task = std::make_shared<std::function<void()>>([resolve, reject] { resolve(1); });
                 std::thread([task = std::move(task)]() mutable { task.reset(); }).detach();
             });
         }},
        {"only the reject function kept, then dropped",
         [] {
             // The queued lambda keeps reject alive until the timer has fired; after that nothing
             // is left that could settle the promise.
             return QPromise<int>([](const QPromiseResolve<int>&, const QPromiseReject<int>& reject) {
                 QTimer::singleShot(0, [reject] {});
             });
         }},
    };
    for (const Case& c : cases) {
        bool broken = false;
        c.make()
            .fail([&](const QtPromise::QPromiseBrokenException& e) {
                broken = QString(e.what()) == "broken promise";
                return 0;
            })
            .wait();
        EXPECT_TRUE(broken) << c.name;
    }

    // Still pending while any copy lives; settled promises keep their outcome.
    Deferred<int> kept;
    // Copies the function object and not the pointer to it, so a resolver remains after both
    // pointers are reset.
    auto resolveCopy = *kept.resolve;
    kept.resolve.reset();
    kept.reject.reset();
    EXPECT_TRUE(kept.promise.isPending());
    resolveCopy(5);
    EXPECT_TRUE(kept.promise.isFulfilled());
}

TEST(QtPromise, NullReasonBecomesADefinedReason)
{
    WarningCatcher warnings;
    // The handlers add 1 and 10, so 11 means both chains were caught: the first by the exact type
    // after the ErrInfo handler was passed over, the second through std::exception and with a text
    // that is not empty.
    int caught = 0;
    Deferred<int> d;
    (*d.reject)(std::exception_ptr());
    d.promise.fail([](const ErrInfo& e) { return e.code; })
        .fail([&](const QtPromise::QPromiseUndefinedException&) {
            caught += 1;
            return 0;
        })
        .wait();
    QPromise<void>::reject(std::exception_ptr()).fail([&](const std::exception& r) {
        caught += QString(r.what()).isEmpty() ? 0 : 10;
    }).wait();
    EXPECT_EQ(caught, 11);

    // Unhandled, it is logged like any other reason.
    QPromise<int>::reject(std::exception_ptr());
    ASSERT_EQ(warnings.Lines().size(), 1);
    EXPECT_TRUE(warnings.Lines().first().contains("QPromiseUndefinedException"));
}

TEST(QtPromise, ContextBoundContinuationsAreDroppedWithTheirContext)
{
    WarningCatcher warnings;
    enum class Kind { Then, Fail, Finally };
    const Kind kinds[] = {Kind::Then, Kind::Fail, Kind::Finally};
    for (Kind kind : kinds) {
        SCOPED_TRACE(int(kind));
        // Settled before the context goes: the continuation is already queued then.
        auto settled = kind == Kind::Fail ? QPromise<int>::reject(ErrInfo{1, ""}) : QPromise<int>::resolve(1);
        auto* controller = new Holder;
        bool ran = false;
        QPromise<int> bound = kind == Kind::Then   ? settled.then(controller, [&](int v) { ran = controller->value > 0; return v; })
                              : kind == Kind::Fail ? settled.fail(controller, [&](const ErrInfo&) { ran = controller->value > 0; return 0; })
                                                   : settled.finally(controller, [&] { ran = controller->value > 0; });
        // The event loop has not turned since the continuation was attached, so it cannot have run
        // yet; without its context it must not run later either.
        delete controller;
        bool dropped = false;
        // The dropped continuation does not leave its promise pending: the promise is rejected
        // with this exception, for all three kinds.
        bound.fail([&](const QtPromise::QPromiseContextException&) {
            dropped = true;
            return 0;
        }).wait();
        EXPECT_FALSE(ran);
        EXPECT_TRUE(dropped);
    }

    // Nobody looked at the dropped chain's end: that is what was asked, not a lost error.
    {
        auto* controller = new Holder;
        QPromise<int>::resolve(1).then(controller, [](int v) { return v; });
        delete controller;
    }
    // Lets the events still queued run, so that a warning from the dropped chain would have been
    // logged before the check.
    QTest::qWait(0);
    EXPECT_TRUE(warnings.Lines().isEmpty()) << warnings.Lines().join('\n').toStdString();

    // A live context gets the outcome on its own thread, handlers of both kinds included.
    QThread loopThread;
    loopThread.start();
    Holder onThread;
    onThread.moveToThread(&loopThread);
    // An empty call that blocks: once it returns, the loop of loopThread is up and handling
    // events.
    QMetaObject::invokeMethod(&onThread, [] {}, Qt::BlockingQueuedConnection);
    std::atomic<QThread*> ranOn{nullptr};
    // A plain int is enough here, because the continuation that writes it has no context and runs
    // on the thread that attached it, this one.
    int got = 0;
    QPromise<int>::reject(ErrInfo{7, ""})
        .then(&onThread, [](int v) { return v; }, [&](const ErrInfo& e) {
            ranOn = QThread::currentThread();
            return e.code;
        })
        .then([&](int v) { got = v; })
        .wait();
    EXPECT_EQ(ranOn.load(), &loopThread);
    EXPECT_EQ(got, 7);
    loopThread.quit();
    loopThread.wait();
}

TEST(QtPromise, LongChainOfAdoptedPromisesSettles)
{
    // If settling one promise called straight into the next, a chain of this length would nest
    // some 40000 levels deep on the stack.
    constexpr int kSteps = 40000;
    // The handler of step(n) returns step(n - 1): step(3) adopts step(2), then step(1) and
    // step(0). The lambda refers to the variable it is stored in, which must therefore outlive the
    // chain; the wait below sees to that.
    std::function<QPromise<int>(int)> step = [&step](int n) {
        if (n == 0) {
            return QPromise<int>::resolve(0);
        }
        return QPromise<int>::resolve(n).then([&step](int v) { return step(v - 1); });
    };
    // The chain is built one loop turn a link; it settles from the innermost promise outwards.
    int result = -1;
    step(kSteps).then([&](int v) { result = v; }).wait();
    EXPECT_EQ(result, 0);
}

namespace {

// A pool worker: its run() does tasks, not an event loop.
class PoolLikeThread final : public QThread
{
public:
    explicit PoolLikeThread(std::function<void()> task) : m_task(std::move(task)) {}

protected:
    // Does not call exec(), so this thread handles events only while the task runs a loop of its
    // own.
    void run() override { m_task(); }

private:
    std::function<void()> m_task;
};

} // namespace

TEST(QtPromise, ThenInsideAShortLivedLoopOfAWorkerContinuesOnTheApplicationThread)
{
    enum class Kind { StdThread, PoolWorker };
    for (Kind kind : {Kind::StdThread, Kind::PoolWorker}) {
        SCOPED_TRACE(int(kind));
        Deferred<int> d;
        std::atomic<QThread*> ranOn{nullptr};
        std::mutex mutex;
        std::condition_variable released;
        bool release = false;
        std::atomic<bool> attached{false};
        // The worker attaches from inside a local loop, leaves it and then stays busy elsewhere.
        auto body = [&] {
            QEventLoop loop;
            // With the loop as its context the lambda runs on the worker during loop.exec().
            // then() is therefore called while the thread does have a running event loop, though
            // one about to end.
            QTimer::singleShot(0, &loop, [&] {
                d.promise.then([&](int) { ranOn = QThread::currentThread(); });
                loop.quit();
            });
            loop.exec();
            attached = true;
            std::unique_lock<std::mutex> lock(mutex);
            // Keeps the thread alive without a loop: a continuation queued to it from now on would
            // not be delivered, and the Drain() below would time out.
            released.wait(lock, [&] { return release; });
        };
        std::thread plain;
        PoolLikeThread worker(body);
        if (kind == Kind::StdThread) {
            plain = std::thread(body);
        } else {
            worker.start();
        }
        // The promise may be settled only after the worker has left its local loop, or the
        // continuation could still find that loop running.
        ASSERT_TRUE(Drain([&] { return attached.load(); }));
        (*d.resolve)(1);
        EXPECT_TRUE(Drain([&] { return ranOn.load() != nullptr; }));
        EXPECT_EQ(ranOn.load(), QThread::currentThread());
        {
            // Changed under the mutex, so that the worker cannot miss the notification between
            // testing the flag and going to sleep.
            std::lock_guard<std::mutex> lock(mutex);
            release = true;
        }
        released.notify_all();
        if (plain.joinable()) {
            plain.join();
        }
        // Returns at once where the worker was not started. Otherwise it holds the test until the
        // body is done with the locals it refers to.
        worker.wait();
    }
}
