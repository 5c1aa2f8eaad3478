#pragma once

// Whole-file and text helpers: free names for saved files, reading and writing files and JSON
// side files, byte-string replacement, cleaning document characters and brand texts. Any thread
// unless said otherwise.

#include <QJsonObject>
#include <QString>

#include <string>

namespace ClientUtils {

// A path at which no file exists yet: the path itself, or "name(1).ext", "name(2).ext", ...
// Two threads asking for the same target at once may get the same answer.
void MakeUniqueFilePath(const QString& path, QString& out);
// The whole file as UTF-8 text; false (and an error line) when it is missing or unreadable.
bool ReadFile(const QString& path, QString& out);
// Writes the object as compact JSON, replacing the file whole: a crash mid-write leaves the
// old content.
bool WriteJsonFile(const QString& path, const QJsonObject& object);
// Replaces every occurrence of from by to, the search going on after each inserted text. With
// ignoreCase the search runs on the Unicode lower-case forms. An empty from changes nothing.
void StringReplaceAll(std::string& text, std::string from, std::string to, bool ignoreCase);
// Line and paragraph separators become line feeds, no-break spaces and object characters blanks.
void CleanTextDocumentChars(QString& text);
// Emoticon resources in copied HTML become files in the image folder that other programs can
// read. Main thread.
void ConvertQrcSysFaceToFileSrc(QString& html);
// The translation of key in the context "Brand"; empty when there is none.
QString TranslateBrand(const char* key);

} // namespace ClientUtils

// The object in a JSON side file; empty (and a debug line) when the file cannot be read or
// holds no JSON object.
QJsonObject ReadJsonFile(const QString& path);
// The last component of a "/" path or URL path; empty when the text ends in "/".
QString GetLastPathSegment(const QString& path);
// A file whose name holds line breaks is renamed to the name with its white space simplified;
// returns the path the file has afterwards (the old one when the rename fails).
QString RemoveLineBreaksFromFileName(const QString& path);
