// Feeds arbitrary bytes to the decoding of message content and of the message, session and user
// records read from server JSON. The first byte picks the road, the rest is the text. Anything
// but a clean return (a crash, a leak, an out-of-bounds access, a hang) is a finding.
#include "data/msg_info.h"
#include "data/session_info.h"
#include "data/user_info.h"
#include "client_utils/untrusted_json.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Translations and text codecs look for the application object.
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    const QByteArray text(reinterpret_cast<const char*>(data) + 1, static_cast<int>(size - 1));
    const QJsonObject object = ClientUtils::ParseUntrustedJson(text).object();
    switch (data[0] % 4) {
    case 0: {
        // The content text as a database row or a push hands it over.
        CMsgInfo msg;
        msg.content = QString::fromUtf8(text);
        msg.ParseContent();
        msg.InitFileInfoFromContent();
        // Decoded content is rewritten as compact JSON; a second decoding must take it again.
        CMsgInfo again;
        again.content = msg.content;
        again.ParseContent();
        break;
    }
    case 1: {
        CMsgInfo msg;
        msg.ParseFromJson(object);
        (void)msg.GetBase64Content();
        break;
    }
    case 2: {
        CSessionInfo session;
        session.ParseFromJson(object);
        session.UpdateFromJson(object);
        break;
    }
    default: {
        CUserInfo user;
        user.ParseFromJson(object);
        break;
    }
    }
    return 0;
}
