/*
 * Answers questions about local files from their path, their file-system entry or their bytes. The
 * path helpers let QFileInfo do the parsing, and the icon lookup matches the lower-cased suffix
 * against a fixed table. The content key is the one helper here that reads file data, block by
 * block, so a caller can follow it and stop it.
 */
#include "file_helpers.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <vector>

namespace ClientUtils {

namespace {

struct FileTypeGroup {
    QSet<QString> suffixes;
    QString icon;
};

QSet<QString> Suffixes(std::initializer_list<const char*> names)
{
    QSet<QString> set;
    for (const char* name : names) {
        set.insert(QString::fromLatin1(name));
    }
    return set;
}

const std::vector<FileTypeGroup>& FileTypeGroups()
{
    // Built on the first call and then only read, which lets threads share it. The suffixes must
    // be lower case, because the lookup lowers the path's suffix before comparing.
    static const std::vector<FileTypeGroup> groups = {
        {Suffixes({"doc", "docx", "wps", "rtf"}), QStringLiteral(":/im_wnd/400_022_40.png")},
        {Suffixes({"xls", "xlsx"}), QStringLiteral(":/im_wnd/400_024_40.png")},
        {Suffixes({"pdf"}), QStringLiteral(":/im_wnd/400_025_40.png")},
        {Suffixes({"bmp", "jpeg", "gif", "png", "psd", "pcx", "jpg", "tif"}), QStringLiteral(":/im_wnd/400_035_40.png")},
        {Suffixes({"txt"}), QStringLiteral(":/im_wnd/400_026_40.png")},
        {Suffixes({"exe", "msi"}), QStringLiteral(":/im_wnd/400_032_40.png")},
        {Suffixes({"ipa", "dmg"}), QStringLiteral(":/im_wnd/400_033_40.png")},
        {Suffixes({"apk"}), QStringLiteral(":/im_wnd/400_031_40.png")},
        {Suffixes({"ppt", "pptx"}), QStringLiteral(":/im_wnd/400_023_40.png")},
        {Suffixes({"rar", "zip", "tar", "cab", "jar", "lz4", "iso", "arj", "gzip", "bz2", "7z", "gz"}),
         QStringLiteral(":/im_wnd/400_027_40.png")},
        {Suffixes({"asf", "wmv", "rm", "rmvb", "mp4", "avi", "mpg", "flv", "mkv", "3gp", "swf", "mpeg", "vob", "dat",
                   "mov", "asx"}),
         QStringLiteral(":/im_wnd/400_029_40.png")},
        {Suffixes({"wma", "mp1", "mp2", "mp3", "wav", "mid", "aif", "svx", "snd", "voc", "amr", "mlv", "mpe", "m4a",
                   "ogg"}),
         QStringLiteral(":/im_wnd/400_030_40.png")},
    };
    return groups;
}

} // namespace

bool IsFileExist(const QString& path)
{
    return QFileInfo::exists(path);
}

QString GetFileDirPath(const QString& path)
{
    // A relative path is resolved against the current directory. With a closing slash the last
    // folder counts as the holder: "/a/b/" gives "/a/b".
    return QFileInfo(path).absolutePath();
}

QString GetFileSuffix(const QString& path)
{
    return QFileInfo(path).suffix();
}

QString GetFileName(const QString& path)
{
    return QFileInfo(path).fileName();
}

qint64 GetFileSize(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() ? info.size() : 0;
}

void MakeDirIfMissing(const QString& dirPath)
{
    QDir dir(dirPath);
    if (!dir.exists()) {
        // dirPath should be absolute: mkdir resolves a relative name against dir, which already
        // stands for that same path.
        dir.mkdir(dirPath);
    }
}

QString GetFileMd5SizeKey(const QString& path)
{
    return GetFileMd5SizeKey(path, {});
}

QString GetFileMd5SizeKey(const QString& path, const std::function<bool(qint64 read)>& read)
{
    QString digest;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        QCryptographicHash hash(QCryptographicHash::Md5);
        qint64 done = 0;
        bool stopped = false;
        while (!file.atEnd()) {
            const QByteArray block = file.read(65536);
            // After a failed read atEnd can stay false, and without this exit the loop would not
            // end.
            if (block.isEmpty()) {
                break;
            }
            hash.addData(block);
            done += block.size();
            // A file of 150000 bytes reports 65536, 131072 and 150000. Answering false to the last
            // report still drops the digest, although every byte was read.
            if (read && !read(done)) {
                stopped = true;
                break;
            }
        }
        if (!stopped) {
            digest = QString::fromLatin1(hash.result().toHex());
        }
    }
    // The size is asked of the file system anew and not taken from done, so a stopped run still
    // carries it: "-150000". A missing file gives "-0".
    return QStringLiteral("%1-%2").arg(digest).arg(GetFileSize(path));
}

QString GetFileTypeIcon(const QString& path)
{
    // Asked before the suffix, so a folder named "x.zip" gets the folder icon. A path where
    // nothing exists is still judged by its suffix.
    if (QFileInfo(path).isDir()) {
        return QStringLiteral(":/im_wnd/400_043_40.png");
    }
    const QString suffix = GetFileSuffix(path).toLower();
    for (const FileTypeGroup& group : FileTypeGroups()) {
        if (group.suffixes.contains(suffix)) {
            return group.icon;
        }
    }
    return QStringLiteral(":/im_wnd/400_037_40.png");
}

} // namespace ClientUtils
