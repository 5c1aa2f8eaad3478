/*
 * Walks a rich-text document block by block and turns its fragments into packers ready to be sent,
 * and can also put a message back into an editor. Walk gathers text, emoticons, mentions, a quote
 * and one image in m_current, and _flush moves it to the output when the next piece needs a
 * message of its own. Files, remote desktop invitations and link cards bypass m_current and are
 * pushed at once as separate packers. Run finishes by pushing what is left, and _push drops what
 * is empty or shows nothing. The sensitive-word outcome is carried in m_result.
 */
#include "input_packer.h"

#include "client_utils/file_helpers.h"
#include "client_utils/file_text_helpers.h"
#include "client_utils/sensitive_words.h"
#include "client_utils/session_id.h"
#include "client_utils/user_texts.h"
#include "client_utils/gui/image_reader.h"
#include "client_utils/gui/rich_text_render.h"
#include "core/log_message.h"
#include "data/msg_info.h"
#include "data/msg_type.h"
#include "data/sys_face_table.h"
#include "platform/log_stream_qt.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QUrl>

#include <algorithm>

using namespace ClientUtils;

namespace InputPacker {
namespace {

constexpr qint64 kLargeFileBytes = 1073741824;

// One walk of the document: the packer being filled and the list it is flushed into.
class Walk {
public:
    Walk(const QString& sessionId, bool check, int nameMode, std::vector<CTextEditPacker>& out)
        : m_sessionId(sessionId), m_check(check), m_nameMode(nameMode), m_out(out),
          m_fileAssistant(IsFileAssistantSessId(sessionId))
    {
        _fresh();
    }

    int Run(const QTextDocument* doc)
    {
        for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
            m_replyLine = false;
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment frag = it.fragment();
                if (!frag.isValid())
                    continue;
                const QTextFormat fmt = frag.charFormat();
                if (fmt.isImageFormat())
                    _image(frag, fmt.toImageFormat());
                else if (fmt.isCharFormat())
                    _char(frag, fmt.toCharFormat());
            }
            // Two blocks holding a and b become one text with a newline between them. The last
            // block adds none, and neither does a block with a quote, whose line break is only
            // layout.
            if (block.next().isValid() && !m_replyLine)
                m_current.AddText(QStringLiteral("\n"));
        }
        _push(m_current);
        return m_result;
    }

private:
    // A packer starts clean: no segments, mentions, flags, count or file path of the one before.
    void _fresh()
    {
        m_current = CTextEditPacker();
        m_current.SetSessionId(m_sessionId);
        m_count = 0;
    }
    void _flush()
    {
        _push(m_current);
        _fresh();
    }
    // The one place a message is found empty: nothing in it, or text alone that shows nothing
    // (blank lines, spaces, invisible marks), which would be sent as an empty bubble.
    void _push(const CTextEditPacker& packer)
    {
        if (!packer.IsEmpty() && !_isBlankText(packer))
            m_out.push_back(packer);
    }
    static bool _isBlankText(const CTextEditPacker& packer)
    {
        // A mention alone makes a message worth sending; otherwise one segment that is not plain
        // text, or one with a visible character, is enough.
        if (!packer.atSegment.atList.empty())
            return false;
        return std::all_of(packer.segments.begin(), packer.segments.end(), [](const UISegmentPtr& segment) {
            const auto text = SegmentAs<UITxtSegment>(segment);
            return text && text->type == 0 && !HasVisibleText(text->text);
        });
    }

    static QString _faceCode(QString name)
    {
        static const QRegularExpression kPrefix(QStringLiteral("(^(qrc|):/(sysface)/)"));
        // Both spellings of the resource path are stripped: ":/sysface/106_Happy.png" and
        // "qrc:/sysface/106_Happy.png" leave "106_Happy.png", the form the code lookup takes.
        name.remove(kPrefix);
        return GetSysFaceCodeByFile(name);
    }

    void _image(const QTextFragment& frag, const QTextImageFormat& fmt)
    {
        const QString name = fmt.name();
        if (fmt.property(kRichTextProperty1).toInt() == 1) {
            const QString code = _faceCode(name);
            // Qt merges neighbouring characters of equal format into one fragment, so three
            // identical emoticons in a row arrive as one fragment of length 3 and need three
            // segments.
            for (int i = 0; i < frag.length(); ++i)
                m_current.AddSysFace(code);
            return;
        }
        if (name.contains(QLatin1String(":/sysface"))) {
            m_current.AddSysFace(_faceCode(name));
            return;
        }
        const QString read = name.startsWith(QLatin1String("file:")) ? QUrl(name).toLocalFile() : name;
        QString path = read;
        if (!QFileInfo::exists(path)) {
            ZLOG_ERROR << "the img filePath no exist";
            path.clear();
        }
        const QString key = GetFileMd5SizeKey(read);
        const QString fileName = path.isEmpty() ? QString() : GetFileName(path);
        const qint64 size = path.isEmpty() ? 0 : QFileInfo(path).size();
        int width = 0;
        int height = 0;
        if (!path.isEmpty()) {
            GetImageWidthHeight(path, width, height);
            if (width < 0 || height < 0)
                width = height = 0;
        }
        // A message holds at most one image, and a quote does not share its message with an image
        // that follows it. In an ordinary session text, image A, image B gives two messages: text
        // with A, then B. In the file assistant an image starts a new message whenever m_current
        // holds something, so the text goes alone.
        if ((m_fileAssistant && !m_current.IsEmpty()) || m_current.HasImage() || m_current.HasReference())
            _flush();
        m_current.AddImage(key, fileName, size, width, height, 0);
        m_current.SetFilePath(path);
        if (frag.length() > 1)
            m_current.AddText(frag.text().mid(1));
    }

