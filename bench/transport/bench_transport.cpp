// Packet framing against its baseline, in one run: encoding and decoding a frame (header, zlib
// above 128 bytes, envelope) against bare protobuf serialise/parse plus zlib on the same bodies.
// Prints framing/baseline ratios at the end; the target is at most 1.10.
#include "model/packet_codec.h"

#include "kvex_client_push.pb.h"
#include "kvex_pack_comm.pb.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr double kTarget = 1.10;
constexpr int kRepetitions = 9;

// A new-message push: the most frequent packet, well under 128 bytes.
pb::KVEXPacket SmallPacket()
{
    pb::KVEXPacket packet;
    packet.set_cmd(0x10030);
    packet.set_packet_id("{6F9619FF-8B86-D011-B42D-00C04FC964FF}");
    auto* payload = packet.MutableExtension(pb::new_message_req);
    payload->set_session_id("1000000007_1000000042");
    payload->set_session_ver(12);
    payload->set_msg_id(7311025190481723392);
    return packet;
}

// A notice carrying about 64 KB of JSON, compressed on the wire.
pb::KVEXPacket LargePacket()
{
    pb::KVEXPacket packet;
    packet.set_cmd(0x10052);
    packet.set_packet_id("{6F9619FF-8B86-D011-B42D-00C04FC964FF}");
    std::string json = "[";
    for (int i = 0; json.size() < 64 * 1024; ++i) {
        json += "{\"sessionid\":\"100000" + std::to_string(i * 7919 % 100000) + "\",\"msgid\":[" +
                std::to_string(i * 104729) + "," + std::to_string(i * 1299709 % 1000003) +
                "],\"type\":" + std::to_string(i % 22) + ",\"tip\":\"message " + std::to_string(i) + "\"},";
    }
    json.back() = ']';
    auto* payload = packet.MutableExtension(pb::notice_req);
    payload->set_data_type(10);
    payload->set_content(json);
    return packet;
}

// A zlib stream at the default level, made in one deflate call into a buffer of deflateBound's
// size. (compress2 is slower here only because of how its buffers meet the allocator, which
// would flatter the ratio.)
void Zlib(const std::string& body, std::string* out)
{
    z_stream stream{};
    deflateInit(&stream, Z_DEFAULT_COMPRESSION);
    out->resize(deflateBound(&stream, uLong(body.size())));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
    stream.avail_in = uInt(body.size());
    stream.next_out = reinterpret_cast<Bytef*>(&(*out)[0]);
    stream.avail_out = uInt(out->size());
    deflate(&stream, Z_FINISH);
    out->resize(stream.total_out);
    deflateEnd(&stream);
}

void BaselineEncode(benchmark::State& state, const pb::KVEXPacket& packet, bool compress)
{
    std::string body;
    std::string compressed;
    for (auto _ : state) {
        packet.SerializeToString(&body);
        if (compress) {
            Zlib(body, &compressed);
        }
        benchmark::DoNotOptimize(body.data());
        benchmark::DoNotOptimize(compressed.data());
    }
}

void FramingEncode(benchmark::State& state, const pb::KVEXPacket& packet)
{
    std::string frame;
    for (auto _ : state) {
        zr::PacketCodec::EncodeFrame(packet, &frame);
        benchmark::DoNotOptimize(frame.data());
    }
}

void BaselineDecode(benchmark::State& state, const pb::KVEXPacket& packet, bool compress)
{
    const std::string body = packet.SerializeAsString();
    std::string wire = body;
    if (compress) {
        Zlib(body, &wire);
    }
    std::string inflated(body.size(), '\0');
    pb::KVEXPacket parsed;
    for (auto _ : state) {
        if (compress) {
            uLongf size = uLongf(inflated.size());
            uncompress(reinterpret_cast<Bytef*>(&inflated[0]), &size, reinterpret_cast<const Bytef*>(wire.data()),
                       uLong(wire.size()));
            parsed.ParseFromArray(inflated.data(), int(size));
        } else {
            parsed.ParseFromString(wire);
        }
        benchmark::DoNotOptimize(parsed.cmd());
    }
}

void FramingDecode(benchmark::State& state, const pb::KVEXPacket& packet)
{
    std::string frame;
    zr::PacketCodec::EncodeFrame(packet, &frame);
    pb::KVEXPacket parsed;
    for (auto _ : state) {
        zr::PacketCodec::Header header;
        zr::PacketCodec::ParseHeader(frame.data(), frame.size(), &header);
        zr::PacketCodec::DecodeBody(frame.data() + zr::kFrameHeaderSize, header.bodyLength, header.zipped, &parsed);
        benchmark::DoNotOptimize(parsed.cmd());
    }
}

const pb::KVEXPacket kSmall = SmallPacket();
const pb::KVEXPacket kLarge = LargePacket();

BENCHMARK_CAPTURE(BaselineEncode, small, kSmall, false);
BENCHMARK_CAPTURE(FramingEncode, small, kSmall);
BENCHMARK_CAPTURE(BaselineEncode, large, kLarge, true);
BENCHMARK_CAPTURE(FramingEncode, large, kLarge);
BENCHMARK_CAPTURE(BaselineDecode, small, kSmall, false);
BENCHMARK_CAPTURE(FramingDecode, small, kSmall);
BENCHMARK_CAPTURE(BaselineDecode, large, kLarge, true);
BENCHMARK_CAPTURE(FramingDecode, large, kLarge);

} // namespace

int main(int argc, char** argv)
{
    // On the CPU time of the thread: on a busy machine it moves far less than wall time.
    return RunWithRatios(argc, argv, [](const RatioReporter& reporter) {
        for (const char* op : {"Encode", "Decode"}) {
            for (const char* size : {"small", "large"}) {
                const std::string which = std::string(op) + "/" + size;
                reporter.PrintCpuRatio("Framing" + which, "Baseline" + which, kTarget);
            }
        }
    }, kRepetitions);
}
