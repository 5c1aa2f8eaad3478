/*
 * Wraps OpenSSL for Base64 text, MD5 and SHA-1 digests and AES-CBC with PKCS#7 padding, and
 * converts bytes to and from lower-case hex. The ciphers and digests are fetched once and shared
 * by later calls, while contexts and files are released by their unique_ptr owners. An encrypted
 * message is the 16-byte IV followed by the ciphertext, the layout that AesEncrypt writes and
 * AesDecrypt reads. Functions with a bool result report bad input as false, and the digest
 * functions that return a vector give an empty one on failure.
 */
#include "core/crypto_util.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>

namespace zr {

namespace {

constexpr std::size_t kAesBlock = 16;
constexpr std::size_t kMd5Size = 16;
constexpr std::size_t kFileChunk = 1048576;
constexpr char kHexDigits[] = "0123456789abcdef";

struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

struct DigestCtxFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

struct FileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The AES-CBC cipher for a key of that many bits, fetched once per process: OpenSSL 3 would
// otherwise look the implementation up again on every call.
const EVP_CIPHER* AesCbc(int32_t bits)
{
    // A function-local static is initialised once even when threads race here. The fetched ciphers
    // stay for the life of the process, so callers must not free them.
    static const std::array<EVP_CIPHER*, 3> kCiphers = {
        EVP_CIPHER_fetch(nullptr, "AES-128-CBC", nullptr),
        EVP_CIPHER_fetch(nullptr, "AES-192-CBC", nullptr),
        EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr),
    };
    switch (bits) {
    case 128:
        return kCiphers[0];
    case 192:
        return kCiphers[1];
    case 256:
        return kCiphers[2];
    default:
        return nullptr;
    }
}

// Digests fetched once, for the same reason.
const EVP_MD* Md5Digest()
{
    static EVP_MD* const kMd5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
    return kMd5;
}

const EVP_MD* Sha1Digest()
{
    static EVP_MD* const kSha1 = EVP_MD_fetch(nullptr, "SHA1", nullptr);
    return kSha1;
}

std::vector<uint8_t> Digest(const EVP_MD* md, const void* data, std::size_t length)
{
    if (!md) {
        return {};
    }
    std::vector<uint8_t> digest(static_cast<std::size_t>(EVP_MD_get_size(md)));
    if (EVP_Digest(data, length, digest.data(), nullptr, md, nullptr) != 1) {
        return {};
    }
    return digest;
}

bool IsBase64Char(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// The PKCS#7 pad count that ends the bytes, or 0 when they do not end in valid padding.
std::size_t PadCount(const uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    // The last byte names the pad length, and that many bytes at the end must hold the same value:
    // a block ending in 03 03 03 gives 3. Zero is not a valid count, which leaves it free to mean
    // failure.
    const std::size_t count = data[size - 1];
    if (count == 0 || count > kAesBlock || count > size) {
        return 0;
    }
    for (std::size_t i = size - count; i < size; ++i) {
        if (data[i] != count) {
            return 0;
        }
    }
    return count;
}

// AES-CBC without padding of whole blocks; the output has the input's length.
bool DecryptCbc(const EVP_CIPHER* cipher, const unsigned char* key, const unsigned char* iv, const unsigned char* in,
                std::size_t length, unsigned char* out)
{
    // length must be a multiple of 16. With padding switched off, EVP neither holds back nor
    // strips the last block, so the pad bytes stay in out for the caller to deal with.
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    int updated = 0;
    int finished = 0;
    return ctx && EVP_DecryptInit_ex(ctx.get(), cipher, nullptr, key, iv) == 1 &&
           EVP_CIPHER_CTX_set_padding(ctx.get(), 0) == 1 &&
           EVP_DecryptUpdate(ctx.get(), out, &updated, in, static_cast<int>(length)) == 1 &&
           EVP_DecryptFinal_ex(ctx.get(), out + updated, &finished) == 1;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    // Capital letters give -1, so HexDecode accepts only the form that HexEncode writes.
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

} // namespace

std::string Base64Encode(const char* data, int32_t length)
{
    if (!data || length <= 0) {
        return {};
    }
    // Each started group of 3 bytes becomes 4 characters, and EVP_EncodeBlock adds a terminating
    // NUL, hence the extra byte: 5 bytes need 8 + 1 = 9. The resize below drops the NUL again.
    std::string out(static_cast<std::size_t>(4 * ((length + 2) / 3)) + 1, '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                        reinterpret_cast<const unsigned char*>(data), length);
    if (written < 0) {
        return {};
    }
    out.resize(static_cast<std::size_t>(written));
    return out;
}

bool Base64Decode(const std::string& text, std::string& out)
{
    std::string clean;
    clean.reserve(text.size());
    for (const char c : text) {
        // Only line feeds are tolerated; a carriage return or a space stays in and makes the text
        // invalid.
        if (c != '\n') {
            clean += c;
        }
    }
    if (clean.size() % 4 != 0) {
        return false;
    }
    std::size_t padding = 0;
    if (!clean.empty() && clean.back() == '=') {
        padding = clean[clean.size() - 2] == '=' ? 2 : 1;
    }
    // Rejects an equals sign outside the counted padding: in A=== two are counted, and the one at
    // index 1 fails here.
    for (std::size_t i = 0; i < clean.size() - padding; ++i) {
        if (!IsBase64Char(clean[i])) {
            return false;
        }
    }
    // Sized for full groups, 3 bytes per 4 characters, and cut by the padding later: QUI= gives 3
    // - 1 = 2 bytes, AB.
    std::string decoded(clean.size() / 4 * 3, '\0');
    if (!clean.empty()) {
        const int written = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(decoded.data()),
                                            reinterpret_cast<const unsigned char*>(clean.data()),
                                            static_cast<int>(clean.size()));
        if (written < 0) {
            return false;
        }
        // EVP_DecodeBlock counts the bytes that the padding stands for.
        decoded.resize(static_cast<std::size_t>(written) - padding);
    }
    // Assigned last, so out keeps its old value when the text is rejected. Empty text is valid and
    // gives an empty result.
    out = std::move(decoded);
    return true;
}

std::string Base64Decode(const std::string& text)
{
    std::string out;
    return Base64Decode(text, out) ? out : std::string();
}

std::string HexEncode(const char* data, std::size_t length)
{
    std::string out(length * 2, '\0');
    for (std::size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(data[i]);
        out[2 * i] = kHexDigits[byte >> 4];
        out[2 * i + 1] = kHexDigits[byte & 0x0F];
    }
    return out;
}

std::string HexEncode(const std::vector<uint8_t>& bytes)
{
    return HexEncode(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

bool HexDecode(const std::string& text, std::string& out)
{
    if (text.size() % 2 != 0) {
        return false;
    }
    std::string bytes(text.size() / 2, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const int high = HexValue(text[2 * i]);
        const int low = HexValue(text[2 * i + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        bytes[i] = static_cast<char>((high << 4) | low);
    }
    out = std::move(bytes);
    return true;
}

std::vector<uint8_t> Md5(const void* data, std::size_t length)
{
    return Digest(Md5Digest(), data, length);
}

std::vector<uint8_t> Md5Padded(const void* data, std::size_t length)
{
    if (length >= kMd5Size) {
        return Md5(data, length);
    }
    // Short input is filled up with zero bytes to 16: 5 bytes are hashed as those 5 and 11 zeros,
    // so the result differs from Md5 of the same 5 bytes. Empty input gives the digest of 16
    // zeros.
    std::array<uint8_t, kMd5Size> block{};
    if (length > 0) {
        std::memcpy(block.data(), data, length);
    }
    return Md5(block.data(), block.size());
}

bool Md5File(const std::string& path, std::vector<uint8_t>& digest)
{
    std::unique_ptr<std::FILE, FileClose> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        return false;
    }
    std::unique_ptr<EVP_MD_CTX, DigestCtxFree> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), Md5Digest(), nullptr) != 1) {
        return false;
    }
    std::vector<unsigned char> buffer(kFileChunk);
    std::size_t got = 0;
    // Reading in chunks of 1 MiB keeps memory use independent of the file size. An empty file
    // skips the loop and gets the digest of zero bytes.
    while ((got = std::fread(buffer.data(), 1, buffer.size(), file.get())) > 0) {
        if (EVP_DigestUpdate(ctx.get(), buffer.data(), got) != 1) {
            return false;
        }
    }
    // fread returns 0 at the end and on a read error alike; without this test a partly read file
    // would get a digest.
    if (std::ferror(file.get())) {
        return false;
    }
    std::vector<uint8_t> result(kMd5Size);
    if (EVP_DigestFinal_ex(ctx.get(), result.data(), nullptr) != 1) {
        return false;
    }
    digest = std::move(result);
    return true;
}

std::vector<uint8_t> Sha1(const void* data, std::size_t length)
{
    return Digest(Sha1Digest(), data, length);
}

int32_t AesKeyBits(const std::string& key)
{
    switch (key.size()) {
    case 16:
        return 128;
    case 24:
        return 192;
    case 32:
        return 256;
    default:
        return 0;
    }
}

// plain and out must be different strings, since out is resized and its front overwritten with the
// IV before plain is read.
bool AesEncrypt(const std::string& plain, const std::string& key, std::string& out)
{
    const EVP_CIPHER* cipher = AesCbc(AesKeyBits(key));
    if (!cipher || plain.size() > static_cast<std::size_t>(INT_MAX) - 2 * kAesBlock) {
        return false;
    }
    unsigned char iv[kAesBlock];
    // The generator's own result is not examined, as the server side expects any IV.
    RAND_bytes(iv, static_cast<int>(kAesBlock));
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    // EVP's default padding is PKCS#7: an exact multiple of 16 gets a whole block of 16s.
    if (!ctx ||
        EVP_EncryptInit_ex(ctx.get(), cipher, nullptr, reinterpret_cast<const unsigned char*>(key.data()), iv) != 1) {
        return false;
    }
    // Past the key setup nothing can fail for such a length, so out is written in place (its
    // buffer is reused by callers that encrypt again).
    out.resize(kAesBlock + plain.size() + kAesBlock);
    auto* target = reinterpret_cast<unsigned char*>(out.data());
    std::memcpy(target, iv, kAesBlock);
    int updated = 0;
    int finished = 0;
    if (EVP_EncryptUpdate(ctx.get(), target + kAesBlock, &updated,
                          reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), target + kAesBlock + updated, &finished) != 1) {
        out.clear();
        return false;
    }
    // Cuts out to what was written: 20 bytes of plain make 16 in the update and 16 in the final
    // call, so 16 + 32 = 48 of the 52 reserved bytes remain.
    out.resize(kAesBlock + static_cast<std::size_t>(updated + finished));
    return true;
}

bool AesDecrypt(const std::string& data, const std::string& key, std::string& out)
{
    const EVP_CIPHER* cipher = AesCbc(AesKeyBits(key));
    // The shortest valid message is 32 bytes, the IV and one block, because even an empty plain
    // text is padded to a full block.
    if (!cipher || data.size() <= kAesBlock || (data.size() - kAesBlock) % kAesBlock != 0) {
        return false;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    const auto* keyBytes = reinterpret_cast<const unsigned char*>(key.data());
    const std::size_t cipherLength = data.size() - kAesBlock;
    // In CBC the last block alone, with the block before it as IV, tells the padding: check it
    // (every pad byte, as Pkcs7Unpad does) before out is touched, then decrypt straight into out.
    unsigned char last[kAesBlock];
    // In a 48-byte message this is offset 32, with the block at offset 16 as its IV. In a 32-byte
    // message the block before it is the message's own IV, so the same step works.
    const unsigned char* lastBlock = bytes + data.size() - kAesBlock;
    if (!DecryptCbc(cipher, keyBytes, lastBlock - kAesBlock, lastBlock, kAesBlock, last)) {
        return false;
    }
    const std::size_t padding = PadCount(last, kAesBlock);
    if (padding == 0) {
        return false;
    }
    out.resize(cipherLength);
    if (!DecryptCbc(cipher, keyBytes, bytes, bytes + kAesBlock, cipherLength,
                    reinterpret_cast<unsigned char*>(out.data()))) {
        return false;
    }
    out.resize(cipherLength - padding);
    return true;
}

bool Pkcs7Unpad(const std::vector<uint8_t>& buffer, std::string& out)
{
    // Expects decrypted bytes with their padding still on. An empty buffer fails, while 16 bytes
    // that all hold 16 succeed and leave out empty.
    const std::size_t padding = PadCount(buffer.data(), buffer.size());
    if (padding == 0) {
        return false;
    }
    out.assign(reinterpret_cast<const char*>(buffer.data()), buffer.size() - padding);
    return true;
}

} // namespace zr
