#pragma once

#include "platform/delayed_thread_pool.h"

#include <QMutex>
#include <QObject>

#include <deque>

// Pool 0: its one worker hands each due task to the Qt main thread, where executeAllActions runs
// them in the order they were handed over. The object must live on the main thread.
class CMainThreadPool final : public QObject, public CDelayedThreadPool {
    Q_OBJECT

public:
    explicit CMainThreadPool(QThread::Priority priority);
    // Worker thread.
    void PostToMainThread(IRunable* task) override;

signals:
    void taskAdded();

public slots:
    // Main thread.
    void executeAllActions();

private:
    QMutex m_mainThreadMutex;
    std::deque<IRunable*> m_mainThreadTasks;
};
