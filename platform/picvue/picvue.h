#pragma once

// A small picture viewer window: one per process, opened or stepped by showPicture. Its previous
// and next buttons (and the wheel) fire CImageEvent on the evlane bus for whoever shows the
// pictures; each picture shown of a session fires a probe, answered with setPreBtnEnable and
// setNextBtnEnable. Main thread.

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
    // The message of the picture shown (0 when none or not from a message).
    [[nodiscard]] static double currentMsgId();
    // Presses the previous (false) or next (true) button.
    static void step(bool next);
};
