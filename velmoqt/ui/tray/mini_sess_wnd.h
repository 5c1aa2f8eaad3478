#pragma once

// The unread-session popup's window: a title with the unread total, the list of sessions
// (avatar, name, last message, a red mention prefix and a red badge) and the link-styled
// "Cancel the flashing". Server texts are drawn as plain text. Main thread.

#include "model/recent_session_row.h"

#include <QListView>
#include <QMetaType>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QWidget>

class QLabel;
class QPushButton;

// One row of the popup, kept in its item under kRole.
struct MiniSessInfo {
    static constexpr int kRole = Qt::UserRole + 1;

    bool isNoDisturb = false;
    bool isAtMe = false;
    bool hasUncheckedAnnounce = false;
    qint64 lastMsgTime = 0;
    QString sessionId;
    QString avatarPath;
    QString title;
    QString text;
    qint64 unreadCount = 0;

    static MiniSessInfo From(const RecentSessShowInfo& info);
    // The row's record, or a default one when the index holds none.
    static MiniSessInfo Of(const QModelIndex& index);
};
Q_DECLARE_METATYPE(MiniSessInfo)

class MiniSessListModel final : public QStandardItemModel {
    Q_OBJECT
public:
    using QStandardItemModel::QStandardItemModel;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};

class MiniSessListDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The badge's rectangle (relative to the row's right and top) and label for a count above 0.
    struct Badge {
        QRectF rect;
        QString label;
    };
    static Badge BadgeFor(qint64 unreadCount, const QRectF& row);
};

class CMiniSessListView final : public QListView {
    Q_OBJECT
public:
    explicit CMiniSessListView(QWidget* parent = nullptr);
    [[nodiscard]] MiniSessListModel* GetModel() const { return m_model; }

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    MiniSessListModel* m_model = nullptr;
};

class CMiniSessWnd final : public QWidget {
    Q_OBJECT
public:
    explicit CMiniSessWnd(QWidget* parent = nullptr);

    void SetUnreadCount(int count);
    // The list this high, the window around it as high as its title and button rows need.
    void SetListHeight(int height);
    [[nodiscard]] CMiniSessListView* GetListView() const { return m_listView; }
    [[nodiscard]] QLabel* TitleLabel() const { return m_title; }
    [[nodiscard]] QPushButton* StopFlashButton() const { return m_stopFlashBtn; }

signals:
    void stopFlash();

private:
    QLabel* m_title = nullptr;
    CMiniSessListView* m_listView = nullptr;
    QPushButton* m_stopFlashBtn = nullptr;
};
