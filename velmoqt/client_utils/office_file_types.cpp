/*
 * Tells presentations, text documents and spreadsheets apart by looking a file's suffix up in a
 * fixed set, each built once, on the first call that needs it.
 */
#include "office_file_types.h"

#include <QSet>
#include <QStringList>

namespace {

bool SuffixIn(const QFileInfo& file, const QSet<QString>& suffixes)
{
    // The sets hold lower-case suffixes, hence toLower(): "Plan.v2.DOCX" is looked up as "docx". A
    // name without a dot gives an empty suffix, which is in no set.
    return suffixes.contains(file.suffix().toLower());
}

QSet<QString> SuffixSet(const char* names)
{
    const QStringList list = QString::fromLatin1(names).split(QLatin1Char(' '));
    return QSet<QString>(list.cbegin(), list.cend());
}

} // namespace

bool IsPowerPointFile(const QFileInfo& file)
{
    static const QSet<QString> suffixes = SuffixSet("pps ppsx ppsm ppt pptx pptm pot potx potm odp fodp otp dps dpt");
    return SuffixIn(file, suffixes);
}

bool IsWordFile(const QFileInfo& file)
{
    static const QSet<QString> suffixes = SuffixSet(
        "wps wpt rtf doc docx docm dot dotx dotm odt fodt ott html htm mht xml djvu fb2 epub xps oxps oform");
    return SuffixIn(file, suffixes);
}

bool IsExcelFile(const QFileInfo& file)
{
    static const QSet<QString> suffixes = SuffixSet("xls xlsx xlsm xlt xltx xltm ods fods ots csv et ett");
    return SuffixIn(file, suffixes);
}
