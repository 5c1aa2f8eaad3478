#include "mention_scan.h"

#include <algorithm>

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

constexpr quint64 kNoKey = ~quint64(0);

struct AutomatonNode {
    int fail = 0;
    int link = 0; // the next node on the fail chain that ends names
    int head = -1; // the first of the names ending here not found yet (in ends), -1: none
    int firstChild = 0; // children as a list: 0 (the root) ends it
    int sibling = 0;
    int symbol = 0; // on the edge from the parent
};

struct AutomatonEnd {
    int node;
    int pattern;
    int next; // the next name ending at the same node
};

// An automaton's arrays, kept from one scan to the next (see FindMentions).
struct AutomatonStore {
    std::vector<AutomatonNode> nodes;
    std::vector<AutomatonEnd> ends;
    // Edges, open addressing at most half full: (node, symbol) to the child.
    std::vector<quint64> keys;
    std::vector<int> targets;
    std::vector<int> queue;
};

// The names spelled backwards as an Aho-Corasick automaton: fed the text from its end, the state at
// a position tells every name that starts there. Each node that ends names keeps them in order and
// a cursor to the first one not found yet; found names drop out of the output chains for good.
// Flat arrays sized once from the names' length: a long name makes as many nodes as it has symbols,
// and a table per node or a growing map would cost more in allocations than the scan itself.
class ReverseAutomaton {
public:
    // Room for names of that many symbols in all; Add never grows past it.
    ReverseAutomaton(AutomatonStore& store, size_t symbols)
        : m_nodes(store.nodes)
        , m_ends(store.ends)
        , m_keys(store.keys)
        , m_targets(store.targets)
        , m_queue(store.queue)
    {
        m_nodes.clear();
        m_nodes.reserve(symbols + 1);
        m_nodes.emplace_back();
        m_ends.clear();
        size_t capacity = 16;
        while (capacity < 2 * (symbols + 1)) {
            capacity *= 2;
        }
        m_keys.assign(capacity, kNoKey);
        m_targets.resize(capacity);
    }

    // A name spelled by the symbols [first, last).
    void Add(const int* first, const int* last, int pattern)
    {
        int node = 0;
        while (last != first) {
            node = _childOrNew(node, *--last);
        }
        m_ends.push_back({node, pattern, -1});
    }

    [[nodiscard]] bool IsEmpty() const { return m_ends.empty(); }

    void Build()
    {
        // Each node's names in the order they were added.
        for (int end = static_cast<int>(m_ends.size()) - 1; end >= 0; --end) {
            AutomatonNode& node = m_nodes[static_cast<size_t>(m_ends[static_cast<size_t>(end)].node)];
            m_ends[static_cast<size_t>(end)].next = node.head;
            node.head = end;
        }
        std::vector<int>& queue = m_queue;
        queue.clear();
        queue.reserve(m_nodes.size());
        for (int child = m_nodes[0].firstChild; child != 0; child = m_nodes[static_cast<size_t>(child)].sibling) {
            m_nodes[static_cast<size_t>(child)].fail = 0;
            queue.push_back(child);
        }
        for (size_t head = 0; head < queue.size(); ++head) {
            const int node = queue[head];
            const int fail = m_nodes[static_cast<size_t>(node)].fail;
            const AutomatonNode& failNode = m_nodes[static_cast<size_t>(fail)];
            m_nodes[static_cast<size_t>(node)].link = failNode.head < 0 ? failNode.link : fail;
            for (int child = m_nodes[static_cast<size_t>(node)].firstChild; child != 0;
                 child = m_nodes[static_cast<size_t>(child)].sibling) {
                m_nodes[static_cast<size_t>(child)].fail = Step(fail, m_nodes[static_cast<size_t>(child)].symbol);
                queue.push_back(child);
            }
        }
    }

    [[nodiscard]] int Step(int state, int symbol) const
    {
        for (;;) {
            const int target = _find(Key(state, symbol));
            if (target != 0) {
                return target;
            }
            if (state == 0) {
                return 0;
            }
            state = m_nodes[static_cast<size_t>(state)].fail;
        }
    }

