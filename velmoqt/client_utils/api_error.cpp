/*
 * Turns error codes into translated texts, with one table for sign-in and one for requests. Both
 * are filled in the constructor and only read afterwards, so lookups take no lock.
 */
#include "api_error.h"

CApiError* CApiError::GetInstance()
{
    static CApiError* const instance = new CApiError; // lives until the process ends
    return instance;
}

CApiError::CApiError()
{
    // The texts are translated once, here; a translator installed later does not change them.
    m_loginErrors = {
        {1, tr("The login information is expired, please log in again")},
        {100, tr("Unable to get the server address for logging in")},
        {101, tr("Failed to connect to the server, please try again later")},
        {102, tr("Connection has been reset")},
        {103, tr("Password has expired, please re-enter")},
        {104, tr("Failed to get the information of the server for logging in, please check the network")},
        // The core library's login result for a server whose certificate the CA file does not trust.
        {105, tr("The server's certificate is not trusted, please check the server address or contact the administrator")},
    };
    m_requestErrors = {
        {-1, tr("Unable to access the target interface, please check network")},
        {-2, tr("Unable to parse the returned data, please try again later")},
    };
}

QString CApiError::GetLoginErrorText(int code) const
{
    const auto it = m_loginErrors.find(code);
    // 105 gives the certificate text; an unlisted code such as 99 gives an empty string.
    return it == m_loginErrors.end() ? QString() : it->second;
}

QString CApiError::GetErrorText(int code) const
{
    const auto it = m_requestErrors.find(code);
    // Unlike the stored texts, this fallback is translated at each call.
    return it == m_requestErrors.end() ? tr("Unknown error") : it->second;
}
