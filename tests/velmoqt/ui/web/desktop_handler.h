#pragma once
// Stands in for the desktop's URL handlers for the length of a test and records what reached them.
#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QUrl>

class DesktopHandler final : public QObject {
    Q_OBJECT

public:
    DesktopHandler()
    {
        for (const char* scheme : kSchemes) {
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "Open");
        }
    }
    ~DesktopHandler() override
    {
        for (const char* scheme : kSchemes) {
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
        }
    }

    QList<QUrl> opened;

public slots:
    void Open(const QUrl& url) { opened.append(url); }

private:
    static constexpr const char* kSchemes[] = {"http", "https", "mailto", "file", "ftp", "zurizov"};
};

