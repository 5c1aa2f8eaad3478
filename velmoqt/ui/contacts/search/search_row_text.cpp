/*
 * Converts between plain names and the escaped row texts that carry one mark. Match positions
 * count characters of the plain name, so Make cuts the name first and escapes the pieces
 * afterwards. ElideMarked goes back to the plain name to measure it, then escapes and marks the
 * shortened text anew.
 */
#include "search_list_item_info.h"

#include "data/datamgr/search_data_mgr.h"
#include "data/store/org_store_records.h"
#include "data/store/session_store_read_records.h"

#include <QFontMetrics>

namespace SearchRowText {

namespace {

const QString kOpen = QStringLiteral("<mark>");
const QString kClose = QStringLiteral("</mark>");

// The ampersand must come last. A name that reads "&lt;" is stored as "&amp;lt;"; turning "&amp;"
// back first would give "&lt;" and then wrongly "<".
QString Unescape(QString text)
{
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text;
}

} // namespace

QString MarkedUserName(const QString& name, const SearchHotUserInfo& hit)
{
    const bool marked = hit.match && hit.match->visible;
    return marked ? Make(name, hit.match->start + hit.highlightOffset, hit.match->length) : Make(name, 0, 0);
}

QString MarkedSessTitle(const SearchShowSessionInfo& hit)
{
    const bool marked = hit.match && hit.match->matchType != CSearchDataMgr::kMatchMember;
    return marked ? Make(hit.title, hit.match->start, hit.match->length) : Make(hit.title, 0, 0);
}

QString Make(const QString& plainName, int start, int length)
{
    const int size = plainName.size();
    const int from = qBound(0, start, size);
    // For a name of 5 characters, start 3 with length 10 marks 3 to 5, and start -2 with length 4
    // marks 0 to 2.
    const int to = qBound(from, start + qMax(0, length), size);
    if (to <= from) {
        return plainName.toHtmlEscaped();
    }
    return plainName.left(from).toHtmlEscaped() + kOpen + plainName.mid(from, to - from).toHtmlEscaped() + kClose +
           plainName.mid(to).toHtmlEscaped();
}

QString Plain(const QString& rowText)
{
    QString text = rowText;
    text.remove(kOpen);
    text.remove(kClose);
    return Unescape(text);
}

QString ElideMarked(const QString& rowText, const QFontMetrics& metrics, int width)
{
    const int open = rowText.indexOf(kOpen);
    const int close = rowText.indexOf(kClose);
    const QString plain = Plain(rowText);
    const QString elided = metrics.elidedText(plain, Qt::ElideRight, width);
    if (open < 0 || close < open) {
        return elided.toHtmlEscaped();
    }
    // Mark positions in plain characters.
    const int markStart = Unescape(rowText.left(open)).size();
    const int markEnd = markStart + Unescape(rowText.mid(open + kOpen.size(), close - open - kOpen.size())).size();
    // After a cut this is the index of the one-character ellipsis. "abcdefgh" marked from 2 to 6
    // and cut to "abcd…" gives 4, which lies inside the mark, so the result is "ab<mark>cd…" with
    // no closing tag.
    const int last = elided.size() - 1;
    if (last <= markStart) {
        return elided.toHtmlEscaped();
    }
    QString out = elided.left(markStart).toHtmlEscaped() + kOpen;
    if (last >= markEnd) {
        out += elided.mid(markStart, markEnd - markStart).toHtmlEscaped() + kClose + elided.mid(markEnd).toHtmlEscaped();
    } else {
        out += elided.mid(markStart).toHtmlEscaped();
    }
    return out;
}

} // namespace SearchRowText