    // Whether some name ends at state or on its output chain: a place whose state has none can start
    // nothing, now or later.
    [[nodiscard]] bool HasOutput(int state) const
    {
        const AutomatonNode& node = m_nodes[static_cast<size_t>(state)];
        return state != 0 && (node.head >= 0 || node.link != 0);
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
        return m_ends[static_cast<size_t>(m_nodes[static_cast<size_t>(node)].head)].pattern;
    }

    void Take(int node)
    {
        AutomatonNode& n = m_nodes[static_cast<size_t>(node)];
        n.head = m_ends[static_cast<size_t>(n.head)].next;
    }

private:
    static quint64 Key(int node, int symbol)
    {
        return (static_cast<quint64>(node) << 17) | static_cast<quint64>(symbol);
    }

    [[nodiscard]] size_t _slot(quint64 key) const
    {
        return static_cast<size_t>((key * 0x9E3779B97F4A7C15ULL) >> 32) & (m_keys.size() - 1);
    }

    // The child along key's edge, 0 when there is none (the root is nobody's child).
    [[nodiscard]] int _find(quint64 key) const
    {
        for (size_t slot = _slot(key);; slot = (slot + 1) & (m_keys.size() - 1)) {
            if (m_keys[slot] == key) {
                return m_targets[slot];
            }
            if (m_keys[slot] == kNoKey) {
                return 0;
            }
        }
    }

    [[nodiscard]] bool _isLive(int node) const { return m_nodes[static_cast<size_t>(node)].head >= 0; }

    int _childOrNew(int node, int symbol)
    {
        const quint64 key = Key(node, symbol);
        size_t slot = _slot(key);
        for (; m_keys[slot] != kNoKey; slot = (slot + 1) & (m_keys.size() - 1)) {
            if (m_keys[slot] == key) {
                return m_targets[slot];
            }
        }
        const int child = static_cast<int>(m_nodes.size());
        m_keys[slot] = key;
        m_targets[slot] = child;
        AutomatonNode added;
        added.symbol = symbol;
        added.sibling = m_nodes[static_cast<size_t>(node)].firstChild;
        m_nodes[static_cast<size_t>(node)].firstChild = child;
        m_nodes.push_back(added);
        return child;
    }

    std::vector<AutomatonNode>& m_nodes;
    std::vector<AutomatonEnd>& m_ends;
    std::vector<quint64>& m_keys;
    std::vector<int>& m_targets;
    std::vector<int>& m_queue;
};

struct Start {
    int at;
    int node;
};

// What one scan needs besides its hits. Kept per thread for the next message: a hostile one with
// a name of many thousand characters would otherwise have megabytes of fresh pages faulted in
// for every time it is shown. Names beyond kKeptSymbols in all are not worth keeping room for.
constexpr size_t kKeptSymbols = size_t(1) << 18;

struct ScanStore {
    AutomatonStore plain;
    AutomatonStore words;
    std::vector<int> symbols;
    std::vector<size_t> ends;
    std::vector<Start> plainStarts;
    std::vector<Start> wordsStarts;
};

} // namespace

