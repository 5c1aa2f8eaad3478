#pragma once

// A door to the workspace model's private parsers and handlers, for its tests. The handlers run
// on the calling thread, so their signals reach spies on it directly.

#include "workspace_model.h"

struct WorkspaceModelTestAccess {
    CWorkspaceModel& model;

    static bool ParseMenus(const QString& json, AppMenuInfoList& menus)
    {
        return CWorkspaceModel::_parseAppMenuList(json, menus);
    }
    static QString WithLang(const QString& url) { return CWorkspaceModel::_withLang(url); }
    QString AppListJson(const EntAppInfoList& apps) const { return model._buildAppListJson(apps); }
    bool ParsePopWnd(const QByteArray& content, EntAppWebpageWndInfo& record, bool& openInBrowser)
    {
        return model._parseAppPopWndNotice(content, record, openInBrowser);
    }
    bool ParseNotice(const QByteArray& content, int32_t& type, QString& appId, qint64& version)
    {
        return CWorkspaceModel::_parseAppNotice(content, type, appId, version);
    }
    void HandleTransmit(const QByteArray& content) { model._handleTransmit(content); }
    void FetchMenus(const QString& sessId) { model._asyncAppMenuFromNet(sessId); }
};
