// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

/**
 * @file mailinglist.h The fields a mailing list adds to the messages it sends: List-Id
 * (RFC 2919), List-Post, List-Unsubscribe, List-Subscribe, List-Help, List-Owner, List-Archive
 * (RFC 2369) and List-Unsubscribe-Post (RFC 8058).
 */

#include <velmo/velmo_export.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

namespace Velmo {

class Message;

/** The list fields of one message, read by fromMessage(). */
struct VELMO_EXPORT MailingList
{
    /** The list identifier of List-Id without angle brackets ("list.example.org"); empty when absent. */
    QByteArray id;
    /** The description in front of the identifier, RFC 2047 words decoded; empty when absent. */
    QString description;
    /** The addresses for posting; empty when List-Post is missing or says "NO". */
    QList<QUrl> post;
    /** False when List-Post says "NO": the list takes no posts. */
    bool postingAllowed = true;
    /** The addresses of List-Unsubscribe (mailto: or web), in the order given; empty when absent. */
    QList<QUrl> unsubscribe;
    /** The addresses of List-Subscribe; empty when absent. */
    QList<QUrl> subscribe;
    /** The addresses of List-Help; empty when absent. */
    QList<QUrl> help;
    /** The addresses of List-Owner, the people behind the list; empty when absent. */
    QList<QUrl> owner;
    /** The addresses of List-Archive; empty when absent. */
    QList<QUrl> archive;
    /**
     * True when List-Unsubscribe-Post says "List-Unsubscribe=One-Click" and List-Unsubscribe has
     * an HTTPS address (RFC 8058 3.1): an unsubscription is then a POST of that body to it.
     */
    bool oneClickUnsubscribe = false;

    /** True when the message carries none of the list fields. */
    bool isEmpty() const;
    /** The first HTTPS address of unsubscribe when oneClickUnsubscribe holds; an empty URL otherwise. */
    QUrl oneClickUnsubscribeUrl() const;

    /**
     * Reads the list fields of @p message. The URL fields hold angle-bracketed URLs separated by
     * commas (RFC 2369 2); comments and text outside the brackets are skipped, white space inside
     * them removed, and URLs that do not parse dropped. An empty value for null.
     */
    static MailingList fromMessage(Message *message);
};

} // namespace Velmo
