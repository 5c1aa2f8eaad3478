#pragma once

#include <memory>

namespace zr {

class AccountMgr;
class AuthLogicPort;
class DnsMgr;
class QrLogicPort;

// Makes the two logic objects of a generation that own a connection. The facade asks it each time
// it replaces its logic objects; tests hand the facade one that makes fakes. Any thread.
class LogicFactory {
public:
    virtual ~LogicFactory() = default;
    virtual std::shared_ptr<AuthLogicPort> CreateAuthLogic(const std::shared_ptr<DnsMgr>& dnsMgr,
                                                           const std::shared_ptr<AccountMgr>& accountMgr) = 0;
    virtual std::shared_ptr<QrLogicPort> CreateQrLogic(const std::shared_ptr<DnsMgr>& dnsMgr,
                                                       const std::shared_ptr<AccountMgr>& accountMgr) = 0;

    // Over zr::AuthLogic and zr::QrLogic.
    static std::shared_ptr<LogicFactory> Default();
};

} // namespace zr
