#pragma once

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

// The colleague search in memory: one user table's searched texts, matched as the store's LIKE
// statements match them (a literal substring, ASCII letters in any case), so that a keyword is
// answered by one scan of a single buffer instead of a statement over the whole table.
// Not synchronised: the store that owns it uses it on its own thread.
class COrgSearchIndex final {
public:
    // One user's searched texts, as stored.
    struct Entry {
        qint64 gid = 0;
        QStringList indexValues; // the server-built index entries; none when the user has none
        QString mobile;
        QString phone;
        QString account;
        QString chsName;
        QString engName;
    };

    // Which texts a keyword is matched against.
    enum class Fields {
        Index,            // the index entries
        IndexOrNumbers,   // the index entries, or mobile, phone and account of a user who has entries
        Names,            // account, chsName and engName
        NamesAndNumbers,  // account, chsName, engName, mobile and phone
    };

    // False for a keyword this index cannot answer (one holding U+0000, its field separator).
    [[nodiscard]] static bool CanSearch(const QString& keyword);

    // Adds the user, replacing the entry with the same gid.
    void Put(const Entry& entry);
    void Remove(qint64 gid);
    void Clear();

    // The gids, ascending, of the first limit users whose fields hold keyword.
    [[nodiscard]] std::vector<qint64> Find(const QString& keyword, Fields fields, int limit) const;

    [[nodiscard]] size_t Size() const { return m_byGid.size(); }
    // Bytes held, for the benchmark's report.
    [[nodiscard]] size_t MemoryBytes() const;

private:
    // Offsets into m_text: [begin, numbers) index entries, [numbers, account) mobile and phone,
    // [account, names) account, [names, end) chsName and engName; each field ends with U+0000.
    struct Record {
        qint64 gid;
        uint32_t begin;
        uint32_t numbers;
        uint32_t account;
        uint32_t names;
        uint32_t end;
        bool alive;
    };

    void _append(const Entry& entry);
    void _appendField(const QString& text);
    void _compact();
    static void _range(const Record& record, Fields fields, uint32_t& from, uint32_t& to);

    QString m_text; // ASCII letters in lower case
    std::vector<uint32_t> m_charCount = std::vector<uint32_t>(65536); // of each character in m_text, replaced ones too
    std::vector<Record> m_records; // in m_text's order
    std::unordered_map<qint64, uint32_t> m_byGid;
    size_t m_dead = 0;
    bool m_inGidOrder = true; // m_records ascend by gid: a search may stop at its limit
};
