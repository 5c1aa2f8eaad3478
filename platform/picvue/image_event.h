#pragma once

#include "evlane.h"

#include <string>

// The viewer asks for the picture before (isNext false) or after the one it shows; or, as a probe,
// only whether there are pictures either side of the one it opened with.
class CImageEvent final : public EvlaneEvent {
public:
    CImageEvent(bool isNext, std::string sessionId, double msgId, bool probe = false)
        : m_isNext(isNext), m_sessionId(std::move(sessionId)), m_msgId(msgId), m_probe(probe)
    {
    }
    [[nodiscard]] bool IsNext() const { return m_isNext; }
    [[nodiscard]] bool IsProbe() const { return m_probe; }
    [[nodiscard]] const std::string& SessionId() const { return m_sessionId; }
    [[nodiscard]] double MsgId() const { return m_msgId; }

private:
    bool m_isNext;
    std::string m_sessionId;
    double m_msgId;
    bool m_probe;
};
