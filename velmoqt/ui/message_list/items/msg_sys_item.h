#pragma once

// Broadcasts and system messages in a message list: a white panel with the read mark, the title
// (bold while unread) and a summary of about three lines; a left click asks for the message to be
// opened. The summary widget also paints the three digest lines of a chat-record card. Main thread.

#include "msg_base_item.h"

#include <QColor>
#include <QFont>

class QHBoxLayout;
class QLabel;
class QTextDocument;
class QVBoxLayout;

class CSysMsgTextSummaryWidget : public QWidget {
    Q_OBJECT

public:
    static constexpr int kElideWidth = 1753;
    static constexpr int kRecordElideWidth = 883;
    static constexpr int kWrapWidth = 585;

    explicit CSysMsgTextSummaryWidget(QWidget* parent = nullptr);

    void SetSysMsgInfo(const CMsgInfo& msg);
    void SetRecordMsgInfo(const CMsgInfo& msg);

    [[nodiscard]] const QString& PlainText() const { return m_plainText; }
    [[nodiscard]] const QString& DisplayText() const { return m_displayText; }

    // The summary of a pop-up message as painted: leading line breaks dropped, elided to one long
    // line, and marked with three middle dots when it still needs more than three lines at
    // wrapWidth. Shared with the list's row heights.
    [[nodiscard]] static QString SummaryText(const QString& plainText, const QFont& font, int wrapWidth);

    // Word wrap, left and top alignment, no indent and no margin, font, laid out to width.
    static void PrepareDocument(QTextDocument& doc, const QFont& font, int width);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CMsgInfo m_msg;
    QString m_plainText;
    QString m_displayText;
    QFont m_font;
    QColor m_color;
};

class CMsgSysItem : public CMsgBareItem {
    Q_OBJECT

public:
    static constexpr const char* kReadIcon = ":/specialsession/17000_059.png";
    static constexpr const char* kUnreadIcon = ":/specialsession/17000_060.png";
    static constexpr int kTitleWidth = 580;

    CMsgSysItem(QWidget* parent, const QString& reuseIdentifier);

    QSize UpdateSize(QSize /*viewSize*/) override { return {0, 0}; }

    void SetTitle(const QString& title);
    void SetReadState(bool read);
    void SetSysMsgInfo(const CMsgInfo& msg);
    void SetReceiversVisible(bool visible);

    [[nodiscard]] QLabel* TitleLabel() const { return m_titleLabel; }
    [[nodiscard]] QLabel* ReceiversLabel() const { return m_revcer; }
    [[nodiscard]] QWidget* Panel() const { return m_sysItemWidget; }
    [[nodiscard]] CSysMsgTextSummaryWidget* Summary() const { return m_summaryText; }
    [[nodiscard]] bool IsRead() const { return m_read; }

signals:
    void onOpenSysMessageWnd(CMsgInfo msg);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CMsgInfo m_sysMsg;
    QWidget* m_sysItemWidget = nullptr;
    QVBoxLayout* m_panelLayout = nullptr;
    QLabel* m_iconLabel = nullptr;
    QLabel* m_titleLabel = nullptr;
    CSysMsgTextSummaryWidget* m_summaryText = nullptr;
    QWidget* m_recvWidget = nullptr;
    QLabel* m_revcer = nullptr;
    bool m_read = false;
};
