#pragma once

// The one receiver of the file transfers' progress. The core library's transfers report on the
// thread that runs them (download and upload queues, the worker pool), several at once; the file
// model adds its own busy reports (a file being hashed, a folder being zipped). Reports are
// thinned out per file id and leave as the signal onProgress, emitted on the reporting thread:
// main-thread receivers get it queued.
//
// Made by the file model (a QObject of the main thread); OnProgress may be called on any thread.

#include "zr_gen/cipher_http_callback.h"

#include <QMap>
#include <QObject>
#include <QString>

#include <functional>
#include <mutex>
#include <string>

class CHttpCallback final : public QObject, public zr_gen::CipherHttpCallback {
    Q_OBJECT

public:
    // What a report stands for (the last argument of OnProgress and onProgress).
    enum ProgressKind : int32_t {
        kProgressTransfer = 0, // the amounts are meaningful
        kProgressZip = 1, // a folder is being zipped, or a file compressed before its upload
        kProgressHash = 3, // a file is being hashed before its upload
    };
    static constexpr qint64 kReportIntervalMs = 500;
    // With more transfers than kBusyTransfers tracked, each reports at most this often.
    static constexpr qint64 kBusyReportIntervalMs = 1000;
    static constexpr int kBusyTransfers = 10;

    CHttpCallback();

    // Milliseconds since the epoch; tests replace it. Set before any report.
    // own: the wall clock when empty; tests set their own
    void SetClock(std::function<qint64()> nowMs);

    void OnProgress(const std::string& reqId, const std::string& fileId, double downloadTotal, double downloaded,
                    double uploadTotal, double uploaded, bool isUpload, int32_t kind) override;

signals:
    // percent 0..100; speedSize like "1.50MB/s" and evaluateSpentTime "hh:mm:ss", both empty for
    // busy reports and for the final 100. A busy report's percent is how far the hashing or the
    // compressing got (0 when its reporter does not say), at most 99.
    void onProgress(QString reqId, QString fileId, int percent, QString speedSize, QString evaluateSpentTime,
                    bool isUpload, int state);

private:
    struct Stamp {
        qint64 lastMs = 0;
        qint64 lastBytes = 0;
    };

    [[nodiscard]] qint64 _nowMs() const;

    std::function<qint64()> m_clock;
    mutable std::mutex m_mutex; // guards m_stamps
    QMap<std::string, Stamp> m_stamps; // by file id: the last report passed on
};
