#pragma once

// Records that the session store's reads hand back besides messages and sessions. Value types,
// copied between threads; not synchronised.

#include "client_utils/search_match.h"
#include "data/session_info.h"

#include <QMetaType>
#include <QString>
#include <QVector>

#include <cstdint>
#include <memory>

// One session hit of the local search. The store's title read fills only the session id and the
// title; the search model adds the rest.
struct SearchShowSessionInfo {
    std::shared_ptr<ClientUtils::SearchMatchInfo> match; // where the keyword matched; may be null
    QString sessionId;
    QString avatar; // path of the session's avatar picture
    QString title;
    int32_t reserved = 0;
    CSessionInfo sessionInfo;
};

using SearchShowSessionInfoList = QVector<SearchShowSessionInfo>;

// The enterprise's sensitive-word filter as the information service last sent it.
struct SentiveWordsInfo {
    bool onOff = false;
    int32_t interceptMode = 0; // 1: mask each listed word with "***"; 2: only report a hit
    qint64 version = 0;
    QVector<QString> words;
};

Q_DECLARE_METATYPE(SearchShowSessionInfo)
Q_DECLARE_METATYPE(SearchShowSessionInfoList)
Q_DECLARE_METATYPE(SentiveWordsInfo)
