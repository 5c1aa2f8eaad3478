// Reads the system clipboard as another program would and prints what it offers as one JSON
// object: the formats, the copied-files payload, text, URLs, HTML and the picture's size.
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QUrl>

#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    QJsonObject out;
    if (data) {
        out.insert(QStringLiteral("formats"), QJsonArray::fromStringList(data->formats()));
        out.insert(QStringLiteral("gnome"), QString::fromUtf8(data->data(QStringLiteral("x-special/gnome-copied-files"))));
        out.insert(QStringLiteral("mate"), QString::fromUtf8(data->data(QStringLiteral("x-special/mate-copied-files"))));
        out.insert(QStringLiteral("text"), data->hasText() ? data->text() : QString());
        out.insert(QStringLiteral("html"), data->hasHtml() ? data->html() : QString());
        QJsonArray urls;
        for (const QUrl& url : data->urls()) {
            urls.append(url.toString());
        }
        out.insert(QStringLiteral("urls"), urls);
        const QImage image = data->hasImage() ? qvariant_cast<QImage>(data->imageData()) : QImage();
        out.insert(QStringLiteral("imageWidth"), image.width());
        out.insert(QStringLiteral("imageHeight"), image.height());
    }
    std::fputs(QJsonDocument(out).toJson(QJsonDocument::Compact).constData(), stdout);
    return data ? 0 : 1;
}
