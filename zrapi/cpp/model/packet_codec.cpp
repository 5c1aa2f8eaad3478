/*
 * Turns packets into frames and back. A frame is a six-byte header (start byte, big-endian body
 * length, zip flag) and the serialized packet, deflated when it is larger than kMaxPlainBodySize.
 * On the receiving side ParseHeader comes first, and its body length and flag tell the caller what
 * to pass to DecodeBody. Limits apply both to the announced length and to the inflated size,
 * because a small compressed body can grow to many times its length.
 */
#include "model/packet_codec.h"

#include "kvex_pack_comm.pb.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace zr {

namespace {

// Scratch buffers are kept per thread between packets, but not when a rare big packet grew them.
constexpr std::size_t kKeptScratchSize = 1024 * 1024;

// zlib (RFC 1950) or gzip (RFC 1952), told apart by the stream's header.
constexpr int kAutoDetectWindowBits = 15 + 32;

void ReleaseIfBig(std::string& scratch)
{
    if (scratch.size() > kKeptScratchSize) {
        // Swapping with a temporary gives the memory back, while clear() would normally keep the
        // capacity.
        std::string().swap(scratch);
    }
}

void WriteHeader(char* out, uint32_t bodyLength, bool zipped)
{
    out[0] = static_cast<char>(PacketCodec::kStartByte);
    // Most significant byte first: a body of 300 bytes (0x12c) is written as 00 00 01 2c.
    out[1] = static_cast<char>((bodyLength >> 24) & 0xFF);
    out[2] = static_cast<char>((bodyLength >> 16) & 0xFF);
    out[3] = static_cast<char>((bodyLength >> 8) & 0xFF);
    out[4] = static_cast<char>(bodyLength & 0xFF);
    out[5] = static_cast<char>(zipped ? PacketCodec::kZipFlag : 0x00);
}

// Deflates input behind the header space of *frame: zlib format, default level and strategy.
bool Deflate(const std::string& input, std::string* frame)
{
    z_stream stream{};
    if (deflateInit(&stream, Z_DEFAULT_COMPRESSION) != Z_OK) {
        return false;
    }
    // The bound is large enough for the worst case, so a single deflate call with Z_FINISH must
    // end the stream; any other result is a failure.
    const uLong bound = deflateBound(&stream, static_cast<uLong>(input.size()));
    frame->resize(kFrameHeaderSize + bound);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    // The size fits, because EncodeFrame turns away anything above INT_MAX.
    stream.avail_in = static_cast<uInt>(input.size());
    stream.next_out = reinterpret_cast<Bytef*>(&(*frame)[kFrameHeaderSize]);
    stream.avail_out = static_cast<uInt>(bound);
    const int result = deflate(&stream, Z_FINISH);
    const uLong written = stream.total_out;
    deflateEnd(&stream);
    if (result != Z_STREAM_END) {
        return false;
    }
    frame->resize(kFrameHeaderSize + written);
    return true;
}

// Inflates a whole zlib or gzip stream (several gzip members in a row too) into the front of
// *out, whose size only grows; *length is the inflated size. Never inflates beyond
// kMaxPacketSize + 1 bytes.
PacketCodec::Error Inflate(const char* data, std::size_t size, std::string* out, std::size_t* length)
{
    if (size == 0 || size > UINT_MAX) {
        return PacketCodec::Error::kBadCompression;
    }
    z_stream stream{};
    if (inflateInit2(&stream, kAutoDetectWindowBits) != Z_OK) {
        return PacketCodec::Error::kBadCompression;
    }
    // The one byte beyond the limit tells a packet of exactly kMaxPacketSize from one that is too
    // large.
    constexpr std::size_t kCap = kMaxPacketSize + 1;
    // Starts with room for four times the input, but at least 4096 bytes and at most kCap: 500
    // bytes get 4096, 10000 get 40000.
    if (out->size() < std::min<std::size_t>(kCap, std::max<std::size_t>(4096, size * 4))) {
        out->resize(std::min<std::size_t>(kCap, std::max<std::size_t>(4096, size * 4)));
    }
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    stream.avail_in = static_cast<uInt>(size);
    std::size_t produced = 0;
    PacketCodec::Error error = PacketCodec::Error::kNone;
    for (;;) {
        if (produced == out->size()) {
            if (out->size() >= kCap) {
                error = PacketCodec::Error::kPacketTooLarge;
                break;
            }
            out->resize(std::min(kCap, out->size() * 2));
        }
        // Set anew in each round, because the resize above may have moved the buffer.
        stream.next_out = reinterpret_cast<Bytef*>(&(*out)[produced]);
        stream.avail_out = static_cast<uInt>(out->size() - produced);
        const uInt before = stream.avail_out;
        const int result = inflate(&stream, Z_NO_FLUSH);
        produced += before - stream.avail_out;
        if (produced > kMaxPacketSize) {
            error = PacketCodec::Error::kPacketTooLarge;
            break;
        }
        if (result == Z_STREAM_END) {
            if (stream.avail_in == 0) {
                break;
            }
            // Another gzip member follows.
            if (inflateReset(&stream) != Z_OK) {
                error = PacketCodec::Error::kBadCompression;
                break;
            }
            // The reset keeps the input position, so the next round starts at the following
            // member's header and appends its output.
            continue;
        }
        if (result == Z_BUF_ERROR && stream.avail_out != 0) {
            // All input used and the stream has not ended: the body was cut short.
            error = PacketCodec::Error::kBadCompression;
            break;
        }
        // After Z_OK the loop goes round again, and the next call either makes progress or reports
        // the cut-short body above. A stream that asks for a preset dictionary fails here, as
        // Z_NEED_DICT is neither of the two codes.
        if (result != Z_OK && result != Z_BUF_ERROR) {
            error = PacketCodec::Error::kBadCompression;
            break;
        }
    }
    inflateEnd(&stream);
    *length = produced;
    return error;
}

} // namespace

