#pragma once

// The program's wiring check reads what the running program says of its hooks: every hook that
// the program must set, by the name its declaration gives it ("Owner::Hooks.member" for a member
// of a hook set, "Owner.m_member" for a member behind a setter, "Scope::SetSomething" for a setter
// whose storage no header shows), and whether it is set. The check finds the hooks in the
// headers itself: a hook that is neither reported here nor marked as its owner's own ("own:" and
// a reason at its declaration) fails it. Main thread.

#include <QMap>
#include <QString>

class HookReport final {
public:
    // One owner's hooks: Of("CIMController::Hooks").Need("imWnd", m_hooks.imWnd).
    class Set {
    public:
        Set(HookReport& report, QString owner) : m_report(report), m_owner(std::move(owner)) {}
        template <class Hook>
        Set& Need(const char* name, const Hook& hook)
        {
            m_report.Need(m_owner + QLatin1Char('.') + QLatin1String(name), static_cast<bool>(hook));
            return *this;
        }

    private:
        HookReport& m_report;
        QString m_owner;
    };

    Set Of(const QString& owner) { return Set(*this, owner); }
    // A hook of several objects (two trees of one class) is set only when it is set in each.
    void Need(const QString& name, bool set)
    {
        const auto it = m_hooks.find(name);
        m_hooks.insert(name, set && (it == m_hooks.end() || it.value()));
    }
    // A part the program makes (a null one is a fault of its own) and the hooks it reports.
    template <class Part>
    void Made(const QString& name, const Part& part)
    {
        Need(name + QStringLiteral(" (made)"), part != nullptr);
        if (part) {
            part->ReportHooks(*this);
        }
    }
    [[nodiscard]] const QMap<QString, bool>& Hooks() const { return m_hooks; }

private:
    QMap<QString, bool> m_hooks;
};