std::vector<MentionHit> FindMentions(const QString& text, const std::vector<MentionPattern>& patterns,
    bool caseSensitive, bool exclusive)
{
    const auto fold = [caseSensitive](QChar c) {
        return static_cast<int>(caseSensitive ? c.unicode() : c.toCaseFolded().unicode());
    };
    std::vector<MentionHit> hits(patterns.size());
    // The names' symbols one after another (whole-word names with their word edges), each name's
    // end in ends: the automata are sized from them before any name goes in.
    thread_local ScanStore store;
    std::vector<int>& symbols = store.symbols;
    symbols.clear();
    size_t nameChars = 0;
    for (const MentionPattern& pattern : patterns) {
        nameChars += static_cast<size_t>(pattern.text.size());
    }
    symbols.reserve(nameChars + 2);
    std::vector<size_t>& ends = store.ends;
    ends.assign(patterns.size(), 0);
    size_t plainSymbols = 0;
    size_t wordsSymbols = 0;
    int unfound = 0;
    for (size_t index = 0; index < patterns.size(); ++index) {
        const MentionPattern& pattern = patterns[index];
        const QString& name = pattern.text;
        const size_t begin = symbols.size();
        if (!name.isEmpty() && !name.contains(QChar(kParagraphSeparator))) { // a match never crosses a block end
            for (int i = 0; i < name.size(); ++i) {
                if (pattern.wholeWord && (i == 0 || !IsWordChar(name.at(i - 1)))) {
                    symbols.push_back(kWordStart);
                }
                symbols.push_back(fold(name.at(i)));
                if (pattern.wholeWord && (i == name.size() - 1 || !IsWordChar(name.at(i + 1)))) {
                    symbols.push_back(kWordEnd);
                }
            }
            (pattern.wholeWord ? wordsSymbols : plainSymbols) += symbols.size() - begin;
            ++unfound;
        }
        ends[index] = symbols.size();
    }
    if (unfound == 0) {
        return hits;
    }
    // Names that may stand anywhere, and whole-word names spelled with their word edges.
    ReverseAutomaton plain(store.plain, plainSymbols);
    ReverseAutomaton words(store.words, wordsSymbols);
    for (size_t index = 0, begin = 0; index < patterns.size(); begin = ends[index], ++index) {
        if (ends[index] != begin) {
            (patterns[index].wholeWord ? words : plain)
                .Add(symbols.data() + begin, symbols.data() + ends[index], static_cast<int>(index));
        }
    }
    plain.Build();
    words.Build();

    // From the end: the places where some name may start, with the states there, whose output
    // chains hold the names starting there. Last place first.
    std::vector<Start>& plainStarts = store.plainStarts;
    std::vector<Start>& wordsStarts = store.wordsStarts;
    plainStarts.clear();
    wordsStarts.clear();
    const int n = text.size();
    int plainState = 0;
    int wordsState = 0;
    const bool anyPlain = !plain.IsEmpty();
    const bool anyWords = !words.IsEmpty();
    for (int i = n - 1; i >= 0; --i) {
        const QChar c = text.at(i);
        if (c.unicode() == kParagraphSeparator) {
            plainState = wordsState = 0;
            continue;
        }
        if (anyPlain) {
            plainState = plain.Step(plainState, fold(c));
            if (plain.HasOutput(plainState)) {
                plainStarts.push_back({i, plainState});
            }
        }
        if (!anyWords) {
            continue;
        }
        if (i == n - 1 || !IsWordChar(text.at(i + 1))) {
            wordsState = words.Step(wordsState, kWordEnd);
        }
        wordsState = words.Step(wordsState, fold(c));
        if (i == 0 || !IsWordChar(text.at(i - 1))) {
            wordsState = words.Step(wordsState, kWordStart);
            if (words.HasOutput(wordsState)) {
                wordsStarts.push_back({i, wordsState});
            }
        }
    }

    const auto record = [&](ReverseAutomaton& automaton, int node, int at) {
        const int index = automaton.Candidate(node);
        automaton.Take(node);
        hits[static_cast<size_t>(index)] = {at, patterns[static_cast<size_t>(index)].text.size()};
        --unfound;
    };
    // Starts before at are passed for good; the state at at, 0 when nothing may start there.
    const auto passTo = [](std::vector<Start>& starts, int at) {
        while (!starts.empty() && starts.back().at < at) {
            starts.pop_back();
        }
    };
    const auto stateAt = [](const std::vector<Start>& starts, int at) {
        return !starts.empty() && starts.back().at == at ? starts.back().node : 0;
    };
    int at = 0;
    while (unfound > 0) {
        passTo(plainStarts, at);
        passTo(wordsStarts, at);
        if (plainStarts.empty() && wordsStarts.empty()) {
            break;
        }
        // Straight to the next place where something may start.
        at = std::min(plainStarts.empty() ? n : plainStarts.back().at, wordsStarts.empty() ? n : wordsStarts.back().at);
        int plainNode = plain.Live(stateAt(plainStarts, at));
        int wordsNode = words.Live(stateAt(wordsStarts, at));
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
    if (store.symbols.capacity() > kKeptSymbols) {
        store = ScanStore();
    }
    return hits;
}

} // namespace ClientUtils
