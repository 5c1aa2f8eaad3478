#pragma once

// Names of local files made from outside text (file names in messages, from the server or from
// web pages), and the folder rules of the file model. Pure functions: any thread.

#include <QString>

namespace file_names {

// A name that can only be one plain entry of its folder: whatever precedes the last "/" or "\"
// goes, control and direction characters go, surrounding blanks go; "", "." and ".." become
// fallback (itself reduced the same way, "file" when nothing is left); at most kMaxNameBytes of
// UTF-8, cut before the extension so that it survives.
constexpr int kMaxNameBytes = 255;
[[nodiscard]] QString SafeBaseName(const QString& name, const QString& fallback = QString());

// folder + "/" + SafeBaseName(name, fallback); empty when folder is empty.
[[nodiscard]] QString PathInFolder(const QString& folder, const QString& name, const QString& fallback = QString());

// True when path is absolute and none of its components is "..": a path whose words cannot climb
// out of the folders they name.
[[nodiscard]] bool IsPlainAbsolutePath(const QString& path);

// True when path names an entry below folder (both taken as absolute, cleaned paths; links are
// not followed).
[[nodiscard]] bool IsInsideFolder(const QString& path, const QString& folder);

// Where the archive of a folder being prepared for sending goes: a folder of its own per request
// inside the upload folder, so that two folders of the same name never share an archive, and the
// archive keeps the folder's name ("photos" -> ".../<request>/photos.zip").
[[nodiscard]] QString FolderArchivePath(const QString& uploadDir, const QString& reqId, const QString& folderPath);

} // namespace file_names
