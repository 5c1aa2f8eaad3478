/*
 * Holds the process-wide sensitive-word settings and applies them to a text. Setters and getters
 * each take the one mutex for a single field, while the filter copies the whole configuration
 * under it and then works on the copy. A change made during a run therefore takes effect with the
 * next call.
 */
#include "sensitive_words.h"

#include <mutex>

namespace {

struct SensitiveWordConfig {
    bool on = true;
    int mode = 1;
    QVector<QString> words;
};

std::mutex g_mutex;
SensitiveWordConfig g_config;

// Copying under the lock gives the filter a switch, mode and list from one moment, and keeps the
// text search outside the lock.
SensitiveWordConfig Snapshot()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_config;
}

} // namespace

bool GetSensitiveWordsOnOff()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_config.on;
}

void SetSensitiveWordsOnOff(bool on)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_config.on = on;
}

int GetSensitiveWordsInterceptMode()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_config.mode;
}

void SetSensitiveWordsInterceptMode(int mode)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_config.mode = mode;
}

void SetSensitiveWords(const QVector<QString>& words)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_config.words = words;
}

bool FilterSensitiveWords(QString& text)
{
    const SensitiveWordConfig config = Snapshot();
    if (!config.on) {
        return false;
    }
    if (config.mode == 1) {
        int found = 0;
        // Words are applied in list order to the text as already masked. With "ab" listed before
        // "abc", "abcd" becomes "***cd" and the second word is no longer found.
        for (const QString& word : config.words) {
            if (!word.isEmpty() && text.contains(word, Qt::CaseSensitive)) {
                text.replace(word, QStringLiteral("***"), Qt::CaseSensitive);
                ++found;
            }
        }
        return found > 0;
    }
    if (config.mode == 2) {
        // One hit is enough here, and the text stays as it was.
        for (const QString& word : config.words) {
            if (!word.isEmpty() && text.contains(word, Qt::CaseSensitive)) {
                return true;
            }
        }
    }
    return false;
}
