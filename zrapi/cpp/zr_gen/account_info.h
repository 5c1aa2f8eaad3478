#pragma once

#include <cstdint>
#include <string>

namespace zr_gen {

// The account that the current sign-in works with, or one remembered on this machine, as the
// client reads it. Any thread.
class AccountInfo {
public:
    virtual ~AccountInfo() = default;
    virtual bool IsAuthed() = 0;
    virtual int32_t Buin() = 0;
    virtual int64_t Gid() = 0;
    virtual std::string Account() = 0;
    virtual std::string Mobile() = 0;
    virtual std::string ChsName() = 0;
    virtual std::string EngName() = 0;
    virtual std::string Phone() = 0;
    virtual std::string Email() = 0;
    virtual int32_t Gender() = 0;
    virtual int32_t OrgId() = 0;
    virtual std::string IdentifyToken() = 0;
    virtual std::string QrCodeUuid() = 0;
    virtual std::string QrLoginKey() = 0;
    virtual int32_t LoginType() = 0;
    virtual bool IsAutoLogin() = 0;
    virtual bool IsRememberPassword() = 0;
    virtual std::string LoginName() = 0;
    virtual int64_t LastLoginTime() = 0;
    virtual int32_t ServerVer() = 0;
    virtual std::string ServerType() = 0;
};

} // namespace zr_gen
