#pragma once

// The records of the login subsystem: one remembered or typed-in login, a list of them, and the
// answer to "may the forgot-password flow open". Plain values: any thread.

#include <QMetaType>
#include <QString>
#include <QVector>

struct LoginInfo {
    int32_t loginType = 0; // the core library's last login kind of the account, 0 when none
    bool rememberPassword = false;
    bool autoLogin = false;
    bool isAuthed = false; // its credentials are stored: it signed in here before
    qint64 gid = 0;
    int32_t gender = 0;
    QString buin; // decimal text
    QString account;
    QString chsName;
    QString mobile; // digits only
    QString phone;  // digits only
    QString email;
    QString password; // as typed; never filled from stored data
    int32_t orgId = 0;
    int32_t reserved = 0;
    QString entName;
    int32_t serverVer = 0;
    QString serverType;
    QString outerHost;
    QString innerHost;
    int32_t port = 0;
};
using LoginInfoList = QVector<LoginInfo>;

enum E_FORGOT_PWD_PERMISSION {
    FORGOT_PWD_ALLOWED = 0,
    FORGOT_PWD_SERVER_TOO_OLD = 1,
    FORGOT_PWD_DISABLED = 2,
    FORGOT_PWD_REQUEST_FAILED = 3,
};

Q_DECLARE_METATYPE(LoginInfo)
Q_DECLARE_METATYPE(LoginInfoList)
