#pragma once

#include "msg_type.h"
#include "content_segments.h"

#include <QString>

#include <cstdint>
#include <vector>

// One outgoing message as the user composed it, before it becomes a CMsgInfo: the chat window
// fills it from its input, the chat controller takes its content JSON. The message type follows
// from what was added and from the session. A copyable value (segments are shared by copies, the
// mention segment is copied deeply). Main thread.
class CTextEditPacker final {
public:
    // Always a text run, whatever it looks like.
    void AddText(const QString& text);
    // A link card the client itself put in the editor (a copied card pasted back): the copied text,
    // the card's JSON object between two "#link#" markers. Only these runs become link cards.
    void AddLink(const QString& copiedCard);
    void AddSysFace(const QString& code);
    // A mention: its text as a run (first when atFront), the id and text in the mention sets.
    void AddAtUser(qint64 gid, const QString& text, bool atFront);
    void AddAnnouncementText(const QString& text);
    void AddFile(int32_t type, const QString& fileId, const QString& fileName, qint64 size, bool isFolder);
    void AddImage(const QString& id, const QString& name, qint64 size, double width, double height, int isGif);
    void AddReference(const QString& text, const QString& senderName, qint64 time, const QString& sessionId,
        qint64 sender, qint64 msgId);
    // The invitation's sender is the signed-in user of the record context.
    void AddRdpInvite(const QString& content);
    void SetSessionId(const QString& sessionId);
    void SetTextLength(int count) { textLength = count; }
    [[nodiscard]] int GetTextLength() const { return textLength; }
    void SetFilePath(const QString& path) { filePath = path; }
    [[nodiscard]] QString GetFilePath() const { return filePath; }
    [[nodiscard]] UISegmentList GetSegments() const { return segments; }
    [[nodiscard]] std::vector<AtUser> GetAtList() const { return atSegment.atList; }
    [[nodiscard]] bool HasImage() const { return hasImage; }
    [[nodiscard]] bool HasReference() const { return hasReference; }
    [[nodiscard]] bool IsEmpty() const { return segments.empty(); }
    // Clears the content and the mention sets; the mention list, counts, texts and other flags stay.
    void Reset();
    // Compact content JSON for msgType (which it may change), or empty when msgType has no
    // content form or the segments do not fit it.
    [[nodiscard]] QString ToContentJson();

    int textLength = 0;
    UISegmentList segments;
    UIAtSegment atSegment;
    int32_t msgType = kMsgTypeText;
    int font = 0; // written by the rich text form only when not 0
    bool hasImage = false;
    bool hasReference = false;
    bool isFolder = false; // of the last file added
    bool isAnnouncementNew = false;
    QString filePath;
    QString fileId; // of the last file added; empty until uploaded
    QString sessionId;
    QString summary; // plain text of a content-text message, made by ToContentJson

private:
    [[nodiscard]] QString _richTextJson();
    [[nodiscard]] QString _fileJson();
    [[nodiscard]] QString _contentTextJson();
    [[nodiscard]] QString _imageJson() const;
    [[nodiscard]] QString _fileAssistantFileJson() const;
    [[nodiscard]] QString _rdpJson() const;
};
