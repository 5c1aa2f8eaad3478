#pragma once

// The kinds of content the message list draws, by name: every message row is one cell kind and,
// in a text bubble, the kinds of the parts it holds. The list publishes the whole set on its table
// view (property kContentKindsProperty) and each cell's own kinds on the cell, so that whoever
// reads the screen learns the kinds from the list itself. Any thread.

#include <QStringList>

class CMsgInfo;

namespace msg_content_kinds {

constexpr char kContentKindsProperty[] = "contentKinds";
// On a cell: whether the message is the signed-in user's own, and its id.
constexpr char kOwnProperty[] = "ownMessage";
constexpr char kMsgIdProperty[] = "msgId";

// Every kind name, in a fixed order.
[[nodiscard]] const QStringList& AllKinds();

// The kinds one message shows: its cell's kind, then the kinds of its text bubble's parts. Time
// dividers and the history tip are rows of the list's own, not content: none.
[[nodiscard]] QStringList KindsOf(const CMsgInfo& msg);

} // namespace msg_content_kinds
