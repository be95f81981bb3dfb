// A fixed-size most-recently-used cache of owned objects under integer keys.
#pragma once

#include <QtGlobal>
#include <vector>

// Nodes in a singly linked list from most to least recently used; a node
// holds a key (-1 = empty) and an owned object. QueryID moves a hit to the
// front; StoreID (after a missed QueryID) reuses the least recently used
// node and destroys what it held. Discarding forgets an object without
// destroying it, for objects that leave the cache for another owner.
template <typename T> class TCacheManager
{
public:
    explicit TCacheManager(int capacity)
        : m_nodes(std::size_t(qMax(capacity, 2)))
    {
        for (std::size_t i = 0; i + 1 < m_nodes.size(); ++i)
            m_nodes[i].next = &m_nodes[i + 1];
        m_first = &m_nodes[0];
    }
    ~TCacheManager()
    {
        for (Node &n : m_nodes)
            delete n.object;
    }
    TCacheManager(const TCacheManager &) = delete;
    TCacheManager &operator=(const TCacheManager &) = delete;

    bool QueryID(qint32 id, T *&object)
    {
        Node *prev = nullptr;
        Node *beforePrev = nullptr;
        for (Node *n = m_first; n; n = n->next) {
            if (n->id == id && id != -1) {
                if (prev) {
                    prev->next = n->next;
                    n->next = m_first;
                    m_first = n;
                }
                object = n->object;
                return true;
            }
            beforePrev = prev;
            prev = n;
        }
        m_beforeLast = beforePrev;
        object = nullptr;
        return false;
    }

    // Takes ownership of object; the least recently used entry is destroyed.
    void StoreID(qint32 id, T *object)
    {
        if (!m_beforeLast || !m_beforeLast->next || m_beforeLast->next->next)
            findBeforeLast();
        Node *last = m_beforeLast->next;
        m_beforeLast->next = nullptr;
        T *old = last->object;
        last->id = id;
        last->object = object;
        last->next = m_first;
        m_first = last;
        m_beforeLast = nullptr;
        delete old;
    }

    void DiscardID(qint32 id)
    {
        for (Node *n = m_first; n; n = n->next) {
            if (n->id == id) {
                n->id = -1;
                n->object = nullptr;
                return;
            }
        }
    }

    // Destroys every object whose key `drop` picks.
    template <typename P> void DestroyWhere(P drop)
    {
        for (Node &n : m_nodes) {
            if (n.object && drop(n.id)) {
                delete n.object;
                n.object = nullptr;
                n.id = -1;
            }
        }
    }
    void DiscardObj(const T *object)
    {
        for (Node *n = m_first; n; n = n->next) {
            if (n->object == object && object) {
                n->id = -1;
                n->object = nullptr;
                return;
            }
        }
    }

    int Capacity() const { return int(m_nodes.size()); }
    // Number of nodes holding an object.
    int Count() const
    {
        int c = 0;
        for (const Node &n : m_nodes)
            c += n.object ? 1 : 0;
        return c;
    }

private:
    struct Node
    {
        qint32 id = -1;
        T *object = nullptr;
        Node *next = nullptr;
    };

    void findBeforeLast()
    {
        Node *n = m_first;
        while (n->next->next)
            n = n->next;
        m_beforeLast = n;
    }

    std::vector<Node> m_nodes;
    Node *m_first = nullptr;
    Node *m_beforeLast = nullptr;
};
