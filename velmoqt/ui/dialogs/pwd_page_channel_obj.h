#pragma once
// The channel object of the settings window's password page, a page of the enterprise server. It
// is registered under the enterprise-app names, but the only request it carries is the
// forgot-password one: the page gets no other way into the client. Main thread; no state.
#include <QObject>
#include <QString>

class PwdPageChannelObj final : public QObject {
    Q_OBJECT

public:
    explicit PwdPageChannelObj(QObject* parent = nullptr);

    Q_INVOKABLE void HandleJsEvent(const QString& eventId, const QString& json);

signals:
    void onJSOpenForgotPwd();
};
