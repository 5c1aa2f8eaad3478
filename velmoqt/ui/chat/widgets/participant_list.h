#pragma once

#include <QListView>
#include <QMetaType>
#include <QStandardItemModel>
#include <QStyledItemDelegate>

#include <vector>

// The member lists of the chat window's side panel, the settings dialog, the mention popup and the
// member picker: one row record, one model, one view and the painters of the rows. Main thread.

// One row: a member, or a heading (an enterprise, say) above the members that follow it.
struct ParticipantItemInfo {
    int deptId = 0; // the picker's department rows (their userId is 0)
    QString avatarPath; // empty: no avatar is drawn
    QString name;
    qint64 userId = 0; // 1 for the mention popup's "All members" row
    int reserved2 = 0;
    bool isOwner = false;
    bool isAdmin = false;
    bool highlighted = false; // heading rows: drawn in the highlight colour
    bool isGroup = false;
    int count = 0; // heading rows: shown after the heading
    QString groupText; // heading rows: the heading, also the tooltip
    QString sessId; // the forward picker's rows
    bool genderFlag = false; // the picker's search rows: the hit's gender is not 0
    bool interconnected = false; // the picker's rows of another enterprise's tree
};
Q_DECLARE_METATYPE(ParticipantItemInfo)

// A member row with the owner (role 2) or administrator (role 1) mark.
ParticipantItemInfo MemberParticipantRow(const QString& avatarPath, const QString& name, qint64 gid, int role);
// A heading row with the count of the members below it.
ParticipantItemInfo HeadingParticipantRow(const QString& text, int count, bool highlighted);

// Item roles of the rows: the record, and for the picker whether the row may be changed.
constexpr int kParticipantInfoRole = Qt::UserRole + 1; // 257
constexpr int kParticipantChangeableRole = Qt::UserRole + 4; // 260

class CParticipantItemModel final : public QStandardItemModel {
    Q_OBJECT
public:
    explicit CParticipantItemModel(QObject* parent = nullptr);
};

class CParticipantListView final : public QListView {
    Q_OBJECT
public:
    explicit CParticipantListView(QWidget* parent = nullptr);

    void SetModel(CParticipantItemModel* model);
    void SetDelegate(QAbstractItemDelegate* delegate);
    void Clear();
    void AddItem(const ParticipantItemInfo& info);
    void InsertItem(const ParticipantItemInfo& info, int row);
    // Appends the rows in one insertion, so that the view lays out once for all of them.
    void AddItems(const std::vector<ParticipantItemInfo>& rows);
    [[nodiscard]] int RowCount() const;

signals:
    // A context-menu request over a row; the view shows no menu itself.
    void onMenuClicked(QModelIndex index);

private:
    CParticipantItemModel* m_model = nullptr;
    QAbstractItemDelegate* m_delegate = nullptr;
};

// Member rows with avatar, name and owner or administrator badge, and heading rows with a count.
class SessParticipantListDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit SessParticipantListDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The picker's search rows: a check circle by Qt::CheckStateRole, toggled by a click while the row
// may be changed.
class OrgUserSearchDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit OrgUserSearchDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void drawCheck(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
        const QModelIndex& index) override;
};

// The picker's picked users with a remove button; in this list Qt::CheckStateRole tells whether
// the pointer is over that button.
class OrgUserSelectedDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit OrgUserSelectedDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void drawName(QPainter* painter, const QStyleOptionViewItem& option, const ParticipantItemInfo& info) const;
    void drawRemoveIcon(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    // Where a release removes the row; it covers only the right part of the drawn cross.
    static QRect RemoveHotRect(const QRect& row);
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
        const QModelIndex& index) override;

signals:
    void removeSelectedItem(QModelIndex index);
};
