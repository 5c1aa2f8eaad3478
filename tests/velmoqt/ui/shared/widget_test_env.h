#pragma once

// What the shell widget tests share: a model context whose avatar and image folders are a
// temporary folder, and rendering a widget into an image.

#include "model/model_hub.h"

#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

namespace velmo::widget_test {

class FolderContext final : public IModelContext {
public:
    explicit FolderContext(QString dir) : m_dir(std::move(dir)) {}
    std::shared_ptr<CSessionDataMgr> SessionDataMgr() const override { return nullptr; }
    std::shared_ptr<COrgDataMgr> OrgDataMgr() const override { return nullptr; }
    std::shared_ptr<CWorkspaceDataMgr> WorkspaceDataMgr() const override { return nullptr; }
    std::shared_ptr<CSettingDataMgr> SettingDataMgr() const override { return nullptr; }
    std::shared_ptr<CStateDataMgr> StateDataMgr() const override { return nullptr; }
    qint64 GetGid() const override { return 55; }
    QString GetAvatarPath(const QString& name) const override { return m_dir + QLatin1Char('/') + name; }
    QString GetImageDir() const override { return m_dir; }

private:
    QString m_dir;
};

// Installs a FolderContext on a fresh temporary folder for the test's life.
class ScopedFolderContext {
public:
    ScopedFolderContext() { SetModelContext(std::make_shared<FolderContext>(dir.path())); }
    ~ScopedFolderContext() { SetModelContext(nullptr); }
    [[nodiscard]] QString Path(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
};

// The widget as it paints itself on a transparent background, one pixel per logical pixel.
inline QImage Render(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace velmo::widget_test
