// The two enterprise-list queries of DnsMgr: signed, enciphered lists from the discovery service.
#include "model/dns_mgr.h"

#include "core/crypto_util.h"
#include "core/enterprise_list.h"
#include "core/log_message.h"
#include "core/outside_json.h"
#include "model/cloud_dns_address.h"
#include "model/service_config.h"
#include "zr_gen/http_resp.h"

#include <openssl/rand.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <map>

namespace zr {

namespace {

// These two negative codes are made on this side; other values of result come from the service's
// reply.
constexpr int32_t kHttpFailed = -1;
constexpr int32_t kBadReply = -2;
// A reply to the mobile query comes in two useful shapes: 0 carries one plain buin, 5 carries a
// signed and enciphered account list.
constexpr int32_t kMobileOneEnterprise = 0;
constexpr int32_t kMobileAccountList = 5;
constexpr std::size_t kNonceLength = 6;
constexpr unsigned kNonceFirst = 65;
// 65 + 60 = 125, so the last character of the span is "}".
constexpr unsigned kNonceSpan = 61;

// The lookup needs a JSON object, so callers check IsObject first. A missing member and one of the
// wrong type both give false.
bool HasString(const rapidjson::Value& object, const char* name)
{
    const auto it = object.FindMember(name);
    return it != object.MemberEnd() && it->value.IsString();
}

bool HasInt(const rapidjson::Value& object, const char* name)
{
    const auto it = object.FindMember(name);
    return it != object.MemberEnd() && it->value.IsInt();
}

// Call only after HasString has passed for the same name. The explicit length keeps text that
// contains a zero byte whole.
std::string StringOf(const rapidjson::Value& object, const char* name)
{
    const auto& value = object[name];
    return std::string(value.GetString(), value.GetStringLength());
}

// The list's key, made anew for every reply: MD5 of the product word, the request value and the
// reply's time stamp.
std::string ListKey(const std::string& requestValue, const std::string& timestamp)
{
    const std::string seed = ServiceConfig::ProductWord() + requestValue + timestamp;
    // The key is the raw digest, 16 bytes for MD5, not its hex text.
    const auto digest = Md5(seed.data(), seed.size());
    return std::string(digest.begin(), digest.end());
}

// GETs a discovery path and parses the reply: 0, or -1 (no HTTP 200) or -2 (not an object with
// an integer "result").
int32_t FetchReply(const std::string& path, const std::map<std::string, std::string>& params, rapidjson::Document& reply)
{
    const auto response = _SafeDnsHttpGet(path, params);
    if (response->HttpCode() != 200) {
        return kHttpFailed;
    }
    const std::string body = response->Body();
    ParseOutsideJson(reply, body);
    // The order matters: a member may be looked up only once the reply is known to be an object.
    // After a 0 from here callers can read "result" as an integer without checking again.
    return reply.HasParseError() || !reply.IsObject() || !HasInt(reply, "result") ? kBadReply : 0;
}

// True means the text was decoded and deciphered, not that it is good JSON. Callers must still
// look at the parse error left in list.
bool DecipherList(const std::string& base64, const std::string& key, rapidjson::Document& list)
{
    std::string cipher;
    std::string plain;
    if (!Base64Decode(base64, cipher) || !AesDecrypt(cipher, key, plain)) {
        return false;
    }
    ParseOutsideJson(list, plain);
    return true;
}

} // namespace

bool _VerifyDnsSignature(std::vector<std::string> strings, const std::string& signature)
{
    // Sorting makes the order in which callers list the parts irrelevant: "b", "a", "c" is hashed
    // as "abc". The vector is taken by value, so the caller's copy keeps its order.
    std::sort(strings.begin(), strings.end());
    std::string joined;
    for (const auto& text : strings) {
        joined += text;
    }
    return HexEncode(Sha1(joined.data(), joined.size())) == signature;
}

std::string _MakeDnsNonce()
{
    std::string nonce;
    while (nonce.size() < kNonceLength) {
        unsigned char byte = 0;
        if (RAND_bytes(&byte, 1) != 1) {
            continue;
        }
        // Rejection keeps the 61 characters equally likely.
        if (byte < (256 / kNonceSpan) * kNonceSpan) {
            // 256 / 61 is 4, so bytes 0 to 243 are used and 244 to 255 are drawn again. Byte 0
            // gives "A", byte 60 gives "}" and byte 61 gives "A" again.
            nonce += static_cast<char>(kNonceFirst + byte % kNonceSpan);
        }
    }
    return nonce;
}

EnterpriseServerResult DnsMgr::GetEnterpriseServerList(const std::string& key)
{
    // The nonce goes out with the request and comes back into both the signature check and the
    // list key, so a reply made for another nonce does not pass.
    const std::string nonce = _MakeDnsNonce();
    rapidjson::Document reply;
    EnterpriseServerResult bad;
    bad.result = FetchReply("/v3/api/zrdns/qrcode.srvinfo.query", {{"key", key}, {"nonce", nonce}}, reply);
    if (bad.result != 0 || !HasString(reply, "errmsg")) {
        // A failed request keeps its -1; a reply that parsed but lacks errmsg becomes -2.
        bad.result = bad.result != 0 ? bad.result : kBadReply;
        return bad;
    }
    // From here on bad is the ready answer for a malformed reply, while result collects what is
    // handed out on success.
    bad.result = kBadReply;
    EnterpriseServerResult result;
    result.errmsg = StringOf(reply, "errmsg");
    result.result = reply["result"].GetInt();
    // Without a list the service's own code and message are passed on with no servers, whether
    // that code is 0 or not.
    if (!reply.HasMember("srvinfo")) {
        return result;
    }
    if (!HasString(reply, "srvinfo") || !HasString(reply, "timestamp") || !HasString(reply, "signature")) {
        return bad;
    }
    const std::string srvinfo = StringOf(reply, "srvinfo");
    const std::string timestamp = StringOf(reply, "timestamp");
    rapidjson::Document list;
    // The signature is checked first, and the short circuit keeps a list that fails it from being
    // deciphered or parsed.
    if (!_VerifyDnsSignature({ServiceConfig::ProductWord(), nonce, srvinfo, timestamp}, StringOf(reply, "signature"))
        || !DecipherList(srvinfo, ListKey(nonce, timestamp), list)) {
        ZLOG_INFO << "Failed to decrypt enterprise servers.";
        return bad;
    }
    if (list.HasParseError()) {
        return bad;
    }
    // A deciphered text that is not an array is an empty list.
    DecodeEnterpriseList(list, [&result](const rapidjson::Value& item) {
        // An item with a missing or mistyped field is left out and the rest are kept, so one bad
        // entry does not cost the whole list.
        if (!item.IsObject() || !HasInt(item, "buin") || !HasString(item, "name") || !HasString(item, "addr")
            || !HasInt(item, "port")) {
            return;
        }
        result.servers.push_back(
            {item["buin"].GetInt(), StringOf(item, "name"), StringOf(item, "addr"), item["port"].GetInt()});
    });
    return result;
}

MobileAccountResult DnsMgr::GetMoileEnterpriseList(const std::string& mobile)
{
    rapidjson::Document reply;
    MobileAccountResult bad;
    bad.result = FetchReply("/v3/api/zrdns/mobile.account.get", {{"mobile", mobile}}, reply);
    if (bad.result != 0) {
        return bad;
    }
    bad.result = kBadReply;
    const int32_t code = reply["result"].GetInt();
    MobileAccountResult result;
    // This shape needs no errmsg and is not signed. The one entry has just its buin filled in; gid
    // stays 0 and the names stay empty.
    if (code == kMobileOneEnterprise) {
        if (!HasInt(reply, "buin")) {
            return bad;
        }
        MobileEntAccount account;
        account.buin = reply["buin"].GetInt();
        result.accounts.push_back(account);
        result.result = kMobileOneEnterprise;
        return result;
    }
    if (!HasString(reply, "errmsg")) {
        return bad;
    }
    result.errmsg = StringOf(reply, "errmsg");
    result.result = code;
    // For any other code the message and the code are the whole answer, and the account list stays
    // empty.
    if (code != kMobileAccountList) {
        return result;
    }
    if (!HasString(reply, "timestamp") || !HasString(reply, "account") || !HasString(reply, "signature")) {
        return bad;
    }
    const std::string timestamp = StringOf(reply, "timestamp");
    const std::string cipher = StringOf(reply, "account");
    // The mobile number takes the place that the nonce has in the other query, here and in the
    // list key below.
    if (!_VerifyDnsSignature({ServiceConfig::ProductWord(), mobile, timestamp, cipher}, StringOf(reply, "signature"))) {
        return bad;
    }
    rapidjson::Document list;
    if (!DecipherList(cipher, ListKey(mobile, timestamp), list)) {
        ZLOG_INFO << "Failed to decrypt enterprise infos.";
        return bad;
    }
    if (list.HasParseError()) {
        return bad;
    }
    // The list is nested, enterprises holding accounts, and is flattened here: an enterprise with
    // three valid accounts gives three entries that repeat its buin and name. One with no accounts
    // array gives none.
    DecodeEnterpriseList(list, [&result](const rapidjson::Value& enterprise) {
        if (!enterprise.IsObject() || !HasInt(enterprise, "buin") || !HasString(enterprise, "entName")) {
            return;
        }
        const auto accounts = enterprise.FindMember("accounts");
        if (accounts == enterprise.MemberEnd() || !accounts->value.IsArray()) {
            return;
        }
        const int32_t buin = enterprise["buin"].GetInt();
        const std::string entName = StringOf(enterprise, "entName");
        for (const auto& item : accounts->value.GetArray()) {
            // Ids are 64-bit: a gid beyond 32 bits is a valid account.
            if (!item.IsObject() || !item.HasMember("gid") || !item["gid"].IsInt64() || !HasString(item, "account")
                || !HasString(item, "username")) {
                continue;
            }
            result.accounts.push_back(
                {buin, entName, item["gid"].GetInt64(), StringOf(item, "account"), StringOf(item, "username")});
        }
    });
    return result;
}

} // namespace zr
