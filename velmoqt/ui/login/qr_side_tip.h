#pragma once

// The picture beside the login window's QR code: how to scan it, in the interface language.
// Shown and hidden by the login window, its parent. Main thread.

#include <QDialog>

class QLabel;

class CQrSideTip final : public QDialog {
    Q_OBJECT

public:
    // langCode: the interface language code; "en-us" and "zh-hk" have their own pictures.
    explicit CQrSideTip(QWidget* parent, const QString& langCode);

    // The style sheet that gives the label the picture of langCode.
    [[nodiscard]] static QString StyleSheetFor(const QString& langCode);
};
