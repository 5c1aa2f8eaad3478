/*
 * Exposes screen capture as C functions with integer and pointer arguments. Parameters go straight
 * into the shared options, while a start only queues the opening of the overlay on the
 * application's thread. One atomic flag spans the time from an accepted start to its completion
 * and turns away starts in between.
 */
#include "capture_kit.h"

#include "capture_options.h"
#include "capture_overlay.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QString>

#include <atomic>

namespace {

// One capture of the kit at a time.
std::atomic<bool> g_running{false};

bool IsTextOption(int index)
{
    return index == 8 || index == 10 || index == screenshot::kCaptions;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) int InitScreenCaptureW(const char16_t*)
{
    return 1;
}

__attribute__((visibility("default"))) int InitCaptureParamW(int index, std::intptr_t value)
{
    QString text;
    // Only for text indexes is the number read as a pointer; null leaves the text empty.
    if (IsTextOption(index) && value != 0) {
        text = QString::fromUtf16(reinterpret_cast<const char16_t*>(value));
    }
    return screenshot::SetOption(index, static_cast<qint64>(value), text) ? 1 : 0;
}

__attribute__((visibility("default"))) int StartScreenCaptureW(const char16_t*, CaptureDoneCallback callback,
                                                               std::intptr_t, std::intptr_t, std::intptr_t,
                                                               std::intptr_t, std::intptr_t, std::intptr_t,
                                                               std::intptr_t)
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    // Without an application the flag is not touched, so a later start can still succeed.
    if (!app || g_running.exchange(true)) {
        return 0;
    }
    QMetaObject::invokeMethod(
        app,
        [callback] {
            const auto done = [callback](bool taken) {
                // Cleared before the callback, so that the callback itself can start the next
                // capture.
                g_running = false;
                if (callback) {
                    callback(taken ? 1 : 0);
                }
            };
            if (!screenshot::CaptureOverlay::Open(done)) {
                done(false);
            }
        },
        Qt::QueuedConnection);
    return 1;
}
}
