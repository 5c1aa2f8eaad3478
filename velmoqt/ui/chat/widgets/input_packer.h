#pragma once

#include "data/text_edit_packer.h"

#include <QString>

#include <vector>

class CMsgInfo;
class QTextDocument;
class QTextEdit;

// The chat input's document cut into outgoing messages, and a message put back into the input.
// The chat window calls these for its own editor. Main thread.
namespace InputPacker {

// Appends one packer per outgoing message in send order. Returns 0, or the sensitive-word
// intercept mode (1 or 2) when the check ran and a text run held a listed word; with mode 1 the
// words are already masked. nameMode is the name-display mode for quoted senders.
int GetTextEditPackerList(const QTextDocument* doc, const QString& sessionId, bool skipSensitiveCheck, int nameMode,
    std::vector<CTextEditPacker>& out);

// Puts the message's content at the edit's cursor, focuses the edit and scrolls it to the bottom.
void InsertMsgToInputEdit(QTextEdit* edit, const CMsgInfo& msg);

} // namespace InputPacker
