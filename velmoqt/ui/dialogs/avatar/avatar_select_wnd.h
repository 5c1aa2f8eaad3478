#pragma once

// The modal photo picker: the user uploads a picture, zooms it with the mouse wheel, drags it in
// a 280 x 280 square and confirms; "OK" hands out exactly what the square shows. It neither saves
// nor uploads anything; its owner closes it when it is done. Main thread.

#include "custom_dialog.h"

#include <QPixmap>
#include <QSize>

#include <functional>

class CButtonType1;
class CButtonType2;
class DragScrollArea;
class QLabel;
class QSlider;
class QWidget;

class AvatarSelectWnd final : public CCustomDialog {
    Q_OBJECT

public:
    static constexpr int kSquare = 280;

    explicit AvatarSelectWnd(QWidget* parent = nullptr);
    ~AvatarSelectWnd() override;

    // A null image is ignored.
    void SetAvatarPixmap(const QPixmap& image);
    // Asks for the picture file of "Upload" ("" when none was chosen); a file dialog by default.
    // own: the client's file dialog when empty; tests answer it
    void SetFileChooser(std::function<QString()> choose) { m_chooseFile = std::move(choose); }

    [[nodiscard]] QSize BaseSize() const { return m_baseSize; }

signals:
    void onUiUpdateAvatar(QPixmap avatar);
    void onClose();

public slots:
    void _onAvatarChange();
    void _onAvatarDefault();
    void _onScaledChanged(int nValue);
    void _onOk();
    void _onCancel();

protected:
    bool eventFilter(QObject* obj, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void _buildForm();

    QWidget* m_form = nullptr;
    DragScrollArea* m_scrollArea = nullptr;
    QWidget* m_contents = nullptr;
    QLabel* m_header = nullptr;
    QLabel* m_hint = nullptr;
    QSlider* m_slider = nullptr;
    CButtonType2* m_upload = nullptr;
    CButtonType2* m_default = nullptr;
    CButtonType1* m_ok = nullptr;
    CButtonType2* m_cancel = nullptr;
    QWidget* m_overlay = nullptr;
    QSize m_baseSize;
    QPixmap m_fullImage;
    std::function<QString()> m_chooseFile;
};
