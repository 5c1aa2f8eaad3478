#include "client_utils/gui/link_helpers.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>

namespace ClientUtils {

namespace {

// The link grammar, case-sensitive: a network path; or an optional-scheme IPv4 address, any host
// after a scheme, or a host ending in a known top-level domain, each with an optional port and
// path, ending before a letter or digit. Each alternative is its own pattern, tried anchored at
// the few places where a match can begin, and the longest wins (leftmost-longest, as the
// traditional engine that first ran this grammar did). A single unanchored search would rescan
// a long dotted run from every character: quadratic in the text. Each pattern begins with \G (at
// the offset given) rather than being anchored per match: an anchored match option makes PCRE2
// leave its compiled (JIT) code for the interpreter, which walks the top-level domains one by one.
const char kTopLevelDomains[] =
    "aero|asia|biz|cat|com|coop|edu|gov|info|int|jobs|mil|mobi|museum|name|net|org|pro|tel|travel|ac|ad|ae|af|ag|"
    "ai|al|am|an|ao|aq|ar|as|at|au|aw|ax|az|ba|bb|bd|be|bf|bg|bh|bi|bj|bm|bn|bo|br|bs|bt|bv|bw|by|bz|ca|cc|cd|cf|"
    "cg|ch|ci|ck|cl|cm|cn|co|cr|cu|cv|cx|cy|cz|cz|de|dj|dk|dm|do|dz|ec|ee|eg|er|es|et|eu|fi|fj|fk|fm|fo|fr|ga|gb|"
    "gd|ge|gf|gg|gh|gi|gl|gm|gn|gp|gq|gr|gs|gt|gu|gw|gy|hk|hm|hn|hr|ht|hu|id|ie|il|im|in|io|iq|ir|is|it|je|jm|jo|"
    "jp|ke|kg|kh|ki|km|kn|kp|kr|vm|ky|kz|la|lb|lc|li|lk|lr|ls|lt|lu|lv|ly|ma|mc|md|me|mg|mh|mk|ml|mn|mn|mo|mp|mr|"
    "ms|mt|mu|mv|mw|mx|my|mz|na|nc|ne|nf|ng|ni|nl|no|np|nr|nu|nz|nom|pa|pe|pf|pg|ph|pk|pl|pm|pn|pr|ps|pt|pw|py|qa|"
    "re|ra|rs|ru|rw|sa|sb|sc|sd|se|sg|sh|si|sj|sj|sk|sl|sm|sn|so|sr|st|su|sv|sy|sz|tc|td|tf|tg|th|tj|tk|tl|tm|tn|"
    "to|tp|tr|tt|tv|tw|tz|ua|ug|uk|us|uy|uz|va|vc|ve|vg|vi|vn|vu|wf|ws|ye|yt|yu|za|zm|zw|arpa";
const char kScheme[] = "(?:http|ftp|https)://";
const char kOctet[] = R"((?:25[0-5]|2[0-4]\d|[01]\d{2}|\d?\d))";
const char kLabel[] = R"([a-zA-Z0-9\-])";
const char kTail[] = R"((?::\d{1,5})?(?:[/?][0-9a-zA-Z\-_.:/+%?\*&=#\(\)|;~!@$\^\\`\[\]]*)?(?:\z|(?=[^a-zA-Z0-9])))";

struct LinkPatterns {
    QRegularExpression networkPath;
    QRegularExpression address; // optional scheme and IPv4 address
    QRegularExpression schemeHost;
    QRegularExpression domainHost;
};

QRegularExpression Compile(const QString& pattern)
{
    QRegularExpression expression(pattern, QRegularExpression::UseUnicodePropertiesOption);
    expression.optimize();
    return expression;
}

// Compiled once; QRegularExpression may be used from several threads at once.
const LinkPatterns& Patterns()
{
    static const LinkPatterns patterns = [] {
        const QString scheme = QString::fromLatin1(kScheme);
        const QString octet = QString::fromLatin1(kOctet);
        const QString label = QString::fromLatin1(kLabel);
        const QString tail = QString::fromLatin1(kTail);
        LinkPatterns p;
        p.networkPath = Compile(QStringLiteral(R"(\G\\\\[^\[\s]+)"));
        p.address = Compile(QStringLiteral("\\G(?:%1)?(?:%2\\.){3}%2").arg(scheme, octet) + tail);
        p.schemeHost = Compile(QStringLiteral("\\G%1(?:%2+\\.)+%2+").arg(scheme, label) + tail);
        p.domainHost = Compile(QStringLiteral("\\G(?:%1+\\.)+(?:%2)(?:\\.%1+)*").arg(label, QLatin1String(kTopLevelDomains)) + tail);
        return p;
    }();
    return patterns;
}

bool IsLabelChar(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-';
}

bool StartsWithScheme(const QString& text, int at)
{
    for (const char* scheme : {"http://", "https://", "ftp://"}) {
        if (QStringRef(&text, at, text.size() - at).startsWith(QLatin1String(scheme))) {
            return true;
        }
    }
    return false;
}

// An address can begin only within the (at most three) digits before its first dot.
bool MayStartAddress(const QString& text, int at)
{
    for (int i = at; i < text.size() && i < at + 4; ++i) {
        if (text[i] == QLatin1Char('.')) {
            return i > at;
        }
        if (!text[i].isDigit()) {
            return false;
        }
    }
    return false;
}

// The first label of a run of dot-joined labels, counting only text from `from` on. A host that
// can start later in the run can start at its beginning too, so only run starts are tried.
bool StartsLabelRun(const QString& text, int at, int from)
{
    if (!IsLabelChar(text[at])) {
        return false;
    }
    if (at == from) {
        return true;
    }
    const QChar before = text[at - 1];
    if (IsLabelChar(before)) {
        return false;
    }
    return before != QLatin1Char('.') || at - 2 < from || !IsLabelChar(text[at - 2]);
}

int AnchoredLength(const QRegularExpression& pattern, const QString& text, int at)
{
    // The text was made valid UTF-16 once (WellFormed): Qt would check the whole of it again on
    // every call, which made the scan quadratic.
    const QRegularExpressionMatch match = pattern.match(text, at, QRegularExpression::NormalMatch,
        QRegularExpression::DontCheckSubjectStringMatchOption);
    return match.hasMatch() ? match.capturedLength() : 0;
}

// Walks the text once, trying each alternative only where it can begin. Every run of labels is
// read once, and a run where no host matched is not tried again from a later start: a host found
// from a later start would have been found from the earlier one too.
class LinkScanner {
public:
    explicit LinkScanner(const QString& text)
        : m_text(text)
    {
    }