PacketCodec::Error PacketCodec::EncodeFrame(const pb::KVEXPacket& packet, std::string* frame)
{
    // This call also caches the sizes that SerializeWithCachedSizesToArray relies on, so the
    // packet must not change until it has been written.
    const std::size_t size = packet.ByteSizeLong();
    if (size == 0) {
        return Error::kEmptyPacket;
    }
    if (size > static_cast<std::size_t>(INT_MAX)) {
        return Error::kSerializeFailed;
    }
    if (size <= kMaxPlainBodySize) {
        frame->resize(kFrameHeaderSize + size);
        packet.SerializeWithCachedSizesToArray(reinterpret_cast<uint8_t*>(&(*frame)[kFrameHeaderSize]));
        WriteHeader(&(*frame)[0], static_cast<uint32_t>(size), false);
        return Error::kNone;
    }

    // Deflate writes into frame, so the plain bytes need a buffer of their own.
    thread_local std::string serialized;
    serialized.resize(size);
    packet.SerializeWithCachedSizesToArray(reinterpret_cast<uint8_t*>(&serialized[0]));
    const bool deflated = Deflate(serialized, frame);
    ReleaseIfBig(serialized);
    // The header's length field has 32 bits, so a longer body could not be announced.
    if (!deflated || frame->size() - kFrameHeaderSize > UINT32_MAX) {
        return Error::kCompressFailed;
    }
    WriteHeader(&(*frame)[0], static_cast<uint32_t>(frame->size() - kFrameHeaderSize), true);
    return Error::kNone;
}

PacketCodec::Error PacketCodec::ParseHeader(const char* data, std::size_t size, Header* header)
{
    if (size < kFrameHeaderSize) {
        return Error::kShortHeader;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(data);
    if (bytes[0] != kStartByte) {
        return Error::kBadStartByte;
    }
    // Each byte is widened before the shift, since a byte of 0x80 or more moved up by 24 would not
    // fit a signed int.
    header->bodyLength = (uint32_t(bytes[1]) << 24) | (uint32_t(bytes[2]) << 16) | (uint32_t(bytes[3]) << 8)
                         | uint32_t(bytes[4]);
    // Any flag byte other than kZipFlag counts as a plain body.
    header->zipped = bytes[5] == kZipFlag;
    if (header->bodyLength > kMaxFrameBodySize) {
        return Error::kBodyTooLarge;
    }
    return Error::kNone;
}

PacketCodec::Error PacketCodec::DecodeBody(const char* data, std::size_t size, bool zipped, pb::KVEXPacket* packet)
{
    if (!zipped) {
        // The limit also keeps the size within the int that ParseFromArray takes.
        if (size > kMaxPacketSize) {
            return Error::kPacketTooLarge;
        }
        return packet->ParseFromArray(data, static_cast<int>(size)) ? Error::kNone : Error::kBadPacket;
    }
    thread_local std::string inflated;
    std::size_t length = 0;
    Error error = Inflate(data, size, &inflated, &length);
    // Parses length bytes and not inflated.size(), because the buffer does not shrink and may
    // still hold the end of an earlier, longer packet.
    if (error == Error::kNone && !packet->ParseFromArray(inflated.data(), static_cast<int>(length))) {
        error = Error::kBadPacket;
    }
    ReleaseIfBig(inflated);
    return error;
}

const char* PacketCodec::ErrorText(Error error)
{
    // Without a default label, compilers can warn when a new error has no text here. The sizes in
    // the texts are literals and have to be changed along with the limits they name.
    switch (error) {
    case Error::kNone:
        return "no error";
    case Error::kEmptyPacket:
        return "empty packet";
    case Error::kSerializeFailed:
        return "serialize protocol to string failed";
    case Error::kCompressFailed:
        return "serialize protocol to zip stream failed";
    case Error::kShortHeader:
        return "header is shorter than 6 bytes";
    case Error::kBadStartByte:
        return "first byte of header is not SOH";
    case Error::kBodyTooLarge:
        return "announced body length is over the limit of 16777216 bytes";
    case Error::kBadCompression:
        return "compressed body does not inflate";
    case Error::kPacketTooLarge:
        return "packet is over the limit of 16777216 bytes";
    case Error::kBadPacket:
        return "body is not a packet";
    }
    return "unknown error";
}

} // namespace zr
