#pragma once

// What a user sees of a label's or a tool tip's text: Qt shows rich text where the label's format
// says so or, for the automatic format and for tool tips, where it guesses that the text is rich.

#include <QLabel>
#include <QTextDocument>

inline QString ShownAs(const QString& text, Qt::TextFormat format)
{
    const bool rich = format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
    if (!rich) {
        return text;
    }
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

inline QString ShownToolTip(const QString& tip)
{
    return ShownAs(tip, Qt::AutoText);
}

inline QString ShownText(const QLabel* label)
{
    return ShownAs(label->text(), label->textFormat());
}