    // The longest link beginning exactly at `at`, 0 when none does; the search began at `from`.
    int LengthAt(int at, int from)
    {
        const LinkPatterns& patterns = Patterns();
        const QChar c = m_text[at];
        if (c == QLatin1Char('\\')) {
            const bool pair = at + 1 < m_text.size() && m_text[at + 1] == QLatin1Char('\\');
            return pair ? AnchoredLength(patterns.networkPath, m_text, at) : 0;
        }
        int length = 0;
        const bool scheme = (c == QLatin1Char('h') || c == QLatin1Char('f')) && StartsWithScheme(m_text, at);
        if (scheme) {
            length = AnchoredLength(patterns.schemeHost, m_text, at);
        }
        if (scheme || MayStartAddress(m_text, at)) {
            length = std::max(length, AnchoredLength(patterns.address, m_text, at));
        }
        if (at >= m_noHostBefore && StartsLabelRun(m_text, at, from)) {
            _readRun(at);
            const int host = m_lastDot > at ? AnchoredLength(patterns.domainHost, m_text, at) : 0;
            if (host == 0) {
                m_noHostBefore = m_runEnd;
            }
            length = std::max(length, host);
        }
        return length;
    }

private:
    // Finds where the run holding `at` ends and its last dot that a label follows.
    void _readRun(int at)
    {
        if (at < m_runEnd) {
            return;
        }
        m_lastDot = -1;
        int i = at;
        while (i < m_text.size()) {
            if (IsLabelChar(m_text[i])) {
                ++i;
            } else if (m_text[i] == QLatin1Char('.') && i + 1 < m_text.size() && IsLabelChar(m_text[i + 1])) {
                m_lastDot = i;
                ++i;
            } else {
                break;
            }
        }
        m_runEnd = i;
    }

