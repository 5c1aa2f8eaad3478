/*
 * Drives a screenshot library loaded at run time: one capture at a time, ending with the main
 * window raised and the picture pasted into the text field that asked. The constructor resolves
 * three entry points and configures the library, Shot starts it, and the outcome arrives through a
 * callback. That callback only posts the result to the thread the instance lives on, where
 * _onCaptureDone finishes the job. m_capturing and m_target carry the request across that gap, and
 * the mutex covers only the raiser.
 */
#include "niuniuscreenshot.h"

#include "application_helpers.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

namespace {

QMutex g_raiserMutex;
std::function<void()> g_raiser;

// Kept at namespace scope because _configureKit passes raw pointers into these strings, which stay
// valid after that call returns.
const QString kProductName = QStringLiteral("维墨即时通");
const QString kCaptions = QStringLiteral("方框|椭圆|箭头|画笔|画刷|马赛克|文字|撤销|保存|取消|完成|完成");

} // namespace

CNiuNiuScreenshotInstance* CNiuNiuScreenshotInstance::GetInstance()
{
    static CNiuNiuScreenshotInstance* const instance = [] {
        auto* made = new CNiuNiuScreenshotInstance(KitPath());
        // An object can only be pushed away from its current thread, so the thread that made it
        // moves it here, before anyone else can get the pointer.
        if (QCoreApplication::instance() && made->thread() != QCoreApplication::instance()->thread()) {
            made->moveToThread(QCoreApplication::instance()->thread());
        }
        return made;
    }();
    return instance;
}

QString CNiuNiuScreenshotInstance::KitPath()
{
    return getHelperProgramDir() + QStringLiteral("/libvelmocapture.so");
}

void CNiuNiuScreenshotInstance::SetMainWndRaiser(std::function<void()> raiser)
{
    QMutexLocker lock(&g_raiserMutex);
    g_raiser = std::move(raiser);
}

bool CNiuNiuScreenshotInstance::HasMainWndRaiser()
{
    QMutexLocker lock(&g_raiserMutex);
    return static_cast<bool>(g_raiser);
}

CNiuNiuScreenshotInstance::CNiuNiuScreenshotInstance(const QString& kitPath) : m_kit(kitPath)
{
    if (m_kit.load()) {
        m_init = reinterpret_cast<InitFn>(m_kit.resolve("InitScreenCaptureW"));
        m_setParam = reinterpret_cast<ParamFn>(m_kit.resolve("InitCaptureParamW"));
        m_start = reinterpret_cast<StartFn>(m_kit.resolve("StartScreenCaptureW"));
    }
    // All three entry points are needed. If one is missing, m_start is cleared, so IsKitLoaded
    // reports false and Shot refuses.
    if (m_init && m_setParam && m_start) {
        _configureKit();
    } else {
        m_start = nullptr;
        ZLOG_ERROR << "Load " << kitPath << " failed! " << m_kit.errorString();
    }
    ZLOG_INFO << "screenshot kit: " << kitPath;
}

void CNiuNiuScreenshotInstance::_configureKit()
{
    m_init(u"");
    const auto text = [](const QString& value) { return reinterpret_cast<std::intptr_t>(value.utf16()); };
    const std::pair<int, std::intptr_t> params[] = {
        {1, 2}, {2, 0}, {3, 255}, {4, 0xFFAE00}, {5, 240}, {8, text(kProductName)},
        {9, 0xFFFFFF}, {10, text(kProductName)}, {25, text(kCaptions)}, {6, 1},
    };
    for (const auto& [index, value] : params) {
        m_setParam(index, value);
    }
}

bool CNiuNiuScreenshotInstance::Shot(QTextEdit* target)
{
    if (m_capturing) {
        ZLOG_INFO << "It's screenshotting";
        return false;
    }
    if (!m_start) {
        ZLOG_WARNING << "no screenshot kit, capture not started";
        return false;
    }
    // Set before the start call, so that a second Shot is refused even if the kit runs an event
    // loop inside it.
    m_capturing = true;
    m_target = target;
    if (m_start(u"", &CNiuNiuScreenshotInstance::_onKitDone, 0, 0, 0, 0, 0, 0, 0) == 0) {
        // The kit will not call back: stay usable.
        ZLOG_WARNING << "the screenshot kit refused to start";
        m_capturing = false;
        m_target.clear();
        return false;
    }
    return true;
}

void CNiuNiuScreenshotInstance::_onKitDone(int result)
{
    CNiuNiuScreenshotInstance* instance = GetInstance();
    // Nothing else happens on the kit's thread.
    QMetaObject::invokeMethod(instance, [instance, result] { instance->_onCaptureDone(result); },
                              Qt::QueuedConnection);
}

void CNiuNiuScreenshotInstance::_onCaptureDone(int result)
{
    // The raiser is copied under the lock and called after it is released: a raiser that called
    // SetMainWndRaiser would otherwise deadlock on this non-recursive mutex.
    std::function<void()> raiser;
    {
        QMutexLocker lock(&g_raiserMutex);
        raiser = g_raiser;
    }
    if (raiser) {
        raiser();
    }
    // The window is raised whatever the result, but only result 1 with a living target pastes. A
    // hotkey capture has a null target and ends with the raise.
    if (result == 1 && m_target) {
        m_target->setFocus();
        m_target->paste();
        m_target->setFocus();
    }
    m_target.clear();
    m_capturing = false;
}
