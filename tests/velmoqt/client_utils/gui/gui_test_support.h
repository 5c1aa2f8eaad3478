#pragma once

#include "client_utils/app_context.h"
#include "core/log_message.h"
#include "core/log_queue_holder.h"
#include "data/record_context.h"
#include "zr_gen/log_queue.h"

#include <QDir>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace guitest {

// Collects the log lines written while it lives.
class LogCapture {
public:
    LogCapture() { zr::LogQueueHolder::GetInstance()->SetLogQueue(m_queue); }
    ~LogCapture() { zr::LogQueueHolder::GetInstance()->SetLogQueue(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // True when a line of the level contains text.
    bool Has(int32_t level, const std::string& text) const { return m_queue->Has(level, text); }

private:
    class Queue final : public zr_gen::LogQueue {
    public:
        void Log(int32_t level, const std::string& text) override
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_lines.push_back({level, text});
        }
        std::string GetLogFilePath() override { return {}; }
        void Stop() override {}
        bool Has(int32_t level, const std::string& text)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (const auto& line : m_lines) {
                if (line.first == level && line.second.find(text) != std::string::npos) {
                    return true;
                }
            }
            return false;
        }

    private:
        std::mutex m_mutex;
        std::vector<std::pair<int32_t, std::string>> m_lines;
    };
    std::shared_ptr<Queue> m_queue = std::make_shared<Queue>();
};

// A signed-in user whose image folder is a fresh temporary folder, for the life of the object.
class SignedInUser {
public:
    explicit SignedInUser(qint64 gid = 42)
    {
        m_images = m_dir.path() + QStringLiteral("/image");
        QDir().mkpath(m_images);
        ClientUtils::SetAppContext(std::make_shared<App>(m_images));
        SetRecordContext(std::make_shared<Record>(gid));
    }
    ~SignedInUser()
    {
        ClientUtils::SetAppContext(nullptr);
        SetRecordContext(nullptr);
    }
    SignedInUser(const SignedInUser&) = delete;
    SignedInUser& operator=(const SignedInUser&) = delete;

    QString ImageDir() const { return m_images; }
    QString Root() const { return m_dir.path(); }

private:
    class App final : public ClientUtils::IAppContext {
    public:
        explicit App(QString images) : m_images(std::move(images)) {}
        QString GetDbDir() const override { return QString(); }
        QString GetImageDir() const override { return m_images; }

    private:
        QString m_images;
    };
    class Record final : public IRecordContext {
    public:
        explicit Record(qint64 gid) : m_gid(gid) {}
        qint64 SignedInGid() const override { return m_gid; }
        QString SignedInChsName() const override { return QString(); }
        QString SignedInAccount() const override { return QString(); }
        QString LangCode() const override { return QStringLiteral("en-us"); }
        QString LangVariant() const override { return QStringLiteral("english"); }

    private:
        qint64 m_gid;
    };

    QTemporaryDir m_dir;
    QString m_images;
};

// A picture saved in a format chosen by the file name's suffix.
inline void SavePicture(const QString& path, const QSize& size, const QColor& color = Qt::darkCyan)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    ASSERT_TRUE(image.save(path)) << path.toStdString();
}

} // namespace guitest