    void _char(const QTextFragment& frag, const QTextCharFormat& fmt)
    {
        switch (fmt.objectType()) {
        case kAtTextObject:
            m_current.AddAtUser(fmt.property(kRichTextProperty2).toLongLong(),
                fmt.property(kRichTextProperty1).toString().trimmed(), false);
            return;
        case kFileTextObject: {
            const QFileInfo info(fmt.property(kRichTextProperty1).toString());
            const bool folder = fmt.property(kRichTextProperty3).toBool();
            CTextEditPacker file;
            file.SetSessionId(m_sessionId);
            const qint64 size = folder ? 0 : info.size();
            // The packer is pushed without flushing m_current, so text before and after a file
            // stays one message and comes after the file in the list. A folder is passed with size
            // 0, and a file of exactly 1073741824 bytes already counts as large.
            file.AddFile(size >= kLargeFileBytes ? kMsgTypeLargeFile : kMsgTypeFile, QString(), info.fileName(), size,
                folder);
            file.SetFilePath(info.absoluteFilePath());
            _push(file);
            return;
        }
        case kRemoteDesktopObject: {
            CTextEditPacker rdp;
            rdp.AddRdpInvite(fmt.property(kRichTextProperty4).toString());
            _push(rdp);
            return;
        }
        case kReplyTextObject:
            _reply(fmt);
            // A lone placeholder is dropped by _text; a fragment with more characters in the same
            // format still contributes them.
            _text(frag, fmt);
            return;
        default:
            break;
        }
        if (fmt.hasProperty(kRichTextProperty8)) {
            CTextEditPacker link;
            link.SetSessionId(m_sessionId);
            link.AddLink(fmt.property(kRichTextProperty8).toString());
            _push(link);
            return;
        }
        _text(frag, fmt);
    }

    void _reply(const QTextCharFormat& fmt)
    {
        const CMsgInfo quoted = fmt.property(kRichTextProperty2).value<CMsgInfo>();
        QString account = quoted.senderInfo.account;
        QString chsName = quoted.senderInfo.chsName;
        const int open = account.indexOf(QLatin1String(" ("));
        // An account written as "Sales Desk (sales01)" is split: open is 10, chsName becomes
        // "Sales Desk" and account "sales01". Without a closing bracket after the opening one both
        // fields stay as they came.
        if (open >= 0 && account.indexOf(QLatin1Char(')'), open) >= 0) {
            chsName = account.left(open);
            const QString rest = account.mid(open + 2);
            account = rest.left(rest.indexOf(QLatin1Char(')')));
        }
        if (m_current.HasImage())
            _flush();
        m_current.AddReference(quoted.text, FormatUserName(m_nameMode, account, chsName), quoted.sendTime,
            quoted.sessionId, quoted.sender, static_cast<qint64>(quoted.msgId));
        m_replyLine = true;
    }

    void _text(const QTextFragment& frag, const QTextCharFormat& fmt)
    {
        const QString raw = frag.text();
        // The placeholder of an object stands for the object alone.
        if (raw.size() == 1 && raw.at(0) == QChar::ObjectReplacementCharacter)
            return;
        QString text = raw;
        CleanTextDocumentChars(text);
        if (text == QLatin1String("\n")) {
            if (!m_current.IsEmpty())
                m_current.AddText(text);
            return;
        }
        // Nothing visible does not start a message.
        if (!HasVisibleText(text) && m_current.IsEmpty())
            return;
        if (m_fileAssistant && m_current.HasImage())
            _flush();
        // The filter works on text itself and must run before AddText, so that masked words are
        // what gets packed. m_result keeps the mode of the latest hit; a mode other than 1 or 2
        // leaves it unchanged.
        if (m_check && FilterSensitiveWords(text)) {
            const int mode = GetSensitiveWordsInterceptMode();
            if (mode == 1 || mode == 2)
                m_result = mode;
        }
        m_current.AddText(text);
        const QString anchor = fmt.anchorHref();
        // The address follows the visible text only when the two differ, so a link shown as its
        // own address is not sent twice.
        if (fmt.objectType() != 0 && !anchor.isEmpty() && !fmt.hasProperty(QTextFormat::ImageName)
            && !fmt.hasProperty(kRichTextProperty1) && text != anchor)
            m_current.AddText(anchor);
        // Counts UTF-16 units of the cleaned runs; the appended address and the newlines between
        // blocks are left out.
        m_count += text.size();
        m_current.SetTextLength(m_count);
    }

    const QString m_sessionId;
    const bool m_check;
    const int m_nameMode;
    std::vector<CTextEditPacker>& m_out;
    const bool m_fileAssistant;
    CTextEditPacker m_current;
    int m_count = 0;
    bool m_replyLine = false;
    int m_result = 0;
};

} // namespace

int GetTextEditPackerList(const QTextDocument* doc, const QString& sessionId, bool skipSensitiveCheck, int nameMode,
    std::vector<CTextEditPacker>& out)
{
    if (!doc)
        return 0;
    return Walk(sessionId, !skipSensitiveCheck, nameMode, out).Run(doc);
}

void InsertMsgToInputEdit(QTextEdit* edit, const CMsgInfo& msg)
{
    CMsgInfo copy = msg;
    QTextCursor cursor = edit->textCursor();
    InsertMsgContentToCursor(cursor, copy, true);
    // textCursor() returned a copy, so it has to be set back for the edit to adopt its new
    // position.
    edit->setTextCursor(cursor);
    edit->setFocus();
    edit->verticalScrollBar()->setValue(edit->verticalScrollBar()->maximum());
}

} // namespace InputPacker
