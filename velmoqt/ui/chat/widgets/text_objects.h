#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTextObjectInterface>

class QTextEdit;

// The drawing handlers of the inline objects in rich text (mentions, files and folders, quoted
// replies, remote-help invitations). Each lives as a child of its editor and reads everything it
// draws from the object's character format. Main thread.

// The common ground of the handlers: a QObject that the document layout can take as a handler.
class TextObjectHandler : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    explicit TextObjectHandler(QObject* parent) : QObject(parent) {}
};

class AtTextObject final : public TextObjectHandler {
    Q_OBJECT
public:
    explicit AtTextObject(QObject* parent = nullptr) : TextObjectHandler(parent) {}

    QSizeF intrinsicSize(QTextDocument* doc, int posInDocument, const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int posInDocument,
        const QTextFormat& format) override;
};

// The 340 x 62 cards of files, folders and remote-help invitations.
class CardTextObject : public TextObjectHandler {
    Q_OBJECT
public:
    explicit CardTextObject(QObject* parent) : TextObjectHandler(parent) {}

    QSizeF intrinsicSize(QTextDocument* doc, int posInDocument, const QTextFormat& format) override;
};

class FileTextObject final : public CardTextObject {
    Q_OBJECT
public:
    explicit FileTextObject(QObject* parent = nullptr) : CardTextObject(parent) {}

    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int posInDocument,
        const QTextFormat& format) override;

    // The stored size of the object drawn last.
    [[nodiscard]] int StoredSize() const { return m_fileSize; }

private:
    int m_fileSize = 0;
};

// The least card of a remote-help invitation: the file card's frame with its own icon and two lines.
class RemoteDesktopObject final : public CardTextObject {
    Q_OBJECT
public:
    explicit RemoteDesktopObject(QObject* parent = nullptr) : CardTextObject(parent) {}

    // Tests: the icon comes from path (a missing one leaves its place empty).
    void SetIconPath(const QString& path) { m_iconPath = path; }

    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int posInDocument,
        const QTextFormat& format) override;

private:
    QString m_iconPath = QStringLiteral(":/im_wnd/60000_001.png");
};

// The bar spans the editor that owns it, so it follows the editor's width on the next layout.
class ReplyTextObject final : public TextObjectHandler {
    Q_OBJECT
public:
    explicit ReplyTextObject(QObject* parent = nullptr);

    QSizeF intrinsicSize(QTextDocument* doc, int posInDocument, const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int posInDocument,
        const QTextFormat& format) override;

private:
    [[nodiscard]] int _editWidth(QTextDocument* doc) const;

    QPointer<QTextEdit> m_edit;
};

// Creates the four handlers as children of edit and registers them with its document's layout.
// Call again after the edit is given another document.
void RegisterTextObjects(QTextEdit* edit);
