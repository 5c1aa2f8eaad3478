#pragma once

// What the delegate's cells and its height rules both ask of a message: its kind of cell and the
// size of its picture. Interface thread (a thumbnail may read the picture's file header).

#include <QSize>
#include <QString>

#include <cstdint>

class CMsgInfo;
class CTableView;
class CTableViewCell;

namespace msg_list_cells {

[[nodiscard]] bool IsFileKind(int32_t type);
[[nodiscard]] bool IsRichTextKind(int32_t type);
[[nodiscard]] bool IsMediaKind(const CMsgInfo& msg);

// The thumbnail of a picture or video message: the picture segment's size (read from the file and
// kept in the segment when unknown), a video's cover size, 100 for a side still unknown; fitted
// into 340 x 200. Zero for anything else.
[[nodiscard]] QSize MediaThumbnail(const CMsgInfo& msg);

// A video's cover: the complete base name of its file name, made safe, with ".png", in the image
// folder.
[[nodiscard]] QString VideoCoverPath(const CMsgInfo& msg);

// The kind of cell a row is shown on: its reuse identifier (the cell's class and, for a bubble,
// its side) and how an empty one is made. CellForRowAtIndexPath fills the cell of this kind.
struct CellKind {
    QString identifier;
    CTableViewCell* (*make)(CTableView*, const QString&) = nullptr;
};

[[nodiscard]] CellKind KindOf(const CMsgInfo& msg, bool own);

} // namespace msg_list_cells
