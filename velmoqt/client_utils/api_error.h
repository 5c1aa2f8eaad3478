#pragma once

// Translated texts of the error codes that sign-in, connections and requests report. One
// instance per process, filled on first use with the translators installed then; any thread.

#include <QObject>
#include <QString>

#include <map>

class CApiError final : public QObject {
    Q_OBJECT

public:
    static CApiError* GetInstance();

    // The sign-in text of the code, or "".
    [[nodiscard]] QString GetLoginErrorText(int code) const;
    // The request text of the code, or "Unknown error".
    [[nodiscard]] QString GetErrorText(int code) const;

private:
    CApiError();

    std::map<int, QString> m_loginErrors;
    std::map<int, QString> m_requestErrors;
};
