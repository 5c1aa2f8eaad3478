#pragma once

// The enterprise's sensitive-word filter for outgoing text. The configuration is set when the
// server sends it and read while a message is sent; both on the main thread, though any thread
// may call these.

#include <QString>
#include <QVector>

bool GetSensitiveWordsOnOff();
void SetSensitiveWordsOnOff(bool on);

// 1: mask every listed word with "***"; 2: only report that one occurs; else: no filtering.
int GetSensitiveWordsInterceptMode();
void SetSensitiveWordsInterceptMode(int mode);

void SetSensitiveWords(const QVector<QString>& words);

// Applies the filter to text in place; true when a listed word was found (case-sensitive).
// Empty words in the list are ignored: they would match everywhere.
bool FilterSensitiveWords(QString& text);
