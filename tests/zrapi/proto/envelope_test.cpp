/*
 * Checks the packet envelope pb::KVEXPacket, where cmd and the number of the payload extension are
 * the same value, against a hand-kept command table. One test compares the table with the
 * extensions in the generated descriptor pool; another fills each payload by reflection and takes
 * the packet through frame encoding, header parsing and body decoding. The remaining tests pin
 * sizes, exact bytes and parsing rules on small messages. They share only constant data and
 * stateless helpers, so their order does not matter.
 */
#include "model/packet_codec.h"
#include "model/protocol_names.h"

#include "kvex_client_login.pb.h"
#include "kvex_client_p2p.pb.h"
#include "kvex_client_push.pb.h"
#include "kvex_client_state.pb.h"
#include "kvex_pack_comm.pb.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::util::MessageDifferencer;

// The message type does not identify a command: 0x10020 and 0x10027 both carry pb.GetUserStateReq.
// Only the id and the extension name are unique in the table.
struct Command {
    int32_t id;
    const char* extension;
    const char* message;
};

// Every command of the protocol: its id is the number of the extension that carries its payload.
const std::vector<Command> kCommands = {
    {0x9000, "hello_req", "pb.HelloReq"},
    {0x9001, "hello_rsp", "pb.HelloRsp"},
    {0x10001, "user_re_login_req", "pb.UserReLoginReq"},
    {0x10002, "user_login_req", "pb.UserLoginReq"},
    {0x10003, "user_login_rsp", "pb.UserLoginRsp"},
    {0x10009, "user_kick_out_event", "pb.UserKickOutEvent"},
    {0x10010, "qrcode_ready_req", "pb.QrcodeReadyReq"},
    {0x10011, "qrcode_ready_rsp", "pb.QrcodeReadyRsp"},
    {0x10020, "get_user_state_req", "pb.GetUserStateReq"},
    {0x10021, "get_user_state_rsp", "pb.GetUserStateRsp"},
    {0x10022, "del_user_state_req", "pb.DelUserStateReq"},
    {0x10023, "del_user_state_rsp", "pb.DelUserStateRsp"},
    {0x10024, "set_my_state_req", "pb.SetMyStateReq"},
    {0x10025, "set_my_state_rsp", "pb.SetMyStateRsp"},
    {0x10026, "state_change_event", "pb.StateChangeEvent"},
    {0x10027, "get_rca_state_req", "pb.GetUserStateReq"},
    {0x10028, "get_rca_state_rsp", "pb.GetUserStateRsp"},
    {0x10029, "del_rca_state_req", "pb.DelUserStateReq"},
    {0x1002A, "del_rca_state_rsp", "pb.DelUserStateRsp"},
    {0x1002B, "rca_state_change_event", "pb.StateChangeEvent"},
    {0x10030, "new_message_req", "pb.NewMessageReq"},
    {0x10031, "new_message_rsp", "pb.NewMessageRsp"},
    {0x10032, "session_changed_req", "pb.SessionChangedReq"},
    {0x10033, "session_changed_rsp", "pb.SessionChangedRsp"},
    {0x10034, "transmit_data_req", "pb.TransmitDataReq"},
    {0x10035, "transmit_data_rsp", "pb.TransmitDataRsp"},
    {0x10038, "set_msg_read_req", "pb.SetMsgReadReq"},
    {0x10039, "set_msg_read_rsp", "pb.SetMsgReadRsp"},
    {0x10040, "qrcode_scan_req", "pb.QrcodeScanReq"},
    {0x10041, "qrcode_scan_rsp", "pb.QrcodeScanRsp"},
    {0x10042, "qrcode_confirm_req", "pb.QrcodeConfirmReq"},
    {0x10043, "qrcode_confirm_rsp", "pb.QrcodeConfirmRsp"},
    {0x10044, "event_req", "pb.EventReq"},
    {0x10045, "event_rsp", "pb.EventRsp"},
    {0x10046, "custom_statis_req", "pb.CustomStatisReq"},
    {0x10047, "custom_statis_rsp", "pb.CustomStatisRsp"},
    {0x10048, "statis_report_result_req", "pb.StatisReportResultReq"},
    {0x10049, "statis_report_result_rsp", "pb.StatisReportResultRsp"},
    {0x10050, "always_sw_req", "pb.AlwaysSWReq"},
    {0x10051, "always_sw_rsp", "pb.AlwaysSWRsp"},
    {0x10052, "notice_req", "pb.NoticeReq"},
    {0x10053, "notice_rsp", "pb.NoticeRsp"},
    {0x10060, "p2p_init_req", "pb.P2PInitReq"},
    {0x10061, "p2p_init_rsp", "pb.P2PInitRsp"},
    {0x10062, "p2p_hello_req", "pb.P2PHelloReq"},
    {0x10063, "p2p_hello_rsp", "pb.P2PHelloRsp"},
    {0x10064, "p2p_create_room_req", "pb.P2PCreateRoomReq"},
    {0x10065, "p2p_create_room_rsp", "pb.P2PCreateRoomRsp"},
    {0x10066, "p2p_join_room_req", "pb.P2PJoinRoomReq"},
    {0x10067, "p2p_join_room_rsp", "pb.P2PJoinRoomRsp"},
    {0x10068, "p2p_download_req", "pb.P2PDownloadReq"},
    {0x10069, "p2p_download_rsp", "pb.P2PDownloadRsp"},
    {0x10070, "p2p_finish_notification", "pb.P2PFinishNotification"},
    {0x10071, "p2p_cancel_notification", "pb.P2PCancelNotification"},
    {0x10072, "init_remote_access_req", "pb.InitRemoteAccessReq"},
    {0x10073, "init_remote_access_rsp", "pb.InitRemoteAccessRsp"},
    {0x10074, "connect_remote_access_finish_req", "pb.ConnectRemoteAccessFinishReq"},
    {0x10075, "connect_remote_access_finish_rsp", "pb.ConnectRemoteAccessFinishRsp"},
};

