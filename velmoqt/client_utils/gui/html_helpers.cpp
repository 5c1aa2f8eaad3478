/*
 * Classifies HTML by substring or XML lookup without changing it, and rewrites emoticon file
 * sources to resource paths in place.
 */
#include "client_utils/gui/html_helpers.h"

#include <QDomDocument>
#include <QRegExp>

namespace ClientUtils {

void ConvertSysFaceFileSrcToQrc(QString& html)
{
    QRegExp pattern(QStringLiteral("src=\".*vmSysFace_(.*)(%23%23|##).*.png\""), Qt::CaseSensitive);
    pattern.setMinimal(true);
    // Matching runs on an unchanged copy, so positions stay valid while html changes length.
    const QString searched = html;
    const QString srcStart = QStringLiteral("src=\"");
    int position = 0;
    while ((position = pattern.indexIn(searched, position)) != -1) {
        const QString matched = pattern.cap(0);
        // A minimal match may still begin at an earlier, unrelated source.
        const QString oldSource = matched.mid(matched.lastIndexOf(srcStart));
        // A source of "/tmp/vmSysFace_smile##.png" becomes ":/sysface/smile.png".
        const QString newSource = srcStart + QStringLiteral(":/sysface/%1").arg(pattern.cap(1) + QStringLiteral(".png")) +
                                  QLatin1Char('"');
        // Equal sources are all replaced at once; a later match of the same source then finds
        // nothing left to change.
        html.replace(oldSource, newSource, Qt::CaseSensitive);
        position += std::max(1, pattern.matchedLength());
    }
}

bool IsWordHtml(const QString& html)
{
    return html.contains(QLatin1String("class=\"MsoNormal\""), Qt::CaseSensitive);
}

bool HasDataImage(const QString& html)
{
    return html.contains(QLatin1String("data:image"), Qt::CaseSensitive);
}

bool HasImgSrc(const QString& html)
{
    return html.contains(QLatin1String("img src="), Qt::CaseSensitive);
}

bool HasHtmlTable(const QString& html)
{
    QDomDocument document;
    document.setContent(html.toUtf8());
    return !document.elementsByTagName(QStringLiteral("table")).isEmpty();
}

} // namespace ClientUtils
