#include "mention_scan.h"

#include <unordered_map>

namespace ClientUtils {

namespace {

constexpr ushort kParagraphSeparator = 0x2029;

// The names as one prefix tree; each node counts the patterns below it not found yet, so that a
// walk stops as soon as nothing it could reach is still wanted.
class MentionTrie {
public:
    MentionTrie(const std::vector<MentionPattern>& patterns, bool caseSensitive)
        : m_caseSensitive(caseSensitive)
    {
        m_nodes.emplace_back();
        for (int index = 0; index < static_cast<int>(patterns.size()); ++index) {
            const QString& text = patterns[static_cast<size_t>(index)].text;
            if (text.isEmpty()) {
                continue;
            }
            int node = 0;
            ++m_nodes[0].unfound;
            for (const QChar c : text) {
                node = _childOrNew(node, Fold(c));
                ++m_nodes[static_cast<size_t>(node)].unfound;
            }
            m_nodes[static_cast<size_t>(node)].patterns.push_back(index);
        }
    }

    [[nodiscard]] ushort Fold(QChar c) const { return m_caseSensitive ? c.unicode() : c.toCaseFolded().unicode(); }

    [[nodiscard]] int Child(int node, ushort c) const
    {
        const auto it = m_edges.find(Key(node, c));
        return it == m_edges.end() ? -1 : it->second;
    }

    [[nodiscard]] int Unfound(int node) const { return m_nodes[static_cast<size_t>(node)].unfound; }
    [[nodiscard]] const std::vector<int>& Patterns(int node) const { return m_nodes[static_cast<size_t>(node)].patterns; }

    // One pattern ending at the end of path was found: nodes on the path want one less.
    void MarkFound(const std::vector<int>& path)
    {
        --m_nodes[0].unfound;
        for (const int node : path) {
            --m_nodes[static_cast<size_t>(node)].unfound;
        }
    }

private:
    struct Node {
        int unfound = 0;
        std::vector<int> patterns;
    };

    static quint64 Key(int node, ushort c) { return (static_cast<quint64>(node) << 16) | c; }

    int _childOrNew(int node, ushort c)
    {
        const auto [it, added] = m_edges.emplace(Key(node, c), static_cast<int>(m_nodes.size()));
        if (added) {
            m_nodes.emplace_back();
        }
        return it->second;
    }

    bool m_caseSensitive;
    std::vector<Node> m_nodes;
    std::unordered_map<quint64, int> m_edges;
};

bool TouchesWord(const QString& text, int at)
{
    return at >= 0 && at < text.size() && text.at(at).isLetterOrNumber();
}

} // namespace

std::vector<MentionHit> FindMentions(const QString& text, const std::vector<MentionPattern>& patterns,
    bool caseSensitive, bool exclusive)
{
    std::vector<MentionHit> hits(patterns.size());
    MentionTrie trie(patterns, caseSensitive);
    std::vector<int> path;
    int at = 0;
    while (at < text.size() && trie.Unfound(0) > 0) {
        const bool wordStart = !TouchesWord(text, at - 1);
        int chosen = -1; // exclusive: the earliest pattern matching here
        int chosenLength = 0;
        int node = 0;
        path.clear();
        for (int i = at; i < text.size() && text.at(i).unicode() != kParagraphSeparator; ++i) {
            node = trie.Child(node, trie.Fold(text.at(i)));
            if (node < 0 || trie.Unfound(node) == 0) {
                break;
            }
            path.push_back(node);
            const int length = i + 1 - at;
            const bool endsWord = !TouchesWord(text, i + 1);
            for (const int index : trie.Patterns(node)) {
                const bool whole = !patterns[static_cast<size_t>(index)].wholeWord || (wordStart && endsWord);
                if (hits[static_cast<size_t>(index)].start >= 0 || !whole) {
                    continue;
                }
                if (!exclusive) {
                    hits[static_cast<size_t>(index)] = {at, length};
                    trie.MarkFound(path);
                    break;
                }
                if (chosen < 0 || index < chosen) {
                    chosen = index;
                    chosenLength = length;
                }
                break;
            }
        }
        if (chosen >= 0) {
            hits[static_cast<size_t>(chosen)] = {at, chosenLength};
            path.resize(static_cast<size_t>(chosenLength));
            trie.MarkFound(path);
            at += chosenLength;
        } else {
            ++at;
        }
    }
    return hits;
}

} // namespace ClientUtils