std::string Hex(const std::string& bytes)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    // The byte must be unsigned: as a negative signed char, 0x8A would make b >> 4 index before
    // kDigits. Here it gives 8 and 10, hence "8A".
    for (unsigned char b : bytes) {
        if (!out.empty()) {
            out += ' ';
        }
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

// Sets every field of message to a value derived from seed: a repeated field gets two values, a
// nested message is filled one level deep.
void Fill(Message* message, int seed, int depth = 0)
{
    const Descriptor* type = message->GetDescriptor();
    const auto* reflection = message->GetReflection();
    for (int i = 0; i < type->field_count(); ++i) {
        const FieldDescriptor* field = type->field(i);
        // With a seed of zero or more no number ends up as zero, and neighbouring fields differ:
        // seed 4 gives 5, then 6. The second entry of a repeated field is built from a value 1000
        // higher, which exposes swapped entries.
        const int value = seed + i + 1;
        const int count = field->is_repeated() ? 2 : 1;
        for (int n = 0; n < count; ++n) {
            const int v = value + n * 1000;
            switch (field->cpp_type()) {
            case FieldDescriptor::CPPTYPE_INT32:
                field->is_repeated() ? reflection->AddInt32(message, field, -v) : reflection->SetInt32(message, field, -v);
                break;
            case FieldDescriptor::CPPTYPE_INT64:
                // The shift moves the value above the low 32 bits, so a cut to 32 bits would leave
                // zero: 1 becomes 8589934592.
                field->is_repeated() ? reflection->AddInt64(message, field, int64_t(v) << 33)
                                     : reflection->SetInt64(message, field, int64_t(v) << 33);
                break;
            case FieldDescriptor::CPPTYPE_UINT32:
                reflection->SetUInt32(message, field, uint32_t(v) * 7919u);
                break;
            case FieldDescriptor::CPPTYPE_BOOL:
                reflection->SetBool(message, field, true);
                break;
            case FieldDescriptor::CPPTYPE_STRING: {
                // The zero byte is added as a one-character std::string because a plain literal
                // would end at it. Code that handled the text as a C string would lose the UTF-8
                // character behind it.
                const std::string text = field->name() + "-" + std::to_string(v) + std::string(1, '\0') + "\xE4\xB8\xAD";
                field->is_repeated() ? reflection->AddString(message, field, text)
                                     : reflection->SetString(message, field, text);
                break;
            }
            case FieldDescriptor::CPPTYPE_ENUM: {
                // A declared value is needed: an undeclared one would come back from parsing as an
                // unknown field and leave the enum field unset.
                const auto* last = field->enum_type()->value(field->enum_type()->value_count() - 1);
                reflection->SetEnum(message, field, last);
                break;
            }
            case FieldDescriptor::CPPTYPE_MESSAGE:
                // Depth 0 fills its nested messages and depth 1 leaves its own unset, which also
                // ends the recursion for a type that contains itself. With v as the seed, the two
                // entries of a repeated message get different contents.
                if (depth < 1) {
                    Fill(field->is_repeated() ? reflection->AddMessage(message, field)
                                              : reflection->MutableMessage(message, field),
                         v, depth + 1);
                }
                break;
            default:
                // A field of another type, such as double, fails the test instead of silently
                // staying unset; filling goes on with the next field.
                ADD_FAILURE() << "no filler for " << field->full_name();
            }
        }
    }
}

// Searches the pool of compiled-in descriptors, which owns the result. An unregistered number
// gives null, so callers assert before using it.
const FieldDescriptor* Extension(int32_t id)
{
    return google::protobuf::DescriptorPool::generated_pool()->FindExtensionByNumber(pb::KVEXPacket::descriptor(), id);
}

TEST(EnvelopeTest, RegistersExactlyTheProtocolsCommands)
{
    std::vector<const FieldDescriptor*> registered;
    google::protobuf::DescriptorPool::generated_pool()->FindAllExtensions(pb::KVEXPacket::descriptor(), &registered);
    // Keyed by number, with name and type joined as in "hello_req pb.HelloReq" for 0x9000, so that
    // one map comparison catches a missing, extra, renamed or retyped command.
    std::map<int, std::string> byNumber;
    for (const auto* field : registered) {
        byNumber[field->number()] = field->name() + " " + field->message_type()->full_name();
    }
    std::map<int, std::string> expected;
    for (const auto& command : kCommands) {
        expected[command.id] = std::string(command.extension) + " " + command.message;
    }
    EXPECT_EQ(byNumber, expected);
    // The table itself is counted because a duplicate id would overwrite its earlier entry in
    // expected and go unnoticed there. A new command needs a table row and a new count here.
    EXPECT_EQ(kCommands.size(), 58u);
}

TEST(EnvelopeTest, EveryCommandRoundTripsThroughTheWireForm)
{
    for (const auto& command : kCommands) {
        SCOPED_TRACE(command.extension);
        const FieldDescriptor* extension = Extension(command.id);
        ASSERT_NE(extension, nullptr);

        pb::KVEXPacket sent;
        sent.set_cmd(command.id);
        sent.set_packet_id("{6F9619FF-8B86-D011-B42D-00C04FC964FF}");
        // MutableMessage creates the payload even if its type has no fields, so the extension is
        // present for every command. The remainder keeps seeds within 0 to 96: 0x9000 is 36864,
        // which leaves 4.
        Fill(sent.GetReflection()->MutableMessage(&sent, extension), command.id % 97);

        std::string frame;
        ASSERT_EQ(zr::PacketCodec::EncodeFrame(sent, &frame), zr::PacketCodec::Error::kNone);
        zr::PacketCodec::Header header;
        ASSERT_EQ(zr::PacketCodec::ParseHeader(frame.data(), frame.size(), &header), zr::PacketCodec::Error::kNone);
        // The limit applies to the serialized size before compression, and a packet of exactly 128
        // bytes is expected to stay plain.
        EXPECT_EQ(header.zipped, sent.ByteSizeLong() > 128);
        // The frame is a 6-byte header followed by the body, and bodyLength counts the body as
        // sent. A mismatch must end the test here, since DecodeBody is next told to read that many
        // bytes from offset 6.
        ASSERT_EQ(header.bodyLength, frame.size() - 6);

        pb::KVEXPacket received;
        ASSERT_EQ(zr::PacketCodec::DecodeBody(frame.data() + 6, header.bodyLength, header.zipped, &received),
                  zr::PacketCodec::Error::kNone);
        EXPECT_TRUE(received.GetReflection()->HasField(received, extension));
        EXPECT_TRUE(received.unknown_fields().empty()) << "the payload was recognised";
        EXPECT_TRUE(MessageDifferencer::Equals(sent, received)) << received.DebugString();
    }
}

TEST(EnvelopeTest, EmptyMessagesSerializeToNothing)
{
    for (const auto& command : kCommands) {
        const FieldDescriptor* extension = Extension(command.id);
        ASSERT_NE(extension, nullptr) << command.extension;
        // The factory owns this default instance, so the test must not delete it.
        const Message* prototype = google::protobuf::MessageFactory::generated_factory()->GetPrototype(
            extension->message_type());
        EXPECT_EQ(prototype->ByteSizeLong(), 0u) << command.message;
    }
    // An answer without fields still travels as its extension key and a zero length.
    pb::KVEXPacket ready;
    ready.set_cmd(0x10011);
    ready.MutableExtension(pb::qrcode_ready_rsp);
    // In 7-bit groups, lowest first, 0x10011 is 91 80 04. The extension key is 0x10011 * 8 + 2 =
    // 0x8008A, where 2 marks a length-delimited field, and encodes as 8A 81 20.
    EXPECT_EQ(Hex(ready.SerializeAsString()), "08 91 80 04 8A 81 20 00");
}

TEST(EnvelopeTest, MatchesTheWireExamples)
{
    pb::KVEXPacket relogin;
    relogin.set_cmd(0x10001);
    // One key byte plus three value bytes, as 65537 needs 17 bits and each varint byte holds 7.
    // The packet id below adds a key byte, a length byte and 38 characters: 4 + 40 = 44.
    EXPECT_EQ(relogin.ByteSizeLong(), 4u);
    relogin.set_packet_id(std::string(38, 'x'));
    EXPECT_EQ(relogin.ByteSizeLong(), 44u);

    pb::GetUserStateReq states;
    states.add_gid(5);
    states.add_gid(300);
    // Each entry repeats the key 08. 300 is 2 * 128 + 44, so it is written as 44 with the
    // continuation bit set, AC, and then 02.
    EXPECT_EQ(Hex(states.SerializeAsString()), "08 05 08 AC 02");

    // The packed form of the gid list parses to the same list.
    pb::DelUserStateReq packed;
    ASSERT_TRUE(packed.ParseFromString(std::string("\x0A\x03\x05\xAC\x02", 5)));
    ASSERT_EQ(packed.gid_size(), 2);
    EXPECT_EQ(packed.gid(0), 5);
    EXPECT_EQ(packed.gid(1), 300);

    pb::KVEXPacket negative;
    negative.set_cmd(-1);
    // The value is sign-extended to 64 bits, which take ten 7-bit groups; the key is the eleventh
    // byte.
    EXPECT_EQ(negative.ByteSizeLong(), 11u) << "a negative int32 takes 10 bytes";
}

TEST(EnvelopeTest, ValuesOutsideTheEnumerationsFollowTheirFieldType)
{
    // int32 fields take any value.
    pb::P2PInitReq init;
    ASSERT_TRUE(init.ParseFromString(std::string("\x58\x07", 2)));
    EXPECT_EQ(init.conn_type(), 7);
    pb::UserLoginRsp login;
    ASSERT_TRUE(login.ParseFromString(std::string("\x08\x16", 2)));
    EXPECT_EQ(login.result(), 22);

    // An enum-typed field keeps an unknown value as an unknown field, which is written back.
    pb::InitRemoteAccessRsp access;
    ASSERT_TRUE(access.ParseFromString(std::string("\x08\x03", 2)));
    // Parsing succeeds even though the value was not accepted, so a reader has to check
    // has_result: the getter alone would return the default.
    EXPECT_FALSE(access.has_result());
    ASSERT_EQ(access.GetReflection()->GetUnknownFields(access).field_count(), 1);
    EXPECT_EQ(access.GetReflection()->GetUnknownFields(access).field(0).number(), 1);
    EXPECT_EQ(Hex(access.SerializeAsString()), "08 03");
}

TEST(EnvelopeTest, KeepsRepeatedEntriesInOrder)
{
    pb::InitRemoteAccessRsp access;
    for (int i = 0; i < 3; ++i) {
        auto* addr = access.add_addrs();
        addr->set_ip("10.0.0." + std::to_string(i));
        addr->set_port(7000 + i);
    }
    pb::InitRemoteAccessRsp parsed;
    ASSERT_TRUE(parsed.ParseFromString(access.SerializeAsString()));
    ASSERT_EQ(parsed.addrs_size(), 3);
    for (int i = 0; i < 3; ++i) {
        // Both parts of an entry depend on i, so swapped entries or mixed-up fields would show:
        // entry 2 must have port 7002.
        EXPECT_EQ(parsed.addrs(i).ip(), "10.0.0." + std::to_string(i));
        EXPECT_EQ(parsed.addrs(i).port(), 7000 + i);
    }
}

TEST(EnvelopeTest, KeepsPayloadsItDoesNotKnowAndReadsEveryExtensionPresent)
{
    // Two payloads in one packet: both are parsed; the receiver reads the one cmd names.
    pb::KVEXPacket both;
    both.set_cmd(0x10030);
    both.MutableExtension(pb::new_message_req)->set_msg_id(42);
    both.MutableExtension(pb::session_changed_req)->set_session_id("S");
    // A field number that is no command of the protocol is kept as raw bytes and written back.
    std::string wire = both.SerializeAsString();
    const std::string unknown("\xB2\x81\x20\x01\x7A", 5); // field 0x10036, length 1
    // The unknown field goes last because serialization writes unknown fields after the known
    // ones; anywhere else, the final byte comparison would fail.
    wire += unknown;

    pb::KVEXPacket parsed;
    ASSERT_TRUE(parsed.ParseFromString(wire));
    EXPECT_EQ(parsed.GetExtension(pb::new_message_req).msg_id(), 42);
    EXPECT_EQ(parsed.GetExtension(pb::session_changed_req).session_id(), "S");
    EXPECT_EQ(parsed.unknown_fields().field_count(), 1);
    EXPECT_EQ(parsed.SerializeAsString(), wire);

    // A packet without the extension of its command reads as the payload's defaults.
    pb::KVEXPacket bare;
    bare.set_cmd(0x9001);
    // For an absent extension GetExtension returns a default instance and adds nothing to the
    // packet, so only a presence check can tell a missing payload from an empty one.
    EXPECT_FALSE(bare.GetExtension(pb::hello_rsp).has_interval());
}

} // namespace
