#pragma once

// Registers the records' Qt meta types under the names that queued connections use:
// "CMsgInfo", "CMsgInfoList", "CSessionInfo", "CSessionInfoList", "CUserInfo", "CUserInfoList"
// and "std::map<QString,CMsgInfoList>". Call once at start-up, before any queued connection
// carries a record. Any thread; later calls do nothing new.
void RegisterRecordMetaTypes();
