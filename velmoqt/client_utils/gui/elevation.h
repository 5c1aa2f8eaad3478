#pragma once

#include <QString>
#include <QStringList>

// The rights the client runs with, and whether a remote-assistance program it started still
// runs. Stateless; main thread.

namespace ClientUtils {

// The name of the remote-assistance program's executable.
extern const char kRemoteAssistanceProgramName[];

// "full" for root; "limited" for a user who may become root through an administrators group
// ("sudo", "wheel" or "admin"); "user" otherwise, and whenever the groups cannot be read.
QString GetUacType();
// The rule of GetUacType for a given effective user id and list of group names.
QString UacTypeFor(uint effectiveUid, const QStringList& groupNames);

// True when a process of the remote-assistance program that this process started (its parent
// is this process) is running and may be signalled by this process.
bool IsRemoteAssistanceRunning();

} // namespace ClientUtils
