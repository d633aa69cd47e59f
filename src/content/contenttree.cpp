// SPDX-License-Identifier: LGPL-2.1-or-later

// Walking, addressing and editing the entity tree. Adding a child turns a single part into
// "multipart/mixed" (RFC 2046 5.1.3) whose first part carries the former MIME headers and body;
// removing all but one child turns the container back into that part. Every operation keeps
// each entity in exactly one place: refused edits (a content listed twice, a cycle, a message
// held by its entity's shared pointer) change nothing.

#include "content/content_p.h"
#include "util/classification_p.h"

#include <velmo/content.h>
#include <velmo/contentindex.h>
#include <velmo/headers.h>
#include <velmo/message.h>
#include <velmo/util.h>

#include <QHash>

namespace Velmo {

bool ContentData::isEncapsulatedMessage(const Content *c)
{
    const Content *p = c->d_ptr->parent;
    return p && p->d_ptr->bodyAsMessage.data() == c;
}

bool ContentData::isSelfOrAncestor(const Content *c, const Content *q)
{
    for (const Content *up = q; up; up = up->d_ptr->parent) {
        if (up == c) {
            return true;
        }
    }
    return false;
}

void ContentData::makeContainer(Content *q)
{
    // Content-Type must exist so that it travels with the other MIME headers.
    q->contentType(true);

    Content *moved = new Content(q);
    QVector<Headers::Base *> kept;
    for (Headers::Base *h : qAsConst(headers)) {
        // Appended, not set: a second header of the same name must move too, not replace the first.
        if (h->isMimeHeader()) {
            moved->appendHeader(h);
        } else {
            kept.append(h);
        }
    }
    headers = kept;
    moved->contentType(true)->setCategory(Headers::CatMultipartChild);

    ContentData *const md = moved->d_ptr;
    md->body = body;
    md->bodySource = bodySource; // which holds the bytes if the body is a view
    body.clear();
    // The MIME headers that name the message go into the first child, so the message goes too.
    if (bodyAsMessage) {
        md->bodyAsMessage = bodyAsMessage;
        bodyAsMessage.reset();
        md->bodyAsMessage->d_ptr->parent = moved;
    }
    children.append(moved);
    setMixedContainerType(q);
}

void ContentData::setMixedContainerType(Content *q)
{
    Headers::ContentType *ct = q->contentType(true);
    ct->setMimeType("multipart/mixed");
    ct->setBoundary(multiPartBoundary());
    ct->setCategory(Headers::CatMultipart);
    Headers::ContentTransferEncoding *cte = q->contentTransferEncoding(true);
    cte->setEncoding(Headers::Enc7Bit);
    cte->setDecoded(true);
}

void ContentData::removeChild(Content *q, Content *child, bool destroy, const Content *keep)
{
    if (!children.contains(child)) {
        return;
    }
    children.removeAll(child);
    if (destroy) {
        delete child;
    } else {
        child->d_ptr->parent = nullptr;
    }
    if (children.size() == 1 && children.first() != keep) {
        collapse(q);
    }
}

// Each header of @p incoming replaces the first header of the same name that this entity had
// before and goes to the end, as setHeader() does; two incoming headers of one name replace two
// old ones instead of the second deleting the first. One pass, whatever the number of headers.
void ContentData::adoptHeaders(const QVector<Headers::Base *> &incoming)
{
    QHash<QByteArray, QVector<int>> oldByName;
    for (int i = 0; i < headers.size(); ++i) {
        oldByName[QByteArray(headers.at(i)->type()).toLower()].append(i);
    }
    QHash<QByteArray, int> replaced;
    QVector<bool> gone(headers.size(), false);
    for (Headers::Base *h : incoming) {
        const QByteArray name = QByteArray(h->type()).toLower();
        const auto old = oldByName.constFind(name);
        int &next = replaced[name];
        if (old != oldByName.constEnd() && next < old->size()) {
            gone[old->at(next++)] = true;
        }
    }
    QVector<Headers::Base *> kept;
    kept.reserve(headers.size() + incoming.size());
    for (int i = 0; i < headers.size(); ++i) {
        if (gone.at(i)) {
            delete headers.at(i);
        } else {
            kept.append(headers.at(i));
        }
    }
    kept += incoming;
    headers = kept;
}

void ContentData::collapse(Content *q)
{
    Content *only = children.takeFirst();
    ContentData *const od = only->d_ptr;

    adoptHeaders(od->headers);
    od->headers.clear();
    body = ownedCopy(od->body); // a view would not outlive the child's source

    // A remaining child that is itself a container or holds a message brings its subtree along,
    // so that nothing the caller did not remove is deleted with it.
    if (!od->children.isEmpty()) {
        children = od->children;
        od->children.clear();
        for (Content *c : qAsConst(children)) {
            c->d_ptr->parent = q;
        }
        preamble = od->preamble;
        epilogue = od->epilogue;
    }
    if (od->bodyAsMessage) {
        bodyAsMessage = od->bodyAsMessage;
        od->bodyAsMessage.reset();
        bodyAsMessage->d_ptr->parent = q;
    }
    delete only;
}

Content *Content::parent() const { return d_ptr->parent; }

bool Content::isTopLevel() const { return !d_ptr->parent; }

Content *Content::topLevel() const
{
    const Content *top = this;
    while (top->d_ptr->parent) {
        top = top->d_ptr->parent;
    }
    return const_cast<Content *>(top);
}

void Content::addContent(Content *content, bool prepend)
{
    ContentData *const d = d_ptr;
    if (!content || contents().contains(content) || ContentData::isSelfOrAncestor(content, this)
        || ContentData::isEncapsulatedMessage(content)) {
        return;
    }
    if (d->children.isEmpty() && (!contentType(true)->isMultipart() || d->bodyAsMessage)) {
        d->makeContainer(this);
    }
    if (prepend) {
        d->children.prepend(content);
    } else {
        d->children.append(content);
    }
    if (content->parent() != this) {
        content->setParent(this);
    }
}

void Content::removeContent(Content *content, bool del) { d_ptr->removeChild(this, content, del, nullptr); }

void Content::replaceContent(Content *oldContent, Content *newContent)
{
    ContentData *const d = d_ptr;
    if (!d->children.contains(oldContent) || !newContent || newContent == oldContent
        || ContentData::isSelfOrAncestor(newContent, this) || ContentData::isEncapsulatedMessage(newContent)) {
        return;
    }
    // Taken out of its former place first: it may lie inside the content about to be deleted.
    const bool alreadyChild = d->children.contains(newContent);
    if (!alreadyChild && newContent->d_ptr->parent) {
        newContent->d_ptr->parent->d_ptr->removeChild(newContent->d_ptr->parent, newContent, false, this);
    }
    d->children.removeAll(oldContent);
    delete oldContent;
    if (!alreadyChild) {
        d->children.append(newContent);
    }
    newContent->d_ptr->parent = this;
}

void Content::setParent(Content *parent)
{
    ContentData *const d = d_ptr;
    Content *const old = d->parent;
    const bool listed = old && old->contents().contains(this);
    if ((parent == old && listed) || ContentData::isEncapsulatedMessage(this)
        || (parent && ContentData::isSelfOrAncestor(this, parent))) {
        return;
    }
    if (listed) {
        // The new parent must survive the collapse this removal may cause in the old one.
        old->d_ptr->removeChild(old, this, false, parent);
    }
    d->parent = parent;
    if (parent) {
        const QVector<Content *> siblings = parent->contents();
        if (!siblings.isEmpty() && !siblings.contains(this)) {
            parent->addContent(this, false);
        }
    }
}

void Content::clearContents(bool del)
{
    ContentData *const d = d_ptr;
    if (del) {
        d->deleteChildren();
    }
    d->children.clear();
    d->bodyAsMessage.reset();
}

QVector<Content *> Content::attachments()
{
    // Depth first in document order, with an explicit stack.
    QVector<Content *> result;
    AttachmentTest isAttachmentHere;
    QVector<Content *> pending {this};
    while (!pending.isEmpty()) {
        Content *c = pending.takeLast();
        if (c != this && isAttachmentHere(c)) {
            result.append(c);
            continue;
        }
        const Headers::ContentType *ct = c->contentType(false);
        if (!ct || !ct->isMultipart() || ct->isSubtype("related")) {
            continue;
        }
        const QVector<Content *> entries = c->contents();
        for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
            pending.append(*it);
        }
    }
    return result;
}

ContentIndex Content::index() const { return topLevel()->indexForContent(const_cast<Content *>(this)); }

// Walks up from @p content, so the cost is the depth of the tree, not its size. Parent links
// and lists of contents agree for every entity that the tree operations placed.
ContentIndex Content::indexForContent(Content *content) const
{
    if (!content || content == this) {
        return ContentIndex();
    }
    ContentIndex index;
    for (const Content *c = content; c != this; c = c->d_ptr->parent) {
        const Content *p = c->d_ptr->parent;
        const int position = p ? p->contents().indexOf(const_cast<Content *>(c)) : -1;
        if (position < 0) {
            return ContentIndex();
        }
        index.push(unsigned(position) + 1);
    }
    return index;
}

Content *Content::content(const ContentIndex &index) const
{
    ContentIndex rest = index;
    const Content *c = this;
    while (rest.isValid()) {
        const unsigned int n = rest.pop();
        const QVector<Content *> entries = c->contents();
        // n = 0 wraps around and so leads nowhere, like any number beyond the entries.
        if (n - 1 >= unsigned(entries.size())) {
            return nullptr;
        }
        c = entries.at(int(n - 1));
    }
    return const_cast<Content *>(c);
}

} // namespace Velmo
