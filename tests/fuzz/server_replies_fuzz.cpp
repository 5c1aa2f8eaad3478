// Feeds arbitrary bytes to what reads the server's replies: the status of REST bodies (core
// library and client), discovery replies, enterprise lists, and the Base64, hex and AES decoding
// of protected fields. The first byte picks the road, the rest is the reply. Decoding that does
// not give back what encoding put in, or anything but a clean return, is a finding.
#include "client_utils/reply_check.h"
#include "client_utils/resp_status.h"
#include "client_utils/untrusted_json.h"
#include "core/crypto_util.h"
#include "core/enterprise_list.h"
#include "core/http_resp.h"
#include "model/api.h"
#include "model/dns_svr_info.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <rapidjson/document.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

void Require(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

void ReadStatus(const std::string& body)
{
    auto reply = std::make_shared<zr::HttpRespImpl>();
    reply->SetHttpCode(200);
    const std::string contentType = "Content-Type: application/json\r\n";
    reply->OnHeaderLine(contentType.data(), contentType.size());
    reply->AppendBody(body.data(), body.size());
    (void)reply->ParseStatus();
    (void)reply->StatusCode();
    (void)reply->StatusMessage();
    (void)reply->IsJson();
    (void)zr::_ParseErrorStatus(reply);

    const QString text = QString::fromUtf8(body.data(), static_cast<int>(body.size()));
    const CCipherHttpRsp parsed = ParseReplyStatus(text);
    ErrInfo error;
    (void)CheckHttpResult(parsed, error);
    (void)ClientUtils::ParseRespStatus(ClientUtils::ParseUntrustedJson(text.toUtf8()).object(), error);
}

void ReadDiscovery(const std::string& body)
{
    rapidjson::Document reply;
    reply.Parse(body.data(), body.size());
    if (reply.HasParseError()) {
        return;
    }
    const bool ok = zr::_IsDnsReplyOk(reply);
    if (!reply.IsObject() || !reply.HasMember("nodes")) {
        Require(!ok);
        return;
    }
    for (const bool withProto : {false, true}) {
        for (const auto& server : zr::_ParseDnsSvrInfoArray(reply["nodes"], "zrmfront", withProto)) {
            Require(server && server->IsValid() && server->port > 0 && server->port <= 65535);
        }
    }
}

// Reads every member of an item the way the list readers do: by checked type only.
void ReadItem(const rapidjson::Value& item, int depth)
{
    if (depth > 8) {
        return;
    }
    if (item.IsObject()) {
        for (const auto& member : item.GetObject()) {
            (void)member.name.GetString();
            ReadItem(member.value, depth + 1);
        }
    } else if (item.IsArray()) {
        for (const auto& element : item.GetArray()) {
            ReadItem(element, depth + 1);
        }
    } else if (item.IsString()) {
        (void)std::string(item.GetString(), item.GetStringLength());
    } else if (item.IsInt64()) {
        (void)item.GetInt64();
    }
}

void ReadEnterpriseList(const std::string& body)
{
    rapidjson::Document list;
    list.Parse(body.data(), body.size());
    if (list.HasParseError()) {
        return;
    }
    std::size_t items = 0;
    zr::DecodeEnterpriseList(list, [&items](const rapidjson::Value& item) {
        ++items;
        ReadItem(item, 0);
    });
    Require(items == (list.IsArray() ? list.Size() : 0));
}

void Decode(const std::string& text)
{
    std::string bytes;
    if (zr::Base64Decode(text, bytes)) {
        std::string again;
        Require(zr::Base64Decode(zr::Base64Encode(bytes.data(), static_cast<int32_t>(bytes.size())), again));
        Require(again == bytes);
        for (const std::string key : {std::string(16, 'k'), std::string(32, 'k')}) {
            std::string plain;
            (void)zr::AesDecrypt(bytes, key, plain);
        }
    }
    std::string hex;
    if (zr::HexDecode(text, hex)) {
        Require(zr::HexEncode(hex.data(), hex.size()) == text);
    }
    std::string unpadded;
    (void)zr::Pkcs7Unpad(std::vector<uint8_t>(text.begin(), text.end()), unpadded);

    // What is enciphered deciphers to itself under the same key.
    const std::string key(24, 'q');
    std::string cipher;
    std::string plain;
    Require(zr::AesEncrypt(text, key, cipher));
    Require(zr::AesDecrypt(cipher, key, plain) && plain == text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 4) {
    case 0:
        ReadStatus(body);
        break;
    case 1:
        ReadDiscovery(body);
        break;
    case 2:
        ReadEnterpriseList(body);
        break;
    default:
        Decode(body);
        break;
    }
    return 0;
}
