/*
 * Keeps secrets in the session keyring through libsecret's blocking calls, each bounded by a watch
 * thread that cancels it when the time runs out. Store, Lookup and Remove take the same path:
 * check availability, take the store's lock, start a Deadline, make the call, and turn a failure
 * into a log line and a flag. The flag is never cleared, so after one failure, a time-out
 * included, new calls return false without reaching the keyring.
 */
#include "core/libsecret_store.h"

#include "core/log_message.h"
#include "crashdump/thread_start.h"

#include <libsecret/secret.h>

#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <thread>

namespace zr {

namespace {

const SecretSchema* Schema()
{
    // libsecret reads the attributes up to the first null name, so the second pair ends the list.
    static const SecretSchema schema = {
        "org.velmo.Secret",
        SECRET_SCHEMA_NONE,
        {{"key", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &schema;
}

// Runs one blocking keyring call with a cancellable that fires after the time-out.
class Deadline final {
public:
    explicit Deadline(std::chrono::milliseconds timeout) : m_cancellable(g_cancellable_new())
    {
        // Sleeps until the destructor sets m_finished or the time-out passes; the predicate keeps
        // a spurious wake-up from cancelling early and catches a finish set before the wait began.
        m_watch = crashdump::Thread([this, timeout] {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (!m_done.wait_for(lock, timeout, [this] { return m_finished; })) {
                g_cancellable_cancel(m_cancellable);
            }
        });
    }
    ~Deadline()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_one();
        // Joining before the unref keeps the cancellable alive for as long as the watch thread may
        // cancel it.
        m_watch.Join();
        g_object_unref(m_cancellable);
    }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

    GCancellable* Cancellable() const { return m_cancellable; }

private:
    GCancellable* m_cancellable;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    crashdump::Thread m_watch;
};

// Takes ownership of the error: the text is copied before the error is freed, and a null error
// gives an empty string.
std::string TakeMessage(GError* error)
{
    std::string message = error && error->message ? error->message : "";
    if (error) {
        g_error_free(error);
    }
    return message;
}

} // namespace

std::shared_ptr<SecretStore> SecretStore::Default()
{
    static const auto store = std::make_shared<LibsecretStore>();
    return store;
}

LibsecretStore::LibsecretStore(std::chrono::milliseconds timeout) : m_timeout(timeout) {}

bool LibsecretStore::IsAvailable()
{
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return bus && *bus && !m_unreachable;
}

bool LibsecretStore::Store(const std::string& key, const std::string& secret)
{
    if (!IsAvailable()) {
        return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // Made once the lock is held, so waiting for another call does not use up this one's time.
    const Deadline deadline(m_timeout);
    GError* error = nullptr;
    const std::string label = "velmoqt " + key;
    const gboolean stored = secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                                       secret.c_str(), deadline.Cancellable(), &error, "key",
                                                       key.c_str(), nullptr);
    if (!stored) {
        _MarkUnreachable("store", TakeMessage(error));
        return false;
    }
    return true;
}

bool LibsecretStore::Lookup(const std::string& key, std::string& secret)
{
    if (!IsAvailable()) {
        return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    const Deadline deadline(m_timeout);
    GError* error = nullptr;
    gchar* found = secret_password_lookup_sync(Schema(), deadline.Cancellable(), &error, "key", key.c_str(), nullptr);
    if (error) {
        _MarkUnreachable("lookup", TakeMessage(error));
        return false;
    }
    // No error and no result means the key has no item: the store stays available and secret keeps
    // its old value.
    if (!found) {
        return false;
    }
    secret = found;
    secret_password_free(found);
    return true;
}

bool LibsecretStore::Remove(const std::string& key)
{
    if (!IsAvailable()) {
        return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    const Deadline deadline(m_timeout);
    GError* error = nullptr;
    // The call's result is ignored because it is also false when nothing matched; removing an
    // absent key thus returns true.
    secret_password_clear_sync(Schema(), deadline.Cancellable(), &error, "key", key.c_str(), nullptr);
    if (error) {
        _MarkUnreachable("remove", TakeMessage(error));
        return false;
    }
    return true;
}

void LibsecretStore::_MarkUnreachable(const char* what, const std::string& message)
{
    m_unreachable = true;
    ZLOG_ERROR << "keyring " << what << " failed, no secret is kept from now on:" << message;
}

} // namespace zr
