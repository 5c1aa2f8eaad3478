#pragma once

class CMsgInfo;

// The order in which a mixed list of server messages (id > 0) and local ones (unsent or failed,
// id < 0) is shown: a local message stands right after the server message named by its parent id,
// whatever the two send times say, and local messages of one parent keep the order of their send
// times. Both are strict weak orderings, safe for std::sort, also with messages that have no id
// (0): those sit like local ones. Any thread.
namespace ClientUtils {

// Oldest first.
bool MsgLessThan(const CMsgInfo& a, const CMsgInfo& b);
// Newest first: MsgLessThan(b, a).
bool MsgGreaterThan(const CMsgInfo& a, const CMsgInfo& b);

} // namespace ClientUtils
