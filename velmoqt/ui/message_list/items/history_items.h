/*
 * Gives the history cells one common interface on top of the reusable table cell, so a list can
 * fill in time, sender and own-message style without knowing which kind of cell it holds.
 */
#pragma once

// The cells of the chat window's side-panel history list: they show only the sender's name and
// the send time (plain text) over their form's placeholders. Main thread.

#include "ui/message_list/table_view/table_view_cell.h"

class CRichEdit;
class QLabel;
class QProgressBar;
class QPushButton;

// The setters do nothing by default rather than being pure virtual, so a cell lacking one of these
// parts can leave it out and still be called.
class CHistoryBaseItem : public CTableViewCell {
    Q_OBJECT

public:
    CHistoryBaseItem(QWidget* parent, const QString& reuseIdentifier) : CTableViewCell(parent, reuseIdentifier) {}

    virtual void SetTimeText(const QString& /*text*/) {}
    virtual void SetSenderName(const QString& /*name*/) {}
    virtual void SetOwnMessageStyle() {}
};

// The accessors hand out child widgets that live and die with the cell; callers must neither
// delete them nor keep them longer than the cell.
class CHistoryMsgFileItem : public CHistoryBaseItem {
    Q_OBJECT

public:
    CHistoryMsgFileItem(QWidget* parent, const QString& reuseIdentifier);

    void SetTimeText(const QString& text) override;
    void SetSenderName(const QString& name) override;
    void SetOwnMessageStyle() override;

    [[nodiscard]] QLabel* NameLabel() const { return m_nameLabel; }
    [[nodiscard]] QLabel* TimeLabel() const { return m_timeLabel; }
    [[nodiscard]] QLabel* DownloadStatusLabel() const { return m_downloadStatusLabel; }
    [[nodiscard]] QProgressBar* ProgressBar() const { return m_progressBar; }

private:
    // Null only until the constructor has run; the setters use these pointers without a check.
    QLabel* m_nameLabel = nullptr;
    QLabel* m_timeLabel = nullptr;
    QLabel* m_downloadStatusLabel = nullptr;
    QProgressBar* m_progressBar = nullptr;
};

class CHistoryTextItem : public CHistoryBaseItem {
    Q_OBJECT

public:
    CHistoryTextItem(QWidget* parent, const QString& reuseIdentifier);
    // Needed because the edit must be disabled before the base classes tear the cell down.
    ~CHistoryTextItem() override;

    void SetTimeText(const QString& text) override;
    void SetSenderName(const QString& name) override;
    void SetOwnMessageStyle() override;

    [[nodiscard]] QLabel* NameLabel() const { return m_nameLabel; }
    [[nodiscard]] CRichEdit* TextEdit() const { return m_textEdit; }

private:
    QLabel* m_nameLabel = nullptr;
    QLabel* m_timeLabel = nullptr;
    CRichEdit* m_textEdit = nullptr;
};
