#pragma once

// The one-per-process objects that the application creates and owns: GetInstance hands out the
// object the application's shared pointer holds, and nothing else ever owns or deletes it. Main
// thread.

#include <memory>

namespace ifUtils {

class NonCopyable {
protected:
    NonCopyable() = default;
    ~NonCopyable() = default;

public:
    NonCopyable(const NonCopyable&) = delete;
    NonCopyable& operator=(const NonCopyable&) = delete;
};

// T derives from Singleton<T> and from std::enable_shared_from_this<T>, and is made into a
// std::shared_ptr by its owner. While it lives, GetInstance returns it; before and after, null.
template <class T>
class Singleton : private NonCopyable {
public:
    static std::shared_ptr<T> GetInstance()
    {
        // The cast waits for the call: by then the object is complete.
        return s_instance != nullptr ? static_cast<T*>(s_instance)->shared_from_this() : nullptr;
    }

protected:
    // The newest one made is the instance (an owner replacing it makes the new one first).
    Singleton() { s_instance = this; }
    ~Singleton()
    {
        if (s_instance == this) {
            s_instance = nullptr;
        }
    }

private:
    static inline Singleton* s_instance = nullptr;
};

} // namespace ifUtils
