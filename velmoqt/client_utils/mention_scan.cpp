#include "mention_scan.h"

#include <algorithm>
#include <unordered_map>

namespace ClientUtils {

namespace {

constexpr ushort kParagraphSeparator = 0x2029;
// Word edges as symbols of their own, so that a whole-word name carries its edges in its spelling.
constexpr int kWordStart = 0x10000;
constexpr int kWordEnd = 0x10001;

bool IsWordChar(QChar c)
{
    return c.isLetterOrNumber();
}

// The names spelled backwards as an Aho-Corasick automaton: fed the text from its end, the state at
// a position tells every name that starts there. Each node that ends names keeps them in order and
// a cursor to the first one not found yet; found names drop out of the output chains for good.
class ReverseAutomaton {
public:
    void Add(const std::vector<int>& symbols, int pattern)
    {
        int node = 0;
        for (auto it = symbols.rbegin(); it != symbols.rend(); ++it) {
            node = _childOrNew(node, *it);
        }
        m_nodes[static_cast<size_t>(node)].patterns.push_back(pattern);
    }

    void Build()
    {
        std::vector<int> queue;
        queue.reserve(m_nodes.size());
        for (const auto& [symbol, child] : m_nodes[0].children) {
            (void)symbol;
            m_nodes[static_cast<size_t>(child)].fail = 0;
            queue.push_back(child);
        }
        for (size_t head = 0; head < queue.size(); ++head) {
            const int node = queue[head];
            Node& current = m_nodes[static_cast<size_t>(node)];
            const int fail = current.fail;
            current.link = m_nodes[static_cast<size_t>(fail)].patterns.empty() ? m_nodes[static_cast<size_t>(fail)].link
                                                                                 : fail;
            for (const auto& [symbol, child] : current.children) {
                m_nodes[static_cast<size_t>(child)].fail = Step(fail, symbol);
                queue.push_back(child);
            }
        }
    }

    [[nodiscard]] int Step(int state, int symbol) const
    {
        for (;;) {
            const auto it = m_edges.find(Key(state, symbol));
            if (it != m_edges.end()) {
                return it->second;
            }
            if (state == 0) {
                return 0;
            }
            state = m_nodes[static_cast<size_t>(state)].fail;
        }
    }

    // The first node on state's output chain (state itself included) with a name not found yet;
    // 0 when there is none. Nodes passed over are dead for good, so the chain is shortened.
    int Live(int state)
    {
        int node = state;
        while (node != 0 && !_isLive(node)) {
            node = m_nodes[static_cast<size_t>(node)].link;
        }
        while (state != node && !_isLive(state)) {
            const int next = m_nodes[static_cast<size_t>(state)].link;
            m_nodes[static_cast<size_t>(state)].link = node;
            state = next;
        }
        return node;
    }

    int NextLive(int node) { return Live(m_nodes[static_cast<size_t>(node)].link); }

    [[nodiscard]] int Candidate(int node) const
    {
        const Node& n = m_nodes[static_cast<size_t>(node)];
        return n.patterns[n.found];
    }

    void Take(int node) { ++m_nodes[static_cast<size_t>(node)].found; }

private:
    struct Node {
        int fail = 0;
        int link = 0; // the next node on the fail chain that ends names
        size_t found = 0;
        std::vector<int> patterns;
        std::vector<std::pair<int, int>> children;
    };

    static quint64 Key(int node, int symbol)
    {
        return (static_cast<quint64>(node) << 17) | static_cast<quint64>(symbol);
    }

    [[nodiscard]] bool _isLive(int node) const
    {
        const Node& n = m_nodes[static_cast<size_t>(node)];
        return n.found < n.patterns.size();
    }

    int _childOrNew(int node, int symbol)
    {
        const auto [it, added] = m_edges.emplace(Key(node, symbol), static_cast<int>(m_nodes.size()));
        if (added) {
            m_nodes[static_cast<size_t>(node)].children.emplace_back(symbol, it->second);
            m_nodes.emplace_back();
        }
        return it->second;
    }