    const QString& m_text;
    int m_runEnd = 0;
    int m_lastDot = -1;
    int m_noHostBefore = 0;
};

// The text with each lone surrogate replaced by U+FFFD: same length, so positions stay the same.
QString WellFormed(const QString& text)
{
    QString result = text;
    const int size = result.size();
    for (int i = 0; i < size; ++i) {
        const QChar c = result.at(i);
        if (c.isHighSurrogate() && i + 1 < size && result.at(i + 1).isLowSurrogate()) {
            ++i;
        } else if (c.isSurrogate()) {
            result[i] = QChar::ReplacementCharacter;
        }
    }
    return result;
}

bool IsNetworkPath(const QString& target)
{
    return target.startsWith(QLatin1String("\\\\")) || target.startsWith(QLatin1String("//"));
}

QString HandOffText(const char* text)
{
    return QCoreApplication::translate("QObject", text);
}

constexpr int kHandOffTipMs = 4000;

// A tip in the middle of the window, above its contents, gone after a few seconds; a newer one
// takes its place.
void ShowHandOffTip(QWidget* where, const QString& text)
{
    QWidget* window = where ? where->window() : QApplication::activeWindow();
    if (!window) {
        ZLOG_WARNING << "no window to tell the user: " << text;
        return;
    }
    if (auto* old = window->findChild<QLabel*>(QLatin1String(kHandOffTipName), Qt::FindDirectChildrenOnly)) {
        old->deleteLater();
        old->setObjectName(QString());
    }
    auto* tip = new QLabel(text, window);
    tip->setObjectName(QLatin1String(kHandOffTipName));
    tip->setAlignment(Qt::AlignCenter);
    tip->setAttribute(Qt::WA_TransparentForMouseEvents);
    tip->setStyleSheet(QStringLiteral("QLabel#handOffTip { background: rgba(0, 0, 0, 180); color: white;"
                                      " border-radius: 4px; padding: 10px 16px; font-size: 13px; }"));
    // One line where the window allows it, wrapped in two thirds of its width otherwise.
    const int widest = qMax(240, window->width() * 2 / 3);
    tip->ensurePolished();
    if (tip->sizeHint().width() > widest) {
        tip->setWordWrap(true);
        tip->setFixedWidth(widest);
    }
    tip->adjustSize();
    tip->move((window->width() - tip->width()) / 2, (window->height() - tip->height()) / 2);
    tip->show();
    tip->raise();
    QTimer::singleShot(kHandOffTipMs, tip, &QObject::deleteLater);
}

} // namespace

void SplitLinks(const QString& text, LinkPieces& pieces)
{
    if (!text.contains(QLatin1Char('.'))) {
        pieces.emplace_back(text, false);
        return;
    }
    const QString subject = WellFormed(text);
    LinkScanner scanner(subject);
    int position = 0;
    int at = 0;
    while (at < text.size()) {
        const int length = scanner.LengthAt(at, position);
        if (length <= 0) {
            ++at;
            continue;
        }
        if (at > position) {
            pieces.emplace_back(text.mid(position, at - position), false);
        }
        pieces.emplace_back(text.mid(at, length), true);
        position = at + length;
        at = position;
    }
    if (position < text.size()) {
        pieces.emplace_back(text.mid(position), false);
    }
}

bool OpenDesktopServicesUrl(const QUrl& url)
{
    if (!url.isLocalFile()) {
        ZLOG_WARNING << "not a local file, not opened here: " << url.scheme().left(40);
        return false;
    }
    if (QDesktopServices::openUrl(url)) {
        return true;
    }
    ZLOG_ERROR << "open local file is error:" << url.toString();
    return false;
}

HandOff OpenOutside(const QUrl& url, QWidget* where, const std::function<bool(const QUrl&)>& desktop)
{
    const HandOff verdict = HandToDesktop(url, desktop);
    TellHandOff(verdict, where);
    return verdict;
}

void TellHandOff(HandOff verdict, QWidget* where)
{
    if (verdict != HandOff::Opened) {
        ShowHandOffTip(where, HandOffTip(verdict));
    }
}

void TellNotShown(QWidget* where)
{
    ShowHandOffTip(where, NotShownTip());
}

QString NotShownTip()
{
    return HandOffText(QT_TRANSLATE_NOOP("QObject", "This address was not opened: only web pages open in the client."));
}

QString HandOffTip(HandOff verdict)
{
    switch (verdict) {
    case HandOff::Opened:
        break;
    case HandOff::Empty:
        return HandOffText(QT_TRANSLATE_NOOP("QObject", "There is no address to open."));
    case HandOff::NotWeb:
        return HandOffText(
            QT_TRANSLATE_NOOP("QObject", "This link was not opened: only web addresses open outside the client."));
    case HandOff::TokenElsewhere:
        return HandOffText(
            QT_TRANSLATE_NOOP("QObject", "This link was not opened: it would carry your sign-in token to another site."));
    case HandOff::Misleading:
        return HandOffText(QT_TRANSLATE_NOOP("QObject", "This link was not opened: its address hides where it leads."));
    case HandOff::TooLong:
        return HandOffText(
            QT_TRANSLATE_NOOP("QObject", "This link was not opened: its address is too long to hand to a web browser."));
    case HandOff::NotOpened:
        return HandOffText(
            QT_TRANSLATE_NOOP("QObject", "The link could not be opened: no web browser is set up on this computer."));
    }
    return QString();
}

bool IsOpenableMessageLink(const QString& target, bool ownMessage)
{
    if (target.isEmpty() || IsNetworkPath(target)) {
        return false;
    }
    const QUrl url(target, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        return url.isValid() && !url.host().isEmpty();
    }
    if (scheme == QLatin1String("mailto") || scheme == QLatin1String("zurizov")) {
        return url.isValid();
    }
    if (!ownMessage) {
        return false;
    }
    if (scheme == QLatin1String("file")) {
        return url.isLocalFile() && url.host().isEmpty();
    }
    return scheme.isEmpty() && QFileInfo(target).isAbsolute();
}

bool OpenMessageLink(const QString& target, bool ownMessage)
{
    if (!IsOpenableMessageLink(target, ownMessage)) {
        ZLOG_WARNING << "message link not opened: " << target.left(200);
        return false;
    }
    const QUrl url(target, QUrl::StrictMode);
    if (url.scheme().isEmpty() || url.isLocalFile()) {
        return OpenDesktopServicesUrl(url.scheme().isEmpty() ? QUrl::fromLocalFile(target) : url);
    }
    return OpenOutside(url, nullptr) == HandOff::Opened;
}

QString MakeAppOpenUrlPath(const QString& encodedUrl)
{
    return QStringLiteral("/v3/api/zrapp/openurl?redirect=") + encodedUrl;
}

} // namespace ClientUtils
