#pragma once

// The one object of the client that talks to the screenshot kit ("libvelmocapture.so" in the
// helper program folder, loaded at run time): loads and configures it once, starts a capture for
// a chat input or for the hotkey, and when the kit reports a picture on the clipboard raises the
// main window and pastes it into the input that asked. One capture at a time in the process.
// Main thread; the kit's completion may come from any thread and is handed to the main thread.

#include <QLibrary>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTextEdit>

#include <cstdint>
#include <functional>

class CNiuNiuScreenshotInstance final : public QObject {
    Q_OBJECT

public:
    // The process-wide instance, made with the kit of KitPath() on the first call and never
    // destroyed. Safe to reach from any thread; it lives on the application's thread.
    static CNiuNiuScreenshotInstance* GetInstance();
    // getHelperProgramDir() + "/libvelmocapture.so".
    [[nodiscard]] static QString KitPath();
    // Shows and raises the main window; set by the application. Main thread.
    static void SetMainWndRaiser(std::function<void()> raiser);
    [[nodiscard]] static bool HasMainWndRaiser();

    // Loads the kit at kitPath. Completions always go to the process-wide instance.
    explicit CNiuNiuScreenshotInstance(const QString& kitPath);

    // Starts a capture for target (null for the hotkey). False while a capture runs, when the kit
    // did not load, or when it refused to start.
    bool Shot(QTextEdit* target);

    [[nodiscard]] bool IsKitLoaded() const { return m_start != nullptr; }
    [[nodiscard]] bool IsCapturing() const { return m_capturing; }

private:
    using InitFn = int (*)(const char16_t*);
    using ParamFn = int (*)(int, std::intptr_t);
    using DoneFn = void (*)(int);
    using StartFn = int (*)(const char16_t*, DoneFn, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t,
                            std::intptr_t, std::intptr_t, std::intptr_t);

    static void _onKitDone(int result);
    void _onCaptureDone(int result);
    void _configureKit();

    QLibrary m_kit;
    InitFn m_init = nullptr;
    ParamFn m_setParam = nullptr;
    StartFn m_start = nullptr;
    bool m_capturing = false;
    // Guarded: the chat window may close while the user picks a region.
    QPointer<QTextEdit> m_target;
};
