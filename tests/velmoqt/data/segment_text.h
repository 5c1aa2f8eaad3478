/*
 * Describes content segments as short strings and as type numbers for use in test expectations.
 * Both functions ask SegmentAs about one class after another and return at the first match, so the
 * class of the object decides, and the order would matter if an object could pass for two kinds.
 * They cover the same kinds in the same order; a new kind belongs in both. SegmentTexts maps a
 * whole list, keeping its order.
 */
#pragma once

#include "data/content_segments.h"

#include <string>
#include <vector>

// One line per segment, naming its kind by its object (not its type number) and its key fields,
// so that tables of expected segments stay short.
inline std::string SegmentText(const UISegmentPtr& segment)
{
    const auto s = [](const QString& text) { return text.toStdString(); };
    if (const auto image = SegmentAs<UIImageSegment>(segment)) {
        return "img(" + s(image->id) + " " + std::to_string(image->width) + "x" + std::to_string(image->height) + ")";
    }
    if (const auto file = SegmentAs<UIFileSegment>(segment)) {
        // Files and folders share one class and one type number, so the word in front is what
        // tells them apart: a folder reads like "folder(Docs 7 f3)".
        return (file->isFolder ? "folder(" : "file(") + s(file->name) + " " + std::to_string(file->size) + " "
            + s(file->id) + ")";
    }
    if (const auto run = SegmentAs<UITxtSegment>(segment)) {
        return "txt(" + s(run->text) + ")";
    }
    if (const auto face = SegmentAs<UISysFaceSegment>(segment)) {
        return "em(" + s(face->code) + ")";
    }
    if (const auto link = SegmentAs<UILinkSegment>(segment)) {
        return "link(" + s(link->title) + "|" + s(link->url) + "|" + std::to_string(link->action) + ")";
    }
    if (const auto at = SegmentAs<UIAtSegment>(segment)) {
        // Ids and names are written as two separate lists, each item followed by a comma, so a
        // difference in length stays visible: ids 5 and 6 with the single name a give
        // "at(5,6,|a,)".
        std::string text = "at(";
        for (const qint64 gid : at->gids) {
            text += std::to_string(gid) + ",";
        }
        text += "|";
        for (const QString& name : at->names) {
            text += s(name) + ",";
        }
        return text + ")";
    }
    if (const auto news = SegmentAs<UINewsSegment>(segment)) {
        std::string text = "news(";
        for (const NewsItem& item : news->items) {
            text += s(item.title) + ",";
        }
        return text + ")";
    }
    if (const auto quote = SegmentAs<UIReferenceSegment>(segment)) {
        return "ref(" + s(quote->senderName) + ":" + s(quote->text) + ")";
    }
    if (const auto record = SegmentAs<UIRecordSegment>(segment)) {
        // Gives the number of forwarded records, not their content; expectations about the records
        // themselves need their own checks.
        return "rec(" + s(record->title) + ":" + std::to_string(record->records.size()) + ")";
    }
    if (const auto opt = SegmentAs<UIOptSegment>(segment)) {
        return "opt(" + std::to_string(opt->optType) + "," + std::to_string(opt->voteId) + "," + s(opt->title) + ","
            + s(opt->text) + ")";
    }
    if (const auto vote = SegmentAs<UIVoteSegment>(segment)) {
        return "vote(" + std::to_string(vote->voteId) + "," + s(vote->title) + "," + std::to_string(vote->deadLine)
            + ")";
    }
    if (SegmentAs<UIRdpSegment>(segment)) {
        // Carries no content, so two different invitations look alike here. A test that cares must
        // compare the content field itself.
        return "rdp";
    }
    if (const auto disk = SegmentAs<UINetDiskSegment>(segment)) {
        return "disk(" + s(disk->name) + " " + std::to_string(disk->size) + " " + s(disk->id) + " "
            + std::to_string(disk->itemType) + ")";
    }
    if (const auto doc = SegmentAs<UIOnlineDocSegment>(segment)) {
        return "doc(" + s(doc->name) + " " + std::to_string(doc->size) + " " + s(doc->id) + ")";
    }
    if (const auto mail = SegmentAs<UIEntMailSegment>(segment)) {
        // The mail's type stands before the bracket: type 3 with title Hi gives "mail3(Hi)".
        return "mail" + std::to_string(mail->type) + "(" + s(mail->title) + ")";
    }
    return "?";
}

// The type number a segment of that object's kind carries.
inline int KindNumber(const UISegmentPtr& segment)
{
    // The number comes from the class and not from any number stored in the segment, so a test can
    // hold the two against each other.
    if (SegmentAs<UIImageSegment>(segment)) return 2;
    if (SegmentAs<UIFileSegment>(segment)) return 5;
    if (SegmentAs<UITxtSegment>(segment)) return 0;
    if (SegmentAs<UISysFaceSegment>(segment)) return 1;
    if (SegmentAs<UILinkSegment>(segment)) return 3;
    if (SegmentAs<UIAtSegment>(segment)) return 8;
    if (SegmentAs<UINewsSegment>(segment)) return 9;
    if (SegmentAs<UIReferenceSegment>(segment)) return 10;
    if (SegmentAs<UIRecordSegment>(segment)) return 11;
    if (SegmentAs<UIOptSegment>(segment)) return 13;
    if (SegmentAs<UIVoteSegment>(segment)) return 14;
    if (SegmentAs<UIRdpSegment>(segment)) return 18;
    if (SegmentAs<UINetDiskSegment>(segment)) return 19;
    if (SegmentAs<UIOnlineDocSegment>(segment)) return 20;
    if (SegmentAs<UIEntMailSegment>(segment)) return 25;
    // Negative, and so distinct from every number above, 0 for text included.
    return -1;
}

inline std::vector<std::string> SegmentTexts(const UISegmentList& segments)
{
    std::vector<std::string> texts;
    for (const UISegmentPtr& segment : segments) {
        texts.push_back(SegmentText(segment));
    }
    return texts;
}
