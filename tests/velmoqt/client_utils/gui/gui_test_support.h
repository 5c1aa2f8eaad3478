#pragma once

#include "client_utils/app_context.h"
#include "core/log_message.h"
#include "data/record_context.h"
#include "../log_capture.h"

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
