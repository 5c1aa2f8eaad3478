#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Encoding, digest and cipher helpers over OpenSSL's EVP interfaces. Their framings are shared
// with the server: Base64 on one line, lower-case hex, AES-CBC with the random IV in front of the
// ciphertext and PKCS#7 padding. Keys always come from the caller. Any thread.
namespace zr {

// Standard alphabet with "=" padding, no line breaks; empty for empty input.
[[nodiscard]] std::string Base64Encode(const char* data, int32_t length);
// Line feeds are dropped first; anything else that is not canonical Base64 fails and leaves out
// untouched. Empty text decodes to nothing.
bool Base64Decode(const std::string& text, std::string& out);
// The same, with an empty result for input that does not decode.
[[nodiscard]] std::string Base64Decode(const std::string& text);

[[nodiscard]] std::string HexEncode(const char* data, std::size_t length);
[[nodiscard]] std::string HexEncode(const std::vector<uint8_t>& bytes);
// Lower-case digits only, even length; on failure out is untouched.
bool HexDecode(const std::string& text, std::string& out);

[[nodiscard]] std::vector<uint8_t> Md5(const void* data, std::size_t length);
// MD5 of the data zero-padded to 16 bytes when shorter.
[[nodiscard]] std::vector<uint8_t> Md5Padded(const void* data, std::size_t length);
// path is UTF-8; digest is written only on success.
bool Md5File(const std::string& path, std::vector<uint8_t>& digest);
[[nodiscard]] std::vector<uint8_t> Sha1(const void* data, std::size_t length);

// 128, 192 or 256 for a key of 16, 24 or 32 bytes; 0 otherwise.
[[nodiscard]] int32_t AesKeyBits(const std::string& key);
// out = 16-byte random IV followed by the AES-CBC ciphertext of the PKCS#7-padded plain text.
// A wrong key size leaves out untouched; OpenSSL failing after the key setup leaves it empty.
bool AesEncrypt(const std::string& plain, const std::string& key, std::string& out);
// The reverse of AesEncrypt; fails on a wrong size or bad padding (checked as Pkcs7Unpad does),
// leaving out untouched.
bool AesDecrypt(const std::string& data, const std::string& key, std::string& out);
bool Pkcs7Unpad(const std::vector<uint8_t>& buffer, std::string& out);

} // namespace zr
