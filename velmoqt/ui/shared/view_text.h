#pragma once

#include <QString>
#include <QTextDocument>

// Texts of other users and of the server in tool tips: Qt guesses rich text from the content, so
// markup-looking text is escaped and marked as rich text to show as it stands. Main thread.
inline QString PlainToolTip(const QString& text)
{
    return Qt::mightBeRichText(text) ? QStringLiteral("<qt>%1</qt>").arg(text.toHtmlEscaped()) : text;
}
