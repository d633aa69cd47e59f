// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

/**
 * @file threading.h Conversation threads: which message answers which, from Message-ID,
 * References and In-Reply-To (RFC 5322 3.6.4), by the algorithm Jamie Zawinski described for
 * threading mail and news.
 */

#include <velmo/velmo_export.h>

#include <QByteArray>
#include <QString>
#include <QVector>

namespace Velmo {

class Message;

/** What threading needs of one message. */
struct VELMO_EXPORT ThreadItem
{
    /** The Message-ID without angle brackets; empty when the message has none. */
    QByteArray messageId;
    /** The identifiers of the messages it answers, oldest first; the last is its parent. */
    QVector<QByteArray> references;
    /** The subject, used only when threads are grouped by subject. */
    QString subject;

    /**
     * The item of @p message: its Message-ID, the identifiers of its References or, when it has
     * none, the first one of its In-Reply-To, and its Subject. An empty item for null.
     */
    static ThreadItem fromMessage(Message *message);
};

/** One node of a thread forest. */
struct VELMO_EXPORT ThreadNode
{
    /**
     * The index of the message among the items threaded; -1 for a message that others refer to
     * but that was not among them (its identifier is messageId), or for a node that only groups
     * messages of the same subject (messageId is then empty).
     */
    int item = -1;
    /** The Message-ID of the node's message, without angle brackets; empty for a grouping node. */
    QByteArray messageId;
    /** The index of the parent node in ThreadForest::nodes, or -1 for the root of a thread. */
    int parent = -1;
    /** The indexes of the answers in ThreadForest::nodes. */
    QVector<int> children;
};

/** Threads as a forest whose nodes refer to each other by index, so that depth costs nothing. */
struct VELMO_EXPORT ThreadForest
{
    /** Every node: one per item threaded, and those of missing messages and of grouping. */
    QVector<ThreadNode> nodes;
    /** The indexes of the nodes that start a thread, in the order of the items. */
    QVector<int> roots;
};

/**
 * Threads @p items: each message is placed below the last message its references name (the
 * identifiers before it link their messages the same way, where the messages themselves do
 * not say otherwise); the answers of a message that is referred to but missing take its place
 * below its parent, and at the top of a thread it keeps a node only to join two or more; a link that would close a loop
 * is left out (of the links of a loop, the last one made). Each item appears exactly once; a second item with the same
 * Message-ID is threaded as a message of its own, and others' references point to the first. With @p groupBySubject,
 * threads whose subjects are the same after the "Re:", "Fwd:" and similar prefixes are taken off are joined: an answer
 * ("Re:") goes below the original, others below a new grouping node. Any input is accepted; the time taken grows with
 * the total number of identifiers, nearly linearly (hash tables, no search of ancestors).
 */
VELMO_EXPORT ThreadForest threadMessages(const QVector<ThreadItem> &items, bool groupBySubject = false);

/** threadMessages() of the items of @p messages (see ThreadItem::fromMessage()). */
VELMO_EXPORT ThreadForest threadMessages(const QVector<Message *> &messages, bool groupBySubject = false);

} // namespace Velmo
