#pragma once

#include "core/frame_limits.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace pb {
class KVEXPacket;
}

namespace zr {

// The wire form of one packet, without any I/O: a 6-byte header (0x03, the body length as a
// big-endian 32-bit number, the zip flag) followed by the body, the serialized envelope, which
// is zlib-compressed when the envelope is larger than 128 bytes. Any thread.
class PacketCodec final {
public:
    static constexpr uint8_t kStartByte = 0x03;
    static constexpr uint8_t kZipFlag = 0x01;
    // Envelopes up to this size go out uncompressed.
    static constexpr std::size_t kMaxPlainBodySize = 128;

    enum class Error {
        kNone,
        kEmptyPacket,      // nothing to send: the envelope serializes to no bytes
        kSerializeFailed,  // the envelope could not be serialized
        kCompressFailed,   // zlib refused to compress
        kShortHeader,      // fewer than 6 header bytes
        kBadStartByte,     // the header does not begin with 0x03
        kBodyTooLarge,     // the header announces more than kMaxFrameBodySize bytes
        kBadCompression,   // a compressed body is neither a whole zlib nor a whole gzip stream
        kPacketTooLarge,   // a compressed body inflates to more than kMaxPacketSize bytes
        kBadPacket,        // the body is not a serialized envelope
    };

    struct Header {
        uint32_t bodyLength = 0;
        bool zipped = false;
    };

    // Builds the whole frame of packet into *frame (replacing its content).
    static Error EncodeFrame(const pb::KVEXPacket& packet, std::string* frame);
    // Reads a header from the first 6 bytes of data. Any zip flag other than 0x01 means plain.
    static Error ParseHeader(const char* data, std::size_t size, Header* header);
    // Parses a body into *packet, inflating it first when zipped (zlib or gzip, told by its header).
    static Error DecodeBody(const char* data, std::size_t size, bool zipped, pb::KVEXPacket* packet);

    static const char* ErrorText(Error error);
};

} // namespace zr
