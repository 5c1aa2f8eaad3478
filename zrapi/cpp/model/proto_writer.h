#pragma once

#include <memory>

namespace pb {
class KVEXPacket;
}

namespace zr {

// The signed-in packet connection as the logic objects without a socket of their own see it: the
// login logic implements it, and the presence, push and statistics logic send through it. They
// hold it weakly, so a writer that is gone just means nothing is sent. Any thread.
class ProtoWriter {
public:
    virtual ~ProtoWriter() = default;
    // True when the packet was handed to the connection; false without one.
    virtual bool WriteProtocol(std::shared_ptr<pb::KVEXPacket> packet) = 0;
};

} // namespace zr
