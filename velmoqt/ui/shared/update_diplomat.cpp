#include "update_diplomat.h"

#include "model_hub.h"
#include "platform/app_paths.h"

#include <QSettings>
#include <QTextCodec>

namespace {

constexpr char kGroup[] = "INFO";

QString Key(const char* name)
{
    return QStringLiteral("%1/%2").arg(QLatin1String(kGroup), QLatin1String(name));
}

// The updater reads and writes the file in the system's own encoding.
void UseSystemCodec(QSettings& settings)
{
    if (QTextCodec* codec = QTextCodec::codecForName("System")) {
        settings.setIniCodec(codec);
    }
}

} // namespace

CUpdateDiplomat::CUpdateDiplomat(QObject* parent) : QObject(parent) {}

QString CUpdateDiplomat::UpdateSvrInfoPath()
{
    return GetUpgradeDir() + QStringLiteral("updateSvrInfo.ini");
}

void CUpdateDiplomat::_onLoginDone(qint64)
{
    _writeUpdateSvrInfo();
}

void CUpdateDiplomat::_writeUpdateSvrInfo()
{
    const auto context = GetModelContext();
    if (!context) {
        return;
    }
    MakePrivateDir(GetUpgradeDir());
    QSettings settings(UpdateSvrInfoPath(), QSettings::IniFormat);
    UseSystemCodec(settings);
    settings.setValue(Key("host"), context->GetLoginHost());
    settings.setValue(Key("port"), QString::number(context->GetLoginPort()));
    settings.setValue(Key("buin"), QString::number(context->GetBuin()));
    settings.setValue(Key("gid"), QString::number(context->GetGid()));
}

QString CUpdateDiplomat::GetNewVersion()
{
    const auto context = GetModelContext();
    if (!context) {
        return {};
    }
    QSettings settings(UpdateSvrInfoPath(), QSettings::IniFormat);
    UseSystemCodec(settings);
    if (settings.value(Key("buin")).toString() != QString::number(context->GetBuin())) {
        return {};
    }
    return settings.value(Key("version")).toString();
}
