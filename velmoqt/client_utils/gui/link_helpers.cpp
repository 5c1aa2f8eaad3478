#include "client_utils/gui/link_helpers.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QRegExp>

namespace ClientUtils {

namespace {

// Traditional syntax, greedy, case-sensitive. The first alternative is a network path; the
// second an optional-scheme IPv4 address, any host after a scheme, or a host ending in a known
// top-level domain, each with an optional port and path, ending before a letter or digit.
const char kLinkPattern[] =
    R"re((\\\\[^\[\s]+)|(((((http|ftp|https)://)?(((25[0-5]|2[0-4]\d|(([01]\d{2})|(\d?\d)))\.){3}(25[0-5]|2[0-4]\d|(([01]\d{2})|(\d?\d)))))|((http|ftp|https)://(([a-zA-Z0-9\-]+\.)+([a-zA-Z0-9\-]+)))|(([a-zA-Z0-9\-]+\.)+(aero|asia|biz|cat|com|coop|edu|gov|info|int|jobs|mil|mobi|museum|name|net|org|pro|tel|travel|ac|ad|ae|af|ag|ai|al|am|an|ao|aq|ar|as|at|au|aw|ax|az|ba|bb|bd|be|bf|bg|bh|bi|bj|bm|bn|bo|br|bs|bt|bv|bw|by|bz|ca|cc|cd|cf|cg|ch|ci|ck|cl|cm|cn|co|cr|cu|cv|cx|cy|cz|cz|de|dj|dk|dm|do|dz|ec|ee|eg|er|es|et|eu|fi|fj|fk|fm|fo|fr|ga|gb|gd|ge|gf|gg|gh|gi|gl|gm|gn|gp|gq|gr|gs|gt|gu|gw|gy|hk|hm|hn|hr|ht|hu|id|ie|il|im|in|io|iq|ir|is|it|je|jm|jo|jp|ke|kg|kh|ki|km|kn|kp|kr|vm|ky|kz|la|lb|lc|li|lk|lr|ls|lt|lu|lv|ly|ma|mc|md|me|mg|mh|mk|ml|mn|mn|mo|mp|mr|ms|mt|mu|mv|mw|mx|my|mz|na|nc|ne|nf|ng|ni|nl|no|np|nr|nu|nz|nom|pa|pe|pf|pg|ph|pk|pl|pm|pn|pr|ps|pt|pw|py|qa|re|ra|rs|ru|rw|sa|sb|sc|sd|se|sg|sh|si|sj|sj|sk|sl|sm|sn|so|sr|st|su|sv|sy|sz|tc|td|tf|tg|th|tj|tk|tl|tm|tn|to|tp|tr|tt|tv|tw|tz|ua|ug|uk|us|uy|uz|va|vc|ve|vg|vi|vn|vu|wf|ws|ye|yt|yu|za|zm|zw|arpa)(\.[a-zA-Z0-9\-]+)*))(:\d{1,5})?([/?][0-9a-zA-Z\-_.:/+%?\*&=#\(\)|;~!@$\^\\`\[\]]*)?($|(?=[^a-zA-Z0-9]))))re";

bool IsNetworkPath(const QString& target)
{
    return target.startsWith(QLatin1String("\\\\")) || target.startsWith(QLatin1String("//"));
}

} // namespace

void SplitLinks(const QString& text, LinkPieces& pieces)
{
    if (!text.contains(QLatin1Char('.'))) {
        pieces.emplace_back(text, false);
        return;
    }
    QRegExp pattern(QString::fromLatin1(kLinkPattern), Qt::CaseSensitive, QRegExp::RegExp);
    int position = 0;
    for (;;) {
        const int index = pattern.indexIn(text, position);
        const int length = pattern.matchedLength();
        if (index < 0 || length <= 0) {
            break;
        }
        if (index > position) {
            pieces.emplace_back(text.mid(position, index - position), false);
        }
        pieces.emplace_back(text.mid(index, length), true);
        position = index + length;
    }
    if (position < text.size()) {
        pieces.emplace_back(text.mid(position), false);
    }
}

bool OpenDesktopServicesUrl(const QUrl& url)
{
    if (QDesktopServices::openUrl(url)) {
        return true;
    }
    ZLOG_ERROR << "open local file is error:" << url.toString();
    return false;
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
    return OpenDesktopServicesUrl(url.scheme().isEmpty() ? QUrl::fromLocalFile(target) : url);
}

QString MakeAppOpenUrlPath(const QString& encodedUrl)
{
    return QStringLiteral("/v3/api/zrapp/openurl?redirect=") + encodedUrl;
}

} // namespace ClientUtils
