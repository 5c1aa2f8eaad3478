// Constants of the login page.
var CONST = {
    loginType: { qrcode: 0, mobile: 1, account: 2, mobilePwd: 3, smsCode: 4, fotgotPwd: 5, chooseEntAccount: 6,
                 fotgotPwdSmsCode: 7, modifyPwd: 8, lockAccountSmsCode: 9, mobileLoginChooseEntAccount: 10 },
    serverType: { cloud: 'cloud', custom: 'custom' },
    errCode: { repeat: 0, unauth: 1, entUnregist: 2, smscodeSend: 11, dns: 100, connectFailed: 101, connectReset: 102,
               paramIsNotEnouth: 103, serverList: 104, accountInvalid: 310, needVerifyCode: 311, needSelectEnt: 312,
               needModifyPwdFirstLogin: 317, ipBanned: 323 },
    qrState: { init: -1, ok: 0, loading: 1, failed: 2, timeout: 3, reloadThreshold: 60 },
    qrLife: 120,
    codeCountdown: 61,
    defaultPort: 7080,
    avatar: { male: './img/200_001a.png', female: './img/200_004a.png' },
    // Stands in the password box for a remembered password; never sent.
    pwdPlaceholder: 'r#7Kq!2v$Wm9@xZ4',
    forgotStatus: { unknown: 1, badRequest: 2, emailCodeNotSent: 21, smsCodeNotSent: 22, codeCheckFailed: 23,
                    accountNotExist: 24, mobileNotBound: 25, emailNotBound: 26, badEmailSettings: 27,
                    badSmsSettings: 28, codeExpired: 29, pwdRecentlyUsed: 30, emailRecoveryOff: 32,
                    smsRecoveryOff: 33, badMobile: 34, badEmail: 35 }
};
