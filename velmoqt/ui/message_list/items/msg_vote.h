#pragma once

// The cell of poll messages: the file card set up as a poll card (icon, title in one or two
// lines, the deadline). A click asks for the poll. Main thread.

#include "file_form_item.h"

class CMsgVote : public CFileFormItem {
    Q_OBJECT

public:
    static constexpr const char* kLeftId = "CMsgVoteLeft";
    static constexpr int kTitleWidth = 446;
    static constexpr int kTitleBoxWidth = 228;
    // The card's height for a title: one line or two.
    [[nodiscard]] static int CardHeightFor(const QString& title);

    CMsgVote(QWidget* parent, const QString& reuseIdentifier);

    void SetTitle(const QString& title);
    void SetDeadline(const QString& time);
    // The summary without its leading "[Poll] " tag.
    [[nodiscard]] static QString TitleFromSummary(const QString& summary);

private slots:
    void _onVoteDetailClick();
    void _onUiShowFileContextMenu(int fileState);
    void _onDeleteFailedMsg();

private:
    bool m_isLeft = false;
};
