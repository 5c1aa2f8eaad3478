/*
 * Finds free file names, reads and writes whole files, and rewrites text and copied HTML. Most
 * functions stand alone and report failure through an empty or false result, or by giving back
 * what they were given, so callers need no exception handling for a missing file.
 * ConvertQrcSysFaceToFileSrc also depends on the installed application context for its target
 * folder.
 */
#include "file_text_helpers.h"

#include "client_utils/untrusted_json.h"
#include "app_context.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>

namespace ClientUtils {

namespace {

constexpr int kMaxSavePathLength = 200;

// Shortens the base name so that folder/base.suffix is at most kMaxSavePathLength long, never
// below one character; a path whose folder alone is too long stays as it is.
QString ShortenedPath(const QString& folder, QString baseName, const QString& suffix)
{
    // The slash and the suffix with its dot count as fixed: a 50-character folder and "txt" make
    // 50 + 1 + 4 = 55, which leaves 145 for the base name.
    const int fixed = folder.size() + 1 + (suffix.isEmpty() ? 0 : suffix.size() + 1);
    int keep = std::max(1, kMaxSavePathLength - fixed);
    if (keep < baseName.size()) {
        // The cut would fall inside a surrogate pair, so the whole character goes; the last
        // remaining unit is kept regardless.
        if (baseName.at(keep - 1).isHighSurrogate() && keep > 1) {
            --keep;
        }
        baseName.truncate(keep);
    }
    return folder + QLatin1Char('/') + baseName + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
}

std::string Utf8Lower(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size())).toLower().toStdString();
}

} // namespace

void MakeUniqueFilePath(const QString& path, QString& out)
{
    if (!QFileInfo::exists(path) && path.size() < kMaxSavePathLength) {
        out = path;
        return;
    }
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    // Only the last suffix is split off, so a second "a.tar.gz" becomes "a.tar(1).gz".
    const QString suffix = info.suffix();
    QString baseName = info.completeBaseName();
    QString candidate = path;
    if (candidate.size() > kMaxSavePathLength) {
        candidate = ShortenedPath(folder, baseName, suffix);
        // The numbered names must build on the shortened base name, or they would bring the full
        // length back.
        baseName = QFileInfo(candidate).completeBaseName();
    }
    for (int n = 1; QFileInfo::exists(candidate); ++n) {
        candidate = folder + QLatin1Char('/') + baseName + QStringLiteral("(%1)").arg(n) +
                    (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
    }
    out = candidate;
}

bool ReadFile(const QString& path, QString& out)
{
    // A missing file is answered without a log line; only a failed open is logged. In both cases
    // out keeps its old content.
    if (!QFileInfo::exists(path)) {
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ZLOG_ERROR << path.toStdString() << " ,no open error," << static_cast<int>(file.error());
        return false;
    }
    out = QString::fromUtf8(file.readAll());
    return true;
}

bool WriteJsonFile(const QString& path, const QJsonObject& object)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    file.write(QJsonDocument(object).toJson(QJsonDocument::Compact));
    // A failed write needs no check of its own: commit then returns false and leaves the target as
    // it was.
    return file.commit();
}

void StringReplaceAll(std::string& text, std::string from, std::string to, bool ignoreCase)
{
    if (from.empty()) {
        return; // an empty text is found everywhere: nothing sensible to replace
    }
    std::string lowerText;
    if (ignoreCase) {
        lowerText = Utf8Lower(text);
        from = Utf8Lower(from);
    }
    const std::string& searched = ignoreCase ? lowerText : text;
    size_t position = 0;
    for (;;) {
        const size_t found = searched.find(from, position);
        if (found == std::string::npos || found >= text.size()) {
            break;
        }
        text.replace(found, from.size(), to);
        if (ignoreCase) {
            // Offsets found in the lower-case copy are applied to text, so both must receive the
            // same edit.
            lowerText.replace(found, from.size(), to);
        }
        // Going on behind the inserted text keeps the loop finite when to contains from: "aaa"
        // with "a" replaced by "aa" ends as six letters.
        position = found + to.size();
    }
}

