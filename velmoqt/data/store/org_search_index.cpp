#include "org_search_index.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr QChar kSeparator(0);

// SQLite's LIKE folds ASCII letters only. A stored U+0000 becomes U+FFFF, so that it cannot end a
// field early (no keyword holds one).
void Fold(QChar* c, const QChar* end)
{
    for (; c != end; ++c) {
        if (c->unicode() >= 'A' && c->unicode() <= 'Z') {
            *c = QChar(c->unicode() + ('a' - 'A'));
        } else if (*c == kSeparator) {
            *c = QChar(0xFFFF);
        }
    }
}

} // namespace

bool COrgSearchIndex::CanSearch(const QString& keyword)
{
    return !keyword.contains(kSeparator);
}

void COrgSearchIndex::_appendField(const QString& text)
{
    const int at = m_text.size();
    m_text += text;
    QChar* const data = m_text.data(); // detaches first: both ends in the same copy
    Fold(data + at, data + m_text.size());
    for (const QChar* c = data + at; c != data + m_text.size(); ++c) {
        ++m_charCount[c->unicode()];
    }
    m_text += kSeparator;
}

void COrgSearchIndex::_append(const Entry& entry)
{
    Record record{};
    record.gid = entry.gid;
    record.alive = true;
    record.begin = uint32_t(m_text.size());
    for (const QString& value : entry.indexValues) {
        _appendField(value);
    }
    record.numbers = uint32_t(m_text.size());
    _appendField(entry.mobile);
    _appendField(entry.phone);
    record.account = uint32_t(m_text.size());
    _appendField(entry.account);
    record.names = uint32_t(m_text.size());
    _appendField(entry.chsName);
    _appendField(entry.engName);
    record.end = uint32_t(m_text.size());
    if (!m_records.empty() && m_records.back().gid >= entry.gid) {
        m_inGidOrder = false;
    }
    m_byGid[entry.gid] = uint32_t(m_records.size());
    m_records.push_back(record);
}

void COrgSearchIndex::Put(const Entry& entry)
{
    const auto it = m_byGid.find(entry.gid);
    if (it != m_byGid.end()) {
        m_records[it->second].alive = false;
        ++m_dead;
    }
    _append(entry);
    _compact();
}

void COrgSearchIndex::Remove(qint64 gid)
{
    const auto it = m_byGid.find(gid);
    if (it == m_byGid.end()) {
        return;
    }
    m_records[it->second].alive = false;
    m_byGid.erase(it);
    ++m_dead;
    _compact();
}

void COrgSearchIndex::Clear()
{
    std::fill(m_charCount.begin(), m_charCount.end(), 0);
    m_text.clear();
    m_records.clear();
    m_byGid.clear();
    m_dead = 0;
    m_inGidOrder = true;
}

// Once a quarter of the records are replaced ones, the live ones are copied out again in gid order.
void COrgSearchIndex::_compact()
{
    if (m_dead * 4 <= m_records.size()) {
        return;
    }
    std::vector<Record> live;
    live.reserve(m_byGid.size());
    for (const Record& record : m_records) {
        if (record.alive) {
            live.push_back(record);
        }
    }
    std::sort(live.begin(), live.end(), [](const Record& a, const Record& b) { return a.gid < b.gid; });
    QString text;
    text.reserve(m_text.size());
    m_records.clear();
    m_byGid.clear();
    for (Record record : live) {
        const uint32_t shift = uint32_t(text.size()) - record.begin;
        text += QStringView(m_text).mid(int(record.begin), int(record.end - record.begin));
        record.begin += shift;
        record.numbers += shift;
        record.account += shift;
        record.names += shift;
        record.end += shift;
        m_byGid[record.gid] = uint32_t(m_records.size());
        m_records.push_back(record);
    }
    m_text = std::move(text);
    m_dead = 0;
    m_inGidOrder = true;
}

