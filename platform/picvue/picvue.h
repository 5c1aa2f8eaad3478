#pragma once

// A small picture viewer window: one per process, opened or stepped by showPicture. Its previous
// and next buttons fire CImageEvent on the evlane bus for whoever shows the pictures. Main thread.

#include <string>

class QWidget;

class Picvue final {
public:
    // Opens the viewer on the picture, or shows it in the open viewer.
    static void showPicture(const std::string& imagePath, double msgId, const std::string& sessionId,
                            bool fromMessage);
    static void setPreBtnEnable(bool enable);
    static void setNextBtnEnable(bool enable);

    // Tests: the viewer window (null before the first showPicture) and what it shows.
    [[nodiscard]] static QWidget* window();
    [[nodiscard]] static std::string currentPath();
    // Presses the previous (false) or next (true) button.
    static void step(bool next);
};
