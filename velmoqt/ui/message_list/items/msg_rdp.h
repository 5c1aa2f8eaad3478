#pragma once

// Remote-help invitations: a card saying who asks for help (or whom the user invited) and whether
// the invitation is still usable; a click asks to open the remote desktop, unless the invitation
// is the user's own or already used. Main thread.

#include "msg_base_item.h"

class CRdpWidget : public QWidget {
    Q_OBJECT

public:
    explicit CRdpWidget(QWidget* parent = nullptr);

    void SetText(const QString& text, const QRect& rect);
    void SetStateText(const QString& text);
    void SetCardHeight(int h);

    [[nodiscard]] const QString& Text() const { return m_text; }
    [[nodiscard]] const QString& StateText() const { return m_stateText; }
    [[nodiscard]] int ClickState() const { return m_clickState; }

signals:
    void onItemClicked();
    void onShowRdpContextMenu(int state);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QColor m_background = Qt::white;
    QString m_stateText;
    QString m_text;
    QRect m_textRect;
    int m_cardHeight = 58;
    int m_clickState = 0;
    QPoint m_clickPos;
};

class CMsgRdp : public CMsgFormItem {
    Q_OBJECT

public:
    static constexpr const char* kLeftId = "CMsgRdpLeft";
    static constexpr int kTextWidth = 270;
    static constexpr int kRowHeight = 70;

    CMsgRdp(QWidget* parent, const QString& reuseIdentifier);

    QSize UpdateSize(QSize viewSize) override;
    QWidget* GetMultiSelectWidget() override;
    QLabel* GetStateLabel() override { return nullptr; }

    void SetRequestText(const QString& format, const QString& name);
    void SetStateText(const QString& text);

    [[nodiscard]] CRdpWidget* Card() const { return m_card; }
    [[nodiscard]] QWidget* Bubble() const { return m_bubble; }

    // "invalid" in the content: the invitation was used.
    [[nodiscard]] static bool IsUsed(const QString& content);

signals:
    void onConnectRemoteDesktop(CMsgInfo msg);
    void onShowMsgRdpWidgetContextMenu(CMsgInfo msg, int state);

public slots:
    void _onUpdateRdpMsg(CMsgInfo msg);

protected:
    // A refusal the user must confirm (a modal box); tests answer it themselves.
    virtual void ShowWarning(const QString& text);

private slots:
    void _onOpenRemoteDesktop();
    void _onUiShowRdpContextMenu(int state);

private:
    CRdpWidget* m_card = nullptr;
    QWidget* m_bubble = nullptr;
    QLabel* m_timeLabel = nullptr;
};