void CleanTextDocumentChars(QString& text)
{
    // Each character is replaced by exactly one other, so positions in the text stay valid. U+FDD0
    // and U+FDD1 are the marks QTextDocument uses for the start and end of a frame.
    for (QChar& c : text) {
        switch (c.unicode()) {
        case 0x2028:
        case 0x2029:
        case 0xFDD0:
        case 0xFDD1:
            c = QLatin1Char('\n');
            break;
        case 0x00A0:
        case 0xFFFC:
            c = QLatin1Char(' ');
            break;
        default:
            break;
        }
    }
}

void ConvertQrcSysFaceToFileSrc(QString& html)
{
    const auto context = GetAppContext();
    const QString imageDir = context ? context->GetImageDir() : QString();
    if (imageDir.isEmpty()) {
        return; // nowhere to put the files
    }
    // Only image sources are rewritten: the same words in the message's text stay as typed.
    static const QRegularExpression kSource(QStringLiteral("src=\":/sysface/([A-Za-z0-9_\\-]+)\\.png\""));
    QString converted;
    int copied = 0;
    // html must stay unchanged during the loop, as the match offsets refer to it; the result grows
    // in converted. The pattern admits no slash or dot in the name, so the file stays inside the
    // image folder.
    QRegularExpressionMatchIterator it = kSource.globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const QString name = match.captured(1);
        const QString file = imageDir + QLatin1Char('/') + QStringLiteral("vmSysFace_") + name + QStringLiteral("##.png");
        // Each emoticon is exported once, and later messages reuse the file.
        if (!QFileInfo::exists(file)) {
            QImage(QStringLiteral(":/sysface/%1.png").arg(name)).save(file);
        }
        converted += QStringRef(&html, copied, match.capturedStart() - copied);
        // The file name contains "#", which would begin a fragment in a URL joined by hand; QUrl
        // takes care of the encoding.
        converted += QStringLiteral("src=\"") + QUrl::fromLocalFile(file).toString() + QLatin1Char('"');
        copied = match.capturedEnd();
    }
    if (copied > 0) {
        html = converted + QStringRef(&html, copied, html.size() - copied);
    }
}

QString TranslateBrand(const char* key)
{
    const QString translated = QCoreApplication::translate("Brand", key);
    // Qt returns the key itself when it finds no translation, so a translation equal to its key
    // also counts as none.
    return translated == QString::fromUtf8(key) ? QString() : translated;
}

} // namespace ClientUtils

QJsonObject ReadJsonFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        ZLOG_WARNING << "Failed to open file:" << path;
        return QJsonObject();
    }
    const QByteArray content = file.readAll();
    file.close();
    const QJsonDocument document = ClientUtils::ParseUntrustedJson(content);
    if (document.isNull()) {
        ZLOG_WARNING << "Failed to parse JSON file:" << path << " - No content";
        return QJsonObject();
    }
    // Valid JSON with an array at the top ends here and gives an empty object.
    if (!document.isObject()) {
        ZLOG_WARNING << "Failed to parse JSON file:" << path << " - Invalid format";
        return QJsonObject();
    }
    return document.object();
}

QString GetLastPathSegment(const QString& path)
{
    // Splitting yields at least one part even for an empty text, so constLast always has an
    // element.
    return path.split(QLatin1Char('/')).constLast();
}

QString RemoveLineBreaksFromFileName(const QString& path)
{
    if (!path.contains(QLatin1Char('\r')) && !path.contains(QLatin1Char('\n'))) {
        return path;
    }
    const QString simplified = path.simplified();
    // QFile::rename does not overwrite: if the simplified name is already taken, the file stays
    // where it is and the old path is returned.
    if (!QFile::rename(path, simplified)) {
        ZLOG_WARNING << "rename failed: " << path.toStdString();
        return path;
    }
    return simplified;
}