void COrgSearchIndex::_range(const Record& record, Fields fields, uint32_t& from, uint32_t& to)
{
    switch (fields) {
    case Fields::Index:
        from = record.begin;
        to = record.numbers;
        return;
    case Fields::IndexOrNumbers:
        // Numbers and account count only for a user with index entries.
        from = record.begin;
        to = record.numbers > record.begin ? record.names : record.numbers;
        return;
    case Fields::Names:
        from = record.account;
        to = record.end;
        return;
    case Fields::NamesAndNumbers:
        from = record.numbers;
        to = record.end;
        return;
    }
    from = to = record.begin;
}

std::vector<qint64> COrgSearchIndex::Find(const QString& keyword, Fields fields, int limit) const
{
    std::vector<qint64> gids;
    if (limit <= 0) {
        return gids;
    }
    const auto full = [&] { return m_inGidOrder && int(gids.size()) >= limit; };
    if (keyword.isEmpty()) {
        // Every field matches the empty keyword: each user with a field to match.
        for (const Record& record : m_records) {
            uint32_t from = 0;
            uint32_t to = 0;
            _range(record, fields, from, to);
            if (record.alive && to > from) {
                gids.push_back(record.gid);
                if (full()) {
                    break;
                }
            }
        }
    } else {
        // A match never spans a separator, so one starting inside a record's range lies in one of
        // its fields; after a hit or a miss the scan goes on at the next record.
        QString folded = keyword;
        QChar* const data = folded.data();
        Fold(data, data + folded.size());
        // The keyword's rarest character is looked for first (a vectorised scan), the rest compared
        // where it is found: a keyword costs about one pass over the buffer, more only where its
        // rarest character is common.
        int anchorAt = 0;
        for (int i = 1; i < folded.size(); ++i) {
            if (m_charCount[folded.at(i).unicode()] < m_charCount[folded.at(anchorAt).unicode()]) {
                anchorAt = i;
            }
        }
        const QChar anchor = folded.at(anchorAt);
        const int length = folded.size();
        const QChar* text = m_text.constData();
        const int size = m_text.size();
        const auto next = [&](int from) {
            for (int at = m_text.indexOf(anchor, from + anchorAt); at >= 0; at = m_text.indexOf(anchor, at + 1)) {
                const int start = at - anchorAt;
                if (start + length <= size &&
                    std::memcmp(text + start, folded.constData(), size_t(length) * sizeof(QChar)) == 0) {
                    return start;
                }
            }
            return -1;
        };
        size_t r = 0;
        int pos = 0;
        while (pos < size && (pos = next(pos)) >= 0) {
            while (m_records[r].end <= uint32_t(pos)) {
                ++r;
            }
            const Record& record = m_records[r];
            uint32_t from = 0;
            uint32_t to = 0;
            _range(record, fields, from, to);
            if (record.alive && uint32_t(pos) < from && from < to) {
                pos = int(from);
                continue;
            }
            if (record.alive && uint32_t(pos) >= from && uint32_t(pos) < to) {
                gids.push_back(record.gid);
                if (full()) {
                    break;
                }
            }
            pos = int(record.end);
        }
    }
    if (!m_inGidOrder) {
        std::sort(gids.begin(), gids.end());
        if (int(gids.size()) > limit) {
            gids.resize(size_t(limit));
        }
    }
    return gids;
}

size_t COrgSearchIndex::MemoryBytes() const
{
    // The hash map: a node (key, value, next pointer, cached hash) per user and a bucket pointer.
    const size_t node = sizeof(void*) + sizeof(qint64) + sizeof(uint32_t) + sizeof(size_t) + 4;
    return size_t(m_text.capacity()) * sizeof(QChar) + m_records.capacity() * sizeof(Record) +
           m_charCount.size() * sizeof(uint32_t) +
           m_byGid.size() * node + m_byGid.bucket_count() * sizeof(void*);
}
