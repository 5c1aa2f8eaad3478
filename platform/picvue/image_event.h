#pragma once

#include "evlane.h"

#include <string>

// The viewer asks for the picture before (isNext false) or after the one it shows.
class CImageEvent final : public EvlaneEvent {
public:
    CImageEvent(bool isNext, std::string sessionId, double msgId)
        : m_isNext(isNext), m_sessionId(std::move(sessionId)), m_msgId(msgId)
    {
    }
    [[nodiscard]] bool IsNext() const { return m_isNext; }
    [[nodiscard]] const std::string& SessionId() const { return m_sessionId; }
    [[nodiscard]] double MsgId() const { return m_msgId; }

private:
    bool m_isNext;
    std::string m_sessionId;
    double m_msgId;
};
