#pragma once

// The open windows of a controller by key, at most one per key. The table owns what it holds:
// a window closed by the user is let go later, the rest go with the table. Main thread.

#include <QPointer>

#include <map>

template <class Key, class Wnd>
class WindowTable {
public:
    WindowTable() = default;
    WindowTable(const WindowTable&) = delete;
    WindowTable& operator=(const WindowTable&) = delete;
    ~WindowTable()
    {
        for (auto& entry : m_windows) {
            delete entry.second.data();
        }
    }

    [[nodiscard]] Wnd* Find(const Key& key) const
    {
        const auto found = m_windows.find(key);
        return found == m_windows.end() ? nullptr : found->second.data();
    }
    void Add(const Key& key, Wnd* window) { m_windows[key] = window; }
    // Forgets the key's window and deletes it once its closing is done; false when none.
    bool Release(const Key& key)
    {
        const auto found = m_windows.find(key);
        if (found == m_windows.end()) {
            return false;
        }
        if (found->second) {
            found->second->deleteLater();
        }
        m_windows.erase(found);
        return true;
    }

private:
    std::map<Key, QPointer<Wnd>> m_windows;
};
