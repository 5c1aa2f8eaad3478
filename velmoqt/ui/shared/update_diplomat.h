#pragma once

// Keeps the file through which the outside updater learns which server and account to ask and
// the client learns whether the updater found a newer version: GetUpgradeDir() +
// "updateSvrInfo.ini", group "INFO" ("host", "port", "buin", "gid" written here after each
// sign-in, "version" written by the updater). Main thread.

#include <QObject>
#include <QString>

class CUpdateDiplomat final : public QObject {
    Q_OBJECT

public:
    explicit CUpdateDiplomat(QObject* parent = nullptr);

    [[nodiscard]] static QString UpdateSvrInfoPath();
    // "INFO/version" when "INFO/buin" is the signed-in enterprise, otherwise empty.
    [[nodiscard]] static QString GetNewVersion();

public slots:
    // Connected to the login model's sign-in signal; the gid is not used.
    void _onLoginDone(qint64 gid);

private:
    void _writeUpdateSvrInfo();
};
