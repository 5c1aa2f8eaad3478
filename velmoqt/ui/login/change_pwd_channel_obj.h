#pragma once
// The channel object of the change-password page, a page of the enterprise server shown over
// the login page. It is registered as "JsChannelObj" like the login page's, but the only event
// it carries is "goBackToLogin": a server page gets no way to sign in, change the server or
// remove accounts. Main thread; no state.
#include <QObject>
#include <QString>

class ChangePwdChannelObj final : public QObject {
    Q_OBJECT

public:
    explicit ChangePwdChannelObj(QObject* parent = nullptr);

    Q_INVOKABLE void HandleJsEvent(const QString& eventId, const QString& json);

signals:
    void onGoBackToLoginTab();
};
