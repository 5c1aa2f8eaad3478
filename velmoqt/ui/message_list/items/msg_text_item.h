#pragma once

// The cell of text and rich-text messages (and the fallback of kinds without a cell of their own):
// the message in a read-only rich text view inside a bubble, with links, emoticons, pictures,
// link cards, mentions and the quote of a reply. Links open only as the link rules allow, and
// only pictures this item put in from the image folder open in the viewer. Main thread.

#include "msg_base_item.h"

#include <QSet>

class CRichEdit;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

class CMsgTextItem : public IMsgBaseItem {
    Q_OBJECT

public:
    static constexpr const char* kLeftId = "CMsgTextLeftItem";
    static constexpr int kGroupPictureWidth = 272;
    static constexpr int kGroupPictureHeight = 160;

    // How a text was fitted: the width the view leaves it, the width it wraps at (its widest line,
    // the bubble shrinks to it) and its document's height there.
    struct Fit {
        int width = -1;
        int wrap = -1;
        qreal height = -1;
    };

    CMsgTextItem(QWidget* parent, const QString& reuseIdentifier);

    // Fills the view from msg's segments; may set msg's file path. Downloads a missing picture only
    // when not measuring. A text too long for a bubble shows its start and a link that opens the
    // whole text (the plain text) in a viewer. measured: the fit an item measuring the same
    // message found; the text is then laid out once, at its wrap width, where it would otherwise
    // be laid out at the full width first to find it.
    void SetContent(CMsgInfo& msg, bool measureOnly, const Fit& measured);
    void SetContent(CMsgInfo& msg, bool measureOnly) { SetContent(msg, measureOnly, Fit()); }
    // What SetContent does beyond measuring, for a text it measured: asks for a missing picture.
    void FetchMissingPicture(CMsgInfo& msg);
    // The fit of the last UpdateSize.
    [[nodiscard]] Fit LastFit() const;
    void SetSimpleText(const QString& text);

    QString GetReqId() override { return m_reqId; }
    void SetReqId(const QString& reqId) override { m_reqId = reqId; }
    QSize UpdateSize(QSize viewSize) override;
    void SetSenderId(qint64 gid) override { m_senderGid = gid; }
    bool IsTextItem() override { return true; }
    QString GetPlainText() override { return m_plainText; }
    bool HasSelection() override;
    void ClearSelection() override;
    void SetAvatarVisible(bool visible) override;
    void SetNameVisible(bool visible) override;
    bool IsAvatarVisible() override;
    bool IsNameVisible() override;
    void SetPlainText(QString text) override;
    void SetAuxText(const QString& text) override { m_auxText = text; }
    void StartLoadingAnimation(bool unused) override;
    QString GetSelectedText() override;
    bool IsAllTextSelected() override;
    QTextEdit* GetTextEdit() override;
    QLabel* GetStateLabel() override { return m_stateLabel; }
    QLabel* GetAvatarLabel() override { return m_avatarLabel; }
    QWidget* GetMultiSelectWidget() override { return m_multiSelectWidget; }
    QCheckBox* GetCheckBox() override { return m_checkBox; }
    QAbstractButton* GetReceiptButton() override;
    QLabel* GetNameLabel() override { return m_nameLabel; }

    [[nodiscard]] CRichEdit* RichEdit() const { return m_richEdit; }
    // The pictures this item put in (their local paths), the only ones a click opens.
    [[nodiscard]] const QSet<QString>& InsertedPictures() const { return m_pictures; }

signals:
    void onMultiCopy();
    void onTotalMsgViewClick(); // own: a plain click in the read-only history list, which has nothing to do
    void onOpenLinkAction(QString url);

private slots:
    void _onAvatarChanged(QString sessionId, qint64 gid);
    void _onMsgTextItemMenu(QPoint pos);
    void _onImgClicked();
    void _onReSendMsg();
    void _onDeleteMsgAction();
    void _onCopyAction();
    void _onReplyMsgClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void _buildLeft();
    void _buildRight();
    void _addAvatarColumn(QHBoxLayout* row);
    // Pictures in a group list are shown in the smaller box; records what was inserted.
    void _fitPictures(const CMsgInfo& msg, bool group);
    [[nodiscard]] bool _isOwn();
    // Empties the bubble for a new text.
    void _clearText();
    // Breaks lines anywhere when the text holds a run too long to lay out word by word.
    void _setLayoutOptions();
    void _showWholeText();
    // Whether a click may open this path in the viewer: a picture of this item, in the image folder.
    [[nodiscard]] bool _mayOpenPicture(const QString& path) const;
    [[nodiscard]] QWidget* _list() const { return parentWidget(); }

    qint64 m_senderGid = 0;
    QString m_plainText;
    QString m_auxText;
    QString m_reqId;
    QLabel* m_avatarLabel = nullptr;
    QLabel* m_nameLabel = nullptr;
    CRichEdit* m_richEdit = nullptr;
    QLabel* m_stateLabel = nullptr;
    QWidget* m_multiSelectWidget = nullptr;
    QCheckBox* m_checkBox = nullptr;
    QPushButton* m_receiptButton = nullptr;
    QVBoxLayout* m_topLayout = nullptr;
    QSet<QString> m_pictures;
    // The wrap width the current text was last fitted to; -1 after the text changed.
    int m_fitWidth = -1;
    // The full wrap width of the last fit (before the bubble shrinks to its text): a new text is
    // laid out at it straight away rather than at the last text's own width.
    int m_wrapWidth = -1;
    // The fit the current text was laid out for (SetContent's measured), checked by UpdateSize.
    Fit m_expectedFit;
};
