/*
 * Derives the signed-in user's folders from the database folder a context reports, and keeps the
 * installed context in one process-wide slot behind a mutex. GetAppContext returns a shared copy,
 * so the context a caller holds outlives a later SetAppContext.
 */
#include "app_context.h"

#include <mutex>

namespace ClientUtils {

namespace {

std::mutex g_mutex;
std::shared_ptr<IAppContext> g_context;

} // namespace

QString IAppContext::GetUserDataDir() const
{
    // "/u/7/db" gives "/u/7"; any other ending gives an empty text, which leaves the folders
    // derived from it empty too.
    const QString dbDir = GetDbDir();
    const QString suffix = QStringLiteral("/db");
    return dbDir.endsWith(suffix) ? dbDir.left(dbDir.size() - suffix.size()) : QString();
}

QString IAppContext::GetCommonDir() const
{
    const QString dataDir = GetUserDataDir();
    return dataDir.isEmpty() ? QString() : dataDir + QStringLiteral("/common");
}

QString IAppContext::GetRecvFilePath() const
{
    const QString dataDir = GetUserDataDir();
    return dataDir.isEmpty() ? QString() : dataDir + QStringLiteral("/file");
}

qint64 IAppContext::GetGid() const
{
    return 0;
}

void SetAppContext(std::shared_ptr<IAppContext> context)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_context = std::move(context);
}

std::shared_ptr<IAppContext> GetAppContext()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_context;
}

} // namespace ClientUtils
