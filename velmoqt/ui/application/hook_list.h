#pragma once

// The names of a hook set's members left empty, for the program's wiring check: a hook that the
// program must set is Need, one whose emptiness takes the owner's own part is Own. The count check
// makes a hook added to a set without being listed here a build error.

#include <QString>
#include <QStringList>

#include <functional>

class HookList final {
public:
    explicit HookList(QString owner) : m_owner(std::move(owner)) {}

    template <class F>
    HookList& Need(const char* name, const F& hook)
    {
        ++m_count;
        if (!hook) {
            m_unset << m_owner + QLatin1Char('.') + QString::fromLatin1(name);
        }
        return *this;
    }
    template <class F>
    HookList& Own(const char* /*name*/, const F& /*hook*/)
    {
        ++m_count;
        return *this;
    }
    [[nodiscard]] int Count() const { return m_count; }
    [[nodiscard]] QStringList Unset() const { return m_unset; }

private:
    QString m_owner;
    QStringList m_unset;
    int m_count = 0;
};

// Every member of a hook set is one std::function of the same size.
template <class Hooks>
constexpr int HookCount()
{
    return static_cast<int>(sizeof(Hooks) / sizeof(std::function<void()>));
}
