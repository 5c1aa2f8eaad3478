#pragma once

// The two file-message forms (received on the left, own on the right), shared by the file and
// the poll items. Widgets are children of the host; null where a form has none.

class CClickableLabel;
class CFileWidget;
class QCheckBox;
class QLabel;
class QPushButton;
class QWidget;

struct FileMsgForm {
    QWidget* multiSelectWidget = nullptr; // checkBoxWidget / selectCheckBoxWidget
    QCheckBox* checkBox = nullptr;
    CClickableLabel* imgLabel = nullptr;
    QLabel* nameLabel = nullptr; // left only
    QLabel* timeLabel = nullptr; // left only
    QWidget* widget = nullptr; // the bubble
    CFileWidget* fileWidget = nullptr;
    QPushButton* downloadBtn = nullptr;
    CClickableLabel* resendBtn = nullptr;
    QPushButton* cancelBtn = nullptr;
    QPushButton* readStatusBtn = nullptr; // right only
    // own: an empty place-holder of the column
    QPushButton* ignoreBtn = nullptr; // right only
};

void BuildFileMsgLeftForm(QWidget* host, FileMsgForm& form);

// Pieces every message form has: the multi-select column (a check box named "checkBox" in a
// container of the given name) and the 32-pixel clickable avatar "imgLabel".
QWidget* BuildCheckBoxColumn(QWidget* host, const char* name, QCheckBox** box);
CClickableLabel* BuildAvatarLabel(QWidget* host);
void BuildFileMsgRightForm(QWidget* host, FileMsgForm& form);
