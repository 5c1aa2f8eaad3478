/*
 * AES in CBC mode over byte arrays, run through OpenSSL's EVP calls. Encoding pads the text and
 * then encrypts it; decoding only decrypts, so its result keeps the padding until it is passed to
 * removePadding. The object holds nothing but its settings, which the member methods hand to the
 * static ones. Failures come back as an empty array.
 */
#include "qaesencryption.h"

#include <openssl/evp.h>

#include <memory>

namespace {

constexpr int kBlockSize = 16;

const EVP_CIPHER* CipherFor(QAESEncryption::Aes level)
{
    switch (level) {
    case QAESEncryption::AES_128:
        return EVP_aes_128_cbc();
    case QAESEncryption::AES_192:
        return EVP_aes_192_cbc();
    case QAESEncryption::AES_256:
        return EVP_aes_256_cbc();
    }
    return nullptr;
}

// Runs the cipher over whole blocks with OpenSSL's own padding off: padding is applied and
// checked here, so decode can hand back the padded text as it stands.
QByteArray RunCipher(QAESEncryption::Aes level, bool encrypt, const QByteArray& input, const QByteArray& key,
                     const QByteArray& iv)
{
    const EVP_CIPHER* cipher = CipherFor(level);
    // OpenSSL takes key and iv as bare pointers and reads the lengths the cipher needs, so short
    // ones must be stopped here. Longer ones pass, and only their leading bytes count: 16, 24 or
    // 32 of the key by level, 16 of the iv.
    if (!cipher || key.size() < EVP_CIPHER_get_key_length(cipher) || iv.size() < kBlockSize ||
        input.size() % kBlockSize != 0) {
        return QByteArray();
    }
    if (input.isEmpty()) {
        return QByteArray();
    }
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx ||
        EVP_CipherInit_ex(ctx.get(), cipher, nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                          reinterpret_cast<const unsigned char*>(iv.constData()), encrypt ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1) {
        return QByteArray();
    }
    // EVP_CipherUpdate may need up to a block more room than its input; the resize below trims the
    // array to what was written.
    QByteArray output(input.size() + kBlockSize, Qt::Uninitialized);
    int written = 0;
    int tail = 0;
    auto* out = reinterpret_cast<unsigned char*>(output.data());
    if (EVP_CipherUpdate(ctx.get(), out, &written, reinterpret_cast<const unsigned char*>(input.constData()),
                         input.size()) != 1 ||
        EVP_CipherFinal_ex(ctx.get(), out + written, &tail) != 1) {
        return QByteArray();
    }
    output.resize(written + tail);
    return output;
}

QByteArray AddPadding(const QByteArray& rawText)
{
    // Always adds 1 to 16 bytes, each holding the count: 5 bytes of text gain eleven 11s, and 16
    // bytes gain a whole block of 16s, so the last byte can always be read as a count.
    const int pad = kBlockSize - rawText.size() % kBlockSize;
    return rawText + QByteArray(pad, static_cast<char>(pad));
}

} // namespace

QAESEncryption::QAESEncryption(Aes level, Mode mode, Padding padding) : m_level(level), m_mode(mode), m_padding(padding)
{
}

QByteArray QAESEncryption::encode(const QByteArray& rawText, const QByteArray& key, const QByteArray& iv) const
{
    return Crypt(m_level, m_mode, rawText, key, iv, m_padding);
}

QByteArray QAESEncryption::decode(const QByteArray& rawText, const QByteArray& key, const QByteArray& iv) const
{
    return Decrypt(m_level, m_mode, rawText, key, iv, m_padding);
}

QByteArray QAESEncryption::removePadding(const QByteArray& rawText) const
{
    return RemovePadding(rawText, m_padding);
}

QByteArray QAESEncryption::Crypt(Aes level, Mode, const QByteArray& rawText, const QByteArray& key,
                                 const QByteArray& iv, Padding)
{
    return RunCipher(level, true, AddPadding(rawText), key, iv);
}

QByteArray QAESEncryption::Decrypt(Aes level, Mode, const QByteArray& rawText, const QByteArray& key,
                                   const QByteArray& iv, Padding)
{
    return RunCipher(level, false, rawText, key, iv);
}

QByteArray QAESEncryption::RemovePadding(const QByteArray& rawText, Padding)
{
    if (rawText.isEmpty()) {
        return QByteArray();
    }
    // Read as unsigned, so that a byte of 0x80 or more is a large count and is refused, not a
    // negative one.
    const int pad = static_cast<unsigned char>(rawText.back());
    if (pad < 1 || pad > kBlockSize || pad > rawText.size()) {
        return QByteArray();
    }
    for (int i = rawText.size() - pad; i < rawText.size(); ++i) {
        if (static_cast<unsigned char>(rawText.at(i)) != pad) {
            return QByteArray();
        }
    }
    // Text that was all padding, such as sixteen 16s, also gives an empty array, the same result
    // as bad padding.
    return rawText.left(rawText.size() - pad);
}
