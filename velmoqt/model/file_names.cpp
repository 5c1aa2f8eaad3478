/*
 * Turns names from outside into single folder entries and judges paths by their text. Reduce
 * strips a name down, SafeBaseName adds the fallback and the length limit, and PathInFolder and
 * FolderArchivePath build their paths on it. IsInsideFolder first asks IsPlainAbsolutePath, then
 * compares cleaned paths.
 */
#include "file_names.h"

#include "client_utils/user_texts.h"
#include "core/storage_names.h"

#include <QDir>
#include <QFileInfo>

namespace file_names {

namespace {

QString Reduce(const QString& name)
{
    // Without a separator both searches give -1, so the copy below starts at 0 and takes the whole
    // name.
    const int separator = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    QString base;
    base.reserve(name.size() - separator);
    for (const QChar c : name.midRef(separator + 1)) {
        // Direction controls would show "exe.pdf" for a name that ends in ".exe".
        if (c.unicode() >= 0x20 && c.unicode() != 0x7f && c.category() != QChar::Other_Control &&
            !ClientUtils::IsBidiControl(c)) {
            base.append(c);
        }
    }
    // Trimming follows the filter because a removed character can expose blanks, and precedes the
    // dot test so that " .. " is caught as well.
    base = base.trimmed();
    if (base == QLatin1String(".") || base == QLatin1String("..")) {
        return QString();
    }
    return base;
}

// The longest start of text whose UTF-8 form fits in bytes, cut at a character boundary in one
// walk (a lone surrogate counts as the three bytes of its replacement).
QString CutToBytes(const QString& text, int bytes)
{
    int used = 0;
    int i = 0;
    while (i < text.size()) {
        const ushort u = text.at(i).unicode();
        int units = 1;
        int size = u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
        // A surrogate pair is taken as one step of two units and four bytes, so a cut cannot split
        // it.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            units = 2;
            size = 4;
        }
        // With bytes = 4, "a€é" gives "a€": 1 + 3 bytes fit, and the two of "é" would make 6.
        if (used + size > bytes) {
            break;
        }
        used += size;
        i += units;
    }
    return text.left(i);
}

} // namespace

QString SafeBaseName(const QString& name, const QString& fallback)
{
    QString base = Reduce(name);
    if (base.isEmpty()) {
        base = Reduce(fallback);
    }
    if (base.isEmpty()) {
        return QStringLiteral("file");
    }
    if (base.toUtf8().size() <= kMaxNameBytes) {
        return base;
    }
    const int dot = base.lastIndexOf(QLatin1Char('.'));
    // A leading dot starts no extension, and an ending longer than 16 units counts as part of the
    // name.
    const QString suffix = dot > 0 && base.size() - dot <= 16 ? base.mid(dot) : QString();
    // 300 letters plus ".pdf" keep 251 letters, which makes 255 bytes with the suffix.
    const QString stem = CutToBytes(base.left(base.size() - suffix.size()), kMaxNameBytes - suffix.toUtf8().size());
    return stem.isEmpty() ? CutToBytes(base, kMaxNameBytes) : stem + suffix;
}

QString PathInFolder(const QString& folder, const QString& name, const QString& fallback)
{
    if (folder.isEmpty()) {
        return QString();
    }
    QString dir = folder;
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/'))) {
        dir.chop(1);
    }
    return dir + QLatin1Char('/') + SafeBaseName(name, fallback);
}

bool IsPlainAbsolutePath(const QString& path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path) || path.contains(QChar(0))) {
        return false;
    }
    // Both separators split, so "/a\..\b" is refused, while "/a/..b" passes because whole
    // components are compared.
    const QStringList parts = QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
    return !parts.contains(QStringLiteral(".."));
}

bool IsInsideFolder(const QString& path, const QString& folder)
{
    if (path.isEmpty() || folder.isEmpty() || !IsPlainAbsolutePath(path)) {
        return false;
    }
    const QString dir = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QString file = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // The added slash keeps "/data/up2/x" from counting as inside "/data/up".
    return file.startsWith(dir + QLatin1Char('/')) && file.size() > dir.size() + 1;
}

QString FolderArchivePath(const QString& uploadDir, const QString& reqId, const QString& folderPath)
{
    QString folder = folderPath;
    // With a trailing separator left on, SafeBaseName would find nothing after it and fall back to
    // "folder".
    while (folder.size() > 1 && (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))) {
        folder.chop(1);
    }
    const QString request = QString::fromStdString(zr::SafeFileIdName(reqId.toStdString()));
    const QString name = SafeBaseName(folder, QStringLiteral("folder")) + QStringLiteral(".zip");
    return PathInFolder(uploadDir, request) + QLatin1Char('/') + name;
}

} // namespace file_names
