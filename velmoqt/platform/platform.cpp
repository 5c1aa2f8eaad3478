/*
 * Gives the core library its platform services and paths. The service getters share one lazy
 * helper and one mutex, so concurrent first requests still get a single object, which the platform
 * keeps alive through its own shared pointer.
 */
#include "platform/platform.h"

#include "native/system/documents_dir.h"
#include "platform/api_client.h"
#include "platform/guid_gen.h"
#include "platform/log_queue.h"
#include "platform/main_loop.h"
#include "platform/serial_task_queue.h"
#include "platform/task_queue.h"
#include "platform/thread_factory.h"

#include <QCoreApplication>
#include <QDir>

CPlatform::CPlatform() = default;

CPlatform::~CPlatform() = default;

std::string CPlatform::GetStorageDir()
{
    return velmo::native::DocumentsDir().toUtf8().toStdString();
}

std::string CPlatform::GetCaBundlePath()
{
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/ca-bundle.crt");
    return QDir::toNativeSeparators(path).toUtf8().toStdString();
}

std::string CPlatform::GetDataDir()
{
    return GetStorageDir();
}

std::shared_ptr<zr_gen::MainLoop> CPlatform::GetMainLoop()
{
    // Goes through the concrete getter, so both getters return the same loop and Quit acts on the
    // one the core library posts to.
    return GetClientMainLoop();
}

std::shared_ptr<CMainLoop> CPlatform::GetClientMainLoop()
{
    return _getOrCreate(m_mainLoop);
}

std::shared_ptr<zr_gen::TaskQueue> CPlatform::GetTaskQueue()
{
    return _getOrCreate(m_taskQueue);
}

std::shared_ptr<zr_gen::SerialTaskQueue> CPlatform::GetSerialTaskQueue()
{
    return _getOrCreate(m_serialTaskQueue);
}

std::shared_ptr<zr_gen::LogQueue> CPlatform::GetLogQueue()
{
    return _getOrCreate(m_logQueue);
}

std::shared_ptr<zr_gen::GuidGen> CPlatform::GetGuidGen()
{
    return _getOrCreate(m_guidGen);
}

std::shared_ptr<zr_gen::ApiClient> CPlatform::GetApiClient()
{
    return _getOrCreate(m_apiClient);
}

std::shared_ptr<zr_gen::ThreadFactory> CPlatform::GetThreadFactory()
{
    return _getOrCreate(m_threadFactory);
}

template <class T>
std::shared_ptr<T> CPlatform::_getOrCreate(std::shared_ptr<T>& slot)
{
    // The lock is held while T is constructed, and it is not recursive: a constructor of T must
    // not request a service from this platform. CMainLoop's constructor, for one, makes pool 0
    // under this lock.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!slot) {
        slot = std::make_shared<T>();
    }
    return slot;
}
