#pragma once

#include "data/msg_info.h"

#include <vector>

// The messages in the same order with a time divider (a record of type kMsgTypeTimeDivider
// carrying the next message's send time) before the first message and wherever the send time
// moves by more than a minute. A history tip gets none of its own. Any thread.
std::vector<CMsgInfo> InsertTimeDividers(const std::vector<CMsgInfo>& messages);