    std::vector<Node> m_nodes{1};
    std::unordered_map<quint64, int> m_edges;
};

} // namespace

std::vector<MentionHit> FindMentions(const QString& text, const std::vector<MentionPattern>& patterns,
    bool caseSensitive, bool exclusive)
{
    const auto fold = [caseSensitive](QChar c) {
        return static_cast<int>(caseSensitive ? c.unicode() : c.toCaseFolded().unicode());
    };
    std::vector<MentionHit> hits(patterns.size());
    // Names that may stand anywhere, and whole-word names spelled with their word edges.
    ReverseAutomaton plain;
    ReverseAutomaton words;
    int unfound = 0;
    std::vector<int> symbols;
    for (int index = 0; index < static_cast<int>(patterns.size()); ++index) {
        const MentionPattern& pattern = patterns[static_cast<size_t>(index)];
        const QString& name = pattern.text;
        if (name.isEmpty() || name.contains(QChar(kParagraphSeparator))) {
            continue; // a match never crosses a block end
        }
        symbols.clear();
        for (int i = 0; i < name.size(); ++i) {
            if (pattern.wholeWord && (i == 0 || !IsWordChar(name.at(i - 1)))) {
                symbols.push_back(kWordStart);
            }
            symbols.push_back(fold(name.at(i)));
            if (pattern.wholeWord && (i == name.size() - 1 || !IsWordChar(name.at(i + 1)))) {
                symbols.push_back(kWordEnd);
            }
        }
        (pattern.wholeWord ? words : plain).Add(symbols, index);
        ++unfound;
    }
    if (unfound == 0) {
        return hits;
    }
    plain.Build();
    words.Build();

    // From the end: the states at each position, whose output chains hold the names starting there.
    const int n = text.size();
    std::vector<int> plainAt(static_cast<size_t>(n), 0);
    std::vector<int> wordsAt(static_cast<size_t>(n), 0);
    int plainState = 0;
    int wordsState = 0;
    for (int i = n - 1; i >= 0; --i) {
        const QChar c = text.at(i);
        if (c.unicode() == kParagraphSeparator) {
            plainState = wordsState = 0;
            continue;
        }
        plainState = plain.Step(plainState, fold(c));
        plainAt[static_cast<size_t>(i)] = plainState;
        if (i == n - 1 || !IsWordChar(text.at(i + 1))) {
            wordsState = words.Step(wordsState, kWordEnd);
        }
        wordsState = words.Step(wordsState, fold(c));
        if (i == 0 || !IsWordChar(text.at(i - 1))) {
            wordsState = words.Step(wordsState, kWordStart);
            wordsAt[static_cast<size_t>(i)] = wordsState;
        }
    }

    const auto record = [&](ReverseAutomaton& automaton, int node, int at) {
        const int index = automaton.Candidate(node);
        automaton.Take(node);
        hits[static_cast<size_t>(index)] = {at, patterns[static_cast<size_t>(index)].text.size()};
        --unfound;
    };
    int at = 0;
    while (at < n && unfound > 0) {
        int plainNode = plain.Live(plainAt[static_cast<size_t>(at)]);
        int wordsNode = words.Live(wordsAt[static_cast<size_t>(at)]);
        if (!exclusive) {
            // Each name not found yet that starts here is found here; every step finds one.
            for (; plainNode != 0; plainNode = plain.NextLive(plainNode)) {
                record(plain, plainNode, at);
            }
            for (; wordsNode != 0; wordsNode = words.NextLive(wordsNode)) {
                record(words, wordsNode, at);
            }
            ++at;
            continue;
        }
        if (plainNode == 0 && wordsNode == 0) {
            ++at;
            continue;
        }
        // The earliest name starting here wins; the walk is paid for by the name it finds.
        ReverseAutomaton* best = nullptr;
        int bestNode = 0;
        for (auto [automaton, node] : {std::pair{&plain, plainNode}, std::pair{&words, wordsNode}}) {
            for (; node != 0; node = automaton->NextLive(node)) {
                if (best == nullptr || automaton->Candidate(node) < best->Candidate(bestNode)) {
                    best = automaton;
                    bestNode = node;
                }
            }
        }
        const int index = best->Candidate(bestNode);
        record(*best, bestNode, at);
        at += patterns[static_cast<size_t>(index)].text.size();
    }
    return hits;
}

} // namespace ClientUtils
