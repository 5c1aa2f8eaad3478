#pragma once

#include <QString>
#include <QTextDocument>

// Texts of other users and of the server in tool tips. Qt guesses from a tool tip's text whether it
// is rich text; the guess never decides here: the text is always escaped inside an explicit rich-text
// tool tip, so it shows exactly as it stands (line breaks kept). An empty text gives no tool tip.
// Main thread.
inline QString PlainToolTip(const QString& text)
{
    if (text.isEmpty()) {
        return QString();
    }
    return QStringLiteral("<qt><p style=\"white-space:pre-wrap\">%1</p></qt>").arg(text.toHtmlEscaped());
}
