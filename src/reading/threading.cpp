// SPDX-License-Identifier: LGPL-2.1-or-later

// Threading after Jamie Zawinski's algorithm: a container per message identifier, linked to its
// parent by the References of the messages; then loops are broken, containers of missing
// messages pruned, and, optionally, threads of the same subject joined. Children are kept in
// lists threaded through the containers, so that promoting the answers of a missing message
// moves a whole list at once.

#include <velmo/headers.h>
#include <velmo/message.h>
#include <velmo/threading.h>

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace Velmo {

ThreadItem ThreadItem::fromMessage(Message *message)
{
    ThreadItem item;
    if (!message) {
        return item;
    }
    if (const Headers::MessageID *id = message->messageID(false)) {
        item.messageId = id->identifier();
    }
    if (const Headers::References *references = message->references(false)) {
        item.references = references->identifiers();
    }
    // In-Reply-To often carries more than an identifier; only its first one counts, and only
    // when there are no References (RFC 5322 3.6.4).
    if (item.references.isEmpty()) {
        if (const Headers::InReplyTo *inReplyTo = message->inReplyTo(false)) {
            const QVector<QByteArray> ids = inReplyTo->identifiers();
            if (!ids.isEmpty()) {
                item.references.append(ids.first());
            }
        }
    }
    if (const Headers::Subject *subject = message->subject(false)) {
        item.subject = subject->asUnicodeString();
    }
    return item;
}

namespace {

struct Container
{
    int item = -1;
    QByteArray id;
    int parent = -1;
    quint64 linkedAt = 0; // when the parent link was made, for breaking loops
    int firstChild = -1;
    int lastChild = -1;
    int nextSibling = -1;
    int childCount = 0;
    bool removed = false;
};

struct Subject
{
    QString base; // without reply prefixes, simplified and case-folded
    bool isReply = false;
};

// "Re:", "RE[2]:", "Fwd:", "AW:", ... in front, as often as they repeat.
Subject baseSubject(const QString &subject)
{
    static const QRegularExpression prefix(QStringLiteral("\\s*(re|fwd?|aw|sv|antw)\\s*(\\[\\d+\\]|\\(\\d+\\))?\\s*:"),
        QRegularExpression::CaseInsensitiveOption);
    Subject s;
    int from = 0;
    for (;;) {
        const QRegularExpressionMatch m
            = prefix.match(subject, from, QRegularExpression::NormalMatch, QRegularExpression::AnchoredMatchOption);
        if (!m.hasMatch()) {
            break;
        }
        from = m.capturedEnd();
        s.isReply = true;
    }
    s.base = subject.mid(from).simplified().toCaseFolded();
    return s;
}

class Threader
{
public:
    explicit Threader(const QVector<ThreadItem> &items)
        : m_items(items)
    { }
    ThreadForest run(bool groupBySubject);

private:
    int newContainer(const QByteArray &id);
    int containerFor(const QByteArray &id);
    void setParent(int child, int parent);
    void linkItems();
    void breakLoops();
    void buildChildLists();
    void appendChild(int parent, int child);
    QVector<int> pruneEmpty();
    QVector<int> postOrder(const QVector<int> &roots) const;
    void groupBySubject(QVector<int> &roots);
    bool isDummy(int c) const { return m_c[size_t(c)].item < 0; }
    Subject subjectOf(int c) const;
    ThreadForest output(const QVector<int> &roots) const;

    const QVector<ThreadItem> &m_items;
    std::vector<Container> m_c;
    QHash<QByteArray, int> m_byId;
    quint64 m_clock = 0;
};

int Threader::newContainer(const QByteArray &id)
{
    m_c.emplace_back();
    m_c.back().id = id;
    return int(m_c.size()) - 1;
}

int Threader::containerFor(const QByteArray &id)
{
    auto it = m_byId.find(id);
    if (it == m_byId.end()) {
        it = m_byId.insert(id, newContainer(id));
    }
    return it.value();
}

void Threader::setParent(int child, int parent)
{
    m_c[size_t(child)].parent = parent;
    m_c[size_t(child)].linkedAt = ++m_clock;
}

// Each reference is the parent of the next, where nothing has said otherwise yet; a message's
// own references decide its parent, replacing what others implied.
void Threader::linkItems()
{
    for (int i = 0; i < m_items.size(); ++i) {
        const ThreadItem &item = m_items.at(i);
        int own = item.messageId.isEmpty() ? newContainer(QByteArray()) : containerFor(item.messageId);
        if (m_c[size_t(own)].item >= 0) {
            own = newContainer(item.messageId); // a duplicate Message-ID: a message of its own
        }
        m_c[size_t(own)].item = i;
        int previous = -1;
        for (const QByteArray &reference : item.references) {
            // A message among its own references would become the parent of those before it.
            if (reference.isEmpty() || reference == item.messageId) {
                continue;
            }
            const int r = containerFor(reference);
            if (previous >= 0 && r != previous && m_c[size_t(r)].parent < 0) {
                setParent(r, previous);
            }
            previous = r;
        }
        if (previous >= 0 && previous != own) {
            setParent(own, previous);
        } else {
            m_c[size_t(own)].parent = -1;
        }
    }
}

// Parent links form a graph in which every container has at most one outgoing link, so each
// loop is found by one walk; the link made last in it is dropped.
void Threader::breakLoops()
{
    enum : char { Unseen, OnPath, Done };
    std::vector<char> state(m_c.size(), Unseen);
    std::vector<int> path;
    for (size_t start = 0; start < m_c.size(); ++start) {
        path.clear();
        int v = int(start);
        while (v >= 0 && state[size_t(v)] == Unseen) {
            state[size_t(v)] = OnPath;
            path.push_back(v);
            v = m_c[size_t(v)].parent;
        }
        if (v >= 0 && state[size_t(v)] == OnPath) {
            int newest = v;
            for (int u = m_c[size_t(v)].parent; u != v; u = m_c[size_t(u)].parent) {
                if (m_c[size_t(u)].linkedAt > m_c[size_t(newest)].linkedAt) {
                    newest = u;
                }
            }
            m_c[size_t(newest)].parent = -1;
        }
        for (const int p : path) {
            state[size_t(p)] = Done;
        }
    }
}

void Threader::appendChild(int parent, int child)
{
    Container &p = m_c[size_t(parent)];
    if (p.lastChild >= 0) {
        m_c[size_t(p.lastChild)].nextSibling = child;
    } else {
        p.firstChild = child;
    }
    p.lastChild = child;
    m_c[size_t(child)].nextSibling = -1;
    ++p.childCount;
}

void Threader::buildChildLists()
{
    for (size_t c = 0; c < m_c.size(); ++c) {
        if (m_c[c].parent >= 0) {
            appendChild(m_c[c].parent, int(c));
        }
    }
}

// Children before their parent, siblings in order.
QVector<int> Threader::postOrder(const QVector<int> &roots) const
{
    QVector<int> order;
    QVector<int> stack(roots);
    while (!stack.isEmpty()) {
        const int v = stack.takeLast();
        order.append(v);
        for (int c = m_c[size_t(v)].firstChild; c >= 0; c = m_c[size_t(c)].nextSibling) {
            stack.append(c);
        }
    }
    std::reverse(order.begin(), order.end());
    return order;
}

// Containers of missing messages go: without answers entirely, otherwise their answers move up
// to their parent; at the top such a container stays only to join two or more answers.
QVector<int> Threader::pruneEmpty()
{
    QVector<int> roots;
    for (size_t c = 0; c < m_c.size(); ++c) {
        if (m_c[c].parent < 0) {
            roots.append(int(c));
        }
    }
    std::vector<bool> promoted(m_c.size(), false);
    for (const int v : postOrder(roots)) {
        Container &node = m_c[size_t(v)];
        int c = node.firstChild;
        node.firstChild = node.lastChild = -1;
        node.childCount = 0;
        while (c >= 0) {
            const int next = m_c[size_t(c)].nextSibling;
            const Container &child = m_c[size_t(c)];
            if (promoted[size_t(c)]) {
                if (node.lastChild >= 0) {
                    m_c[size_t(node.lastChild)].nextSibling = child.firstChild;
                } else {
                    node.firstChild = child.firstChild;
                }
                node.lastChild = child.lastChild;
                node.childCount += child.childCount;
            } else if (!child.removed) {
                appendChild(v, c);
            }
            c = next;
        }
        if (node.item < 0) {
            node.removed = node.childCount == 0;
            promoted[size_t(v)] = node.childCount > 0 && (node.parent >= 0 || node.childCount == 1);
        }
    }
    QVector<int> kept;
    for (const int r : roots) {
        if (promoted[size_t(r)]) {
            kept.append(m_c[size_t(r)].firstChild);
        } else if (!m_c[size_t(r)].removed) {
            kept.append(r);
        }
    }
    return kept;
}

Subject Threader::subjectOf(int c) const
{
    const Container &node = m_c[size_t(c)];
    const int subjectItem
        = node.item >= 0 ? node.item : (node.firstChild >= 0 ? m_c[size_t(node.firstChild)].item : -1);
    Subject s = subjectItem >= 0 ? baseSubject(m_items.at(subjectItem).subject) : Subject();
    if (node.item < 0) {
        s.isReply = false;
    }
    return s;
}

// Threads of the same subject join (JWZ step 5): the table keeps, per subject, a grouping node
// before a message, and an original before an answer.
void Threader::groupBySubject(QVector<int> &roots)
{
    QVector<Subject> subjects;
    QHash<QString, int> table;
    QHash<int, int> position; // of each root in roots
    for (const int r : roots) {
        position.insert(r, position.size());
        const Subject s = subjectOf(r);
        subjects.append(s);
        if (s.base.isEmpty()) {
            continue;
        }
        auto it = table.find(s.base);
        if (it == table.end()) {
            table.insert(s.base, r);
        } else if ((isDummy(r) && !isDummy(it.value()))
            || (!s.isReply && subjectOf(it.value()).isReply && !isDummy(it.value()))) {
            it.value() = r;
        }
    }
    for (int i = 0; i < roots.size(); ++i) {
        const int r = roots.at(i);
        const Subject &s = subjects.at(i);
        auto it = table.find(s.base);
        if (s.base.isEmpty() || it.value() == r) {
            continue;
        }
        const int other = it.value();
        if (isDummy(r) && isDummy(other)) {
            for (int c = m_c[size_t(r)].firstChild; c >= 0;) {
                const int next = m_c[size_t(c)].nextSibling;
                appendChild(other, c);
                c = next;
            }
            m_c[size_t(r)].removed = true;
        } else if (isDummy(other) || (s.isReply && !subjectOf(other).isReply)) {
            appendChild(other, r);
        } else {
            // Two originals, or two answers: a new grouping node takes the place of the first.
            const int group = newContainer(QByteArray());
            const int at = position.value(other);
            appendChild(group, other);
            appendChild(group, r);
            roots[at] = group;
            position.insert(group, at);
            it.value() = group;
        }
        roots[i] = -1;
    }
    roots.removeAll(-1);
}

ThreadForest Threader::output(const QVector<int> &roots) const
{
    ThreadForest forest;
    QVector<QPair<int, int>> threads; // (first item in the thread, root), to order the threads
    for (const int root : roots) {
        int first = m_items.size();
        const int rootIndex = forest.nodes.size();
        QVector<QPair<int, int>> stack {{root, -1}};
        while (!stack.isEmpty()) {
            const QPair<int, int> entry = stack.takeLast();
            const Container &c = m_c[size_t(entry.first)];
            const int index = forest.nodes.size();
            ThreadNode node;
            node.item = c.item;
            node.messageId = c.id;
            node.parent = entry.second;
            forest.nodes.append(node);
            if (entry.second >= 0) {
                forest.nodes[entry.second].children.append(index);
            }
            if (c.item >= 0) {
                first = qMin(first, c.item);
            }
            QVector<int> children;
            for (int k = c.firstChild; k >= 0; k = m_c[size_t(k)].nextSibling) {
                children.append(k);
            }
            for (auto it = children.crbegin(); it != children.crend(); ++it) {
                stack.append({*it, index});
            }
        }
        threads.append({first, rootIndex});
    }
    std::stable_sort(threads.begin(), threads.end(),
        [](const QPair<int, int> &a, const QPair<int, int> &b) { return a.first < b.first; });
    for (const auto &t : threads) {
        forest.roots.append(t.second);
    }
    return forest;
}

ThreadForest Threader::run(bool byGroup)
{
    linkItems();
    breakLoops();
    buildChildLists();
    QVector<int> roots = pruneEmpty();
    if (byGroup) {
        groupBySubject(roots);
    }
    return output(roots);
}

} // namespace

ThreadForest threadMessages(const QVector<ThreadItem> &items, bool groupBySubject)
{
    return Threader(items).run(groupBySubject);
}

ThreadForest threadMessages(const QVector<Message *> &messages, bool groupBySubject)
{
    QVector<ThreadItem> items;
    items.reserve(messages.size());
    for (Message *m : messages) {
        items.append(ThreadItem::fromMessage(m));
    }
    return threadMessages(items, groupBySubject);
}

} // namespace Velmo
