#pragma once

#include <QList>
#include <QString>

#include <vector>

// The fixed table of emoticon codes ("/::)" and the like) that travel inside message text, with
// their image files under ":/sysface/" and display names. Built once on first use, from any
// thread; read-only afterwards. Any thread.

struct SysFaceInfo {
    int faceId = 0;
    QString name; // translated (context "QObject") when the table is built
    QString file; // empty for the rows without an image
    QString code;
};

struct SysFaceTextPiece {
    int kind = 0; // 0 plain text, 2 emoticon code
    QString text;
};

void InitSysFaceTable();
// The rows in picker order.
QList<SysFaceInfo> GetSysFaceList();
// The image file of a code; empty for an unknown code.
QString GetSysFaceFileByCode(const QString& code);
QString GetSysFaceFileName(const QString& code);
// The code whose image is that file; empty for an unknown or empty file name.
QString GetSysFaceCodeByFile(const QString& file);
// "[name]" for a known code, else the translated "not supported" text.
QString GetSysFaceText(const QString& code);
// Appends the plain-text and emoticon pieces of text to pieces (which it does not clear).
void SplitSysFaceText(const QString& text, std::vector<SysFaceTextPiece>& pieces);
