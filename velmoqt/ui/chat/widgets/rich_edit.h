#pragma once

// The chat widgets' folder (ui/chat/widgets/): the message text view, the input editor, the
// emoticon window, the member lists, the session settings dialog and the painted tips.

#include <QList>
#include <QMap>
#include <QTextEdit>
#include <QUrl>

#include <memory>

class QMovie;
struct UISegment;

// The one relay through which every message text view and message item of the process tells the
// others about its presses, moves and releases, so that a drag across several bubbles of one list
// selects them all. Main thread.
class CRichEditCenter final : public QObject {
    Q_OBJECT
public:
    static CRichEditCenter* GetInstance();

    // Set while a drag selects across bubbles: the next Copy becomes a copy of whole messages.
    void SetCrossSelecting(bool crossSelecting) { m_crossSelecting = crossSelecting; }
    [[nodiscard]] bool IsCrossSelecting() const { return m_crossSelecting; }

signals:
    // parent names the list that holds the sender; textEdit is null for a press outside any view.
    void textEditFocused(QTextEdit* textEdit, bool isIn, bool isFromRichEdit, QWidget* parent, QMouseEvent* event);
    void textEditMoved(QTextEdit* textEdit, bool isFromRichEdit, QWidget* parent, QMouseEvent* event);
    void onMultiCopy();
    void onChangeToMultiSelect(); // own: a selection across bubbles stays a selection; it does not enter multi-select
    void onToBeSelectAll(); // own: each bubble takes its whole text on its own release
    void onSelectMsgContentMoved(QTextEdit* textEdit);

private:
    CRichEditCenter() = default;

    bool m_crossSelecting = false;
};

// The read-only text of a message bubble, of the broadcast and system-message viewer and of the
// notification card. It animates emoticons and reports clicks on pictures, quoted replies and
// links; opening a link is left to the receivers. Main thread.
class CRichEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit CRichEdit(QWidget* parent = nullptr);

    // An emoticon segment at the text cursor; other segments are ignored.
    void InsertSysFace(const std::shared_ptr<UISegment>& segment);
    // One animation per emoticon file and view, whatever the number of its pictures.
    void AddAnimation(const QString& file);
    void StartLoadingAnimation();
    void InsertAnnouncementTitle();
    void SetRawText(const QString& text) { m_rawText = text; }
    [[nodiscard]] QString RawText() const { return m_rawText; }
    void ResetSelection();
    [[nodiscard]] bool IsSelected() const { return m_selected; }

    // For tests and the benchmark: the movies feeding this view's pictures.
    [[nodiscard]] QList<QMovie*> Movies() const { return m_movieNames.keys(); }

signals:
    void onCopyImgAction();
    void onSaveAsAction();
    void onReCallAction();
    void onForwardOneMsg();
    void onMultiSelectAction(QPoint pos);
    void onSaveAsEmojiAction();
    void onSaveToNetDiskAction();
    void onOpenLinkAction(QString url);
    void onUIMsgLinkSingleSignOn(int openMode, QString url, int application);
    void onImgClicked();
    void onReplyMsgClicked();
    void onCopyAction();
    void onDeleteFailedMsg();
    void onDeleteMsg();
    void onReSendMsg();
    void onMsgTextItemMenu(QPoint pos);

public slots:
    void _onTextEditFocused(QTextEdit* textEdit, bool isIn, bool isFromRichEdit, QWidget* parent, QMouseEvent* event);
    void _onTextEditMoved(QTextEdit* textEdit, bool isFromRichEdit, QWidget* parent, QMouseEvent* event);
    void _onEmotionImageFrameChange(int frame);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    [[nodiscard]] QWidget* _list() const;
    [[nodiscard]] bool _broadcasts() const;
    // The document position of the character exactly under a viewport point, or -1.
    [[nodiscard]] int _hitCharacter(const QPoint& viewportPos) const;
    [[nodiscard]] QTextCharFormat _formatAt(int position) const;
    // The nearest document position to a point on the screen.
    [[nodiscard]] int _positionAtGlobal(const QMouseEvent* event) const;
    void _watchMovie(QMovie* movie, const QUrl& name);

    int m_anchor = 0;
    QString m_rawText;
    QMovie* m_loadingMovie = nullptr;
    bool m_selected = false;
    QList<QUrl> m_animationNames;
    QMap<QMovie*, QUrl> m_movieNames;
    bool m_leftButtonDown = false;
};
