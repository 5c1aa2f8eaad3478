#pragma once

#include "record_text.h"

#include <QJsonObject>
#include <QMetaType>
#include <QString>

#include <cstdint>
#include <vector>

struct UserCustomAttr {
    QString key;
    QString name;
    QString value;
    bool check = false;
};

// One organisation user; also the sender record inside every message. A value type, not
// synchronised: each thread works on its own copy.
class CUserInfo final {
public:
    // Fills the fields named after the user object's keys (an absent key gives 0 or an empty
    // text); the gid may be a number or a numeric string. Presence, position, the custom
    // attributes and the two flags are left alone: other readers fill them.
    void ParseFromJson(const QJsonObject& object);

    qint64 gid = 0;
    QString account = kEmptyText;
    QString chsName = kEmptyText;
    QString engName = kEmptyText;
    int32_t gender = 0;
    int32_t orgId = 0;
    QString mobile = kEmptyText;
    QString phone = kEmptyText;
    QString shortCode; // null until read
    QString email = kEmptyText;
    int32_t state = 0; // presence, filled by the session model
    int32_t sortId = 0;
    QString position = kEmptyText;
    std::vector<UserCustomAttr> customAttrs;
    bool isDeleted = false;
    bool isLeft = false; // from "leave", else "deleted"

    // A colleague who left the enterprise (the "Dimission" tag): both flags, never one alone.
    [[nodiscard]] bool HasLeft() const { return isDeleted && isLeft; }
};

using CUserInfoList = std::vector<CUserInfo>;

Q_DECLARE_METATYPE(CUserInfo)
Q_DECLARE_METATYPE(CUserInfoList)
