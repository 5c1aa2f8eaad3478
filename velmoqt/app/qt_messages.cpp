/*
 * Routes Qt's messages into the client's log. The installed handler first decides whether a
 * message must also reach stderr, then builds its log line and writes it at the level matching
 * Qt's type.
 */
#include "qt_messages.h"

#include "core/log_message.h"
#include "core/log_queue_holder.h"
#include "platform/log_stream_qt.h"

#include <QString>

#include <cstdio>
#include <cstring>

namespace {

void ToLog(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // The queue is looked up for each message, so the choice follows the log's start and end.
    const bool toTerminal = type == QtFatalMsg || (zr::LogQueueHolder::GetInstance()->GetLogQueue() == nullptr &&
                                                   type != QtDebugMsg && type != QtInfoMsg);
    if (toTerminal) {
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
        std::fflush(stderr);
    }
    const QString line = QtMessageLine(context.category, message);
    switch (type) {
    case QtDebugMsg:
        ZLOG_DEBUG << line;
        break;
    case QtInfoMsg:
        ZLOG_INFO << line;
        break;
    case QtWarningMsg:
        ZLOG_WARNING << line;
        break;
    case QtCriticalMsg:
    case QtFatalMsg:
        ZLOG_ERROR << line;
        break;
    }
}

} // namespace

QString QtMessageLine(const char* category, const QString& message)
{
    // Category "qml" with text "x" gives "Qt [qml]: x"; a null or "default" category gives "Qt:
    // x".
    const bool named = category != nullptr && std::strcmp(category, "default") != 0;
    return QStringLiteral("Qt%1: %2").arg(named ? QStringLiteral(" [%1]").arg(QLatin1String(category)) : QString(),
                                           message);
}

void SendQtMessagesToLog()
{
    static bool installed = false;
    if (!installed) {
        installed = true;
        qInstallMessageHandler(ToLog);
    }
}
