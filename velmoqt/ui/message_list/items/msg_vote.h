#pragma once

// The cell of poll messages: the file card set up as a poll card (icon, title in one or two
// lines, the deadline). A click asks for the poll. Main thread.

#include "file_form_item.h"

#include <QStringList>

class CMsgVote : public CFileFormItem {
    Q_OBJECT

public:
    static constexpr const char* kLeftId = "CMsgVoteLeft";
    static constexpr int kTitleBoxWidth = 228;
    static constexpr int kTitleMaxLines = 2;
    // The title as the card draws it: lines of the title box broken where the painter breaks them
    // (between words, inside a word longer than the box), at most two, the second ending in an
    // ellipsis when the title goes on. The card's height and its drawing both come from it.
    [[nodiscard]] static QStringList TitleLines(const QString& title);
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
