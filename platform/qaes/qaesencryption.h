#pragma once

// AES (FIPS-197) in CBC mode with PKCS#7 padding, over OpenSSL's EVP interface. Stateless;
// any thread. Failures (a key shorter than the level needs, an IV shorter than a block, a
// cipher text that is not whole blocks, broken padding) give an empty QByteArray.

#include <QByteArray>

class QAESEncryption final
{
public:
    enum Aes { AES_128, AES_192, AES_256 };
    enum Mode { CBC };
    enum Padding { PKCS7 };

    QAESEncryption(Aes level, Mode mode, Padding padding = PKCS7);

    // Pads rawText and enciphers it. Only the first 16, 24 or 32 bytes of key and the first
    // 16 bytes of iv are used.
    [[nodiscard]] QByteArray encode(const QByteArray& rawText, const QByteArray& key,
                                    const QByteArray& iv = QByteArray()) const;
    // Deciphers whole blocks; the padding stays in place for removePadding.
    [[nodiscard]] QByteArray decode(const QByteArray& rawText, const QByteArray& key,
                                    const QByteArray& iv = QByteArray()) const;
    [[nodiscard]] QByteArray removePadding(const QByteArray& rawText) const;

    [[nodiscard]] static QByteArray Crypt(Aes level, Mode mode, const QByteArray& rawText, const QByteArray& key,
                                          const QByteArray& iv = QByteArray(), Padding padding = PKCS7);
    [[nodiscard]] static QByteArray Decrypt(Aes level, Mode mode, const QByteArray& rawText, const QByteArray& key,
                                            const QByteArray& iv = QByteArray(), Padding padding = PKCS7);
    [[nodiscard]] static QByteArray RemovePadding(const QByteArray& rawText, Padding padding = PKCS7);

private:
    Aes m_level;
    Mode m_mode;
    Padding m_padding;
};
