#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

namespace velmo::test {

// Points the user's documents folder (and so every client path) at a fresh temporary folder for
// the life of the object: HOME is the temporary folder and XDG_CONFIG_HOME holds no user-dirs
// file, so the documents folder is <temp>/Documents.
class TempDocuments {
public:
    TempDocuments()
        : m_oldHome(qgetenv("HOME")), m_oldConfig(qgetenv("XDG_CONFIG_HOME"))
    {
        qputenv("HOME", m_dir.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (m_dir.path() + QStringLiteral("/.config")).toLocal8Bit());
    }
    ~TempDocuments()
    {
        qputenv("HOME", m_oldHome);
        qputenv("XDG_CONFIG_HOME", m_oldConfig);
    }
    TempDocuments(const TempDocuments&) = delete;
    TempDocuments& operator=(const TempDocuments&) = delete;

    QString Root() const { return m_dir.path(); }
    // The documents folder, with a trailing "/".
    QString Documents() const { return m_dir.path() + QStringLiteral("/Documents/"); }
    QString AppData() const { return Documents() + QStringLiteral("velmoqt/"); }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome;
    QByteArray m_oldConfig;
};

} // namespace velmo::test
