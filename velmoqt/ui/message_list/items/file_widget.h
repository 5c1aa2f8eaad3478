#pragma once

// The painted file card of file and poll messages: icon, the cut file name, the size, and a state
// text or, while a transfer runs, a progress fill with speed and remaining time. Main thread.

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <vector>

class CFileWidget : public QWidget {
    Q_OBJECT

public:
    static constexpr int kFillWidth = 340; // the progress fill at 100 %
    static constexpr const char* kBadge = ":/commonwidget/hd/20000_004@2x.png";

    explicit CFileWidget(QWidget* parent = nullptr);

    void SetState(int state, bool reserved, bool localReady, bool isFolder);
    void SetProgress(int percent, const QString& speedText, const QString& remainText, int state);
    // The work before the bytes move (a file read or compressed for its upload), shown in place of
    // the speed with how far it got; empty while the bytes move.
    void SetProgressPhase(const QString& phase);
    [[nodiscard]] const QString& ProgressPhase() const { return m_phase; }
    // What the card's progress line says (the texts of a running transfer), also its accessible
    // description while it runs; empty when no transfer runs.
    [[nodiscard]] QString ProgressText() const;
    void SetFileName(const QString& name, const QRect& rect);
    void SetSizeText(const QString& text);
    void SetIconPath(const QString& path);
    void SetCardHeight(int height);
    void SetHighlightOnClick(bool on) { m_highlightOnClick = on; }
    void SetIsSelf(bool self) { m_isSelf = self; }
    void SetMenuHighlight();
    void ClearMenuHighlight();

    // The state line the card shows for a file state (empty: none); limitBytes for state 13.
    [[nodiscard]] static QString StateText(int state, bool isFolder, qint64 limitBytes);
    void SetUploadLimit(qint64 bytes) { m_uploadLimit = bytes; }
    // A footer under a separator: the card's source (a label and its small icon at the right).
    void SetFooter(const QString& label, const QString& iconPath);
    [[nodiscard]] const QString& FooterLabel() const { return m_footerLabel; }
    // A strip of count buttons (1 to 4) along the bottom 40 pixels: its separator and dividers.
    void SetButtonStrip(int count);
    // The strip's cell width and the x of its dividers, for count buttons on a card width wide.
    [[nodiscard]] static std::vector<int> StripDividers(int width, int count);

    [[nodiscard]] int State() const { return m_state; }
    [[nodiscard]] float Progress() const { return m_progress; }
    [[nodiscard]] bool IsLocalReady() const { return m_localReady; }
    [[nodiscard]] const QString& FileName() const { return m_fileName; }
    [[nodiscard]] const QString& SizeText() const { return m_sizeText; }
    [[nodiscard]] const QString& IconPath() const { return m_iconPath; }
    [[nodiscard]] int CardHeight() const { return m_cardHeight; }
    [[nodiscard]] bool IsHighlighted() const { return m_highlighted; }

signals:
    void onMultiSelectAction(QPoint pos);
    void onShowFileContextMenu(int fileState);
    void onItemClicked();
    void onDeleteMsg();
    void onDeleteFailedMsg();
    void onReSendMsg();
    void onForwardOneMsg();
    void onStartDragFile();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void _setHighlight(bool on);
    [[nodiscard]] bool _running() const;
    // The accessible description: the progress line while a transfer runs, else the size.
    void _describe();

    int m_state = 0;
    bool m_highlightOnClick = true;
    QString m_fileName;
    QRect m_nameRect;
    QString m_sizeText;
    int m_cardHeight = 58;
    QString m_iconPath;
    bool m_reserved = false;
    bool m_isFolder = false;
    float m_progress = 0;
    QString m_speedText;
    QString m_remainText;
    QString m_phase;
    int m_speedWidth = 0;
    QColor m_background = Qt::white;
    bool m_localReady = true;
    bool m_highlighted = false;
    bool m_isSelf = false;
    QPoint m_pressPos;
    qint64 m_uploadLimit = 0;
    QString m_footerLabel;
    int m_stripCount = 0;
    QString m_footerIcon;
};
