// SPDX-License-Identifier: LGPL-2.1-or-later

// Walking, addressing and editing the entity tree. Adding a child turns a single part into
// "multipart/mixed" (RFC 2046 5.1.3) whose first part carries the former MIME headers and body;
// removing all but one child turns the container back into that part. Every operation keeps
// each entity in exactly one place: refused edits (a content listed twice, a cycle, a message
// held by its entity's shared pointer) change nothing.

#include "content/content_p.h"

#include <velmo/content.h>
#include <velmo/contentindex.h>
#include <velmo/headers.h>
#include <velmo/message.h>
#include <velmo/util.h>

#include <QHash>

namespace Velmo {

void ContentData::setParentLink(Content *p)
{
    parent = p;
    if (p) {
        p->d_ptr->setFlag(LinkedBelow);
    }
}

void ContentData::appendChild(Content *q, Content *child)
{
    q->d_ptr->extra().children.append(child);
    child->d_ptr->setParentLink(q);
}

bool ContentData::isContentOf(const Content *c, const Content *q)
{
    const ContentData *const d = q->d_ptr;
    if (!c) {
        return false;
    }
    // As contents() lists them: an encapsulated message hides any children.
    if (const Message *message = d->encapsulated()) {
        return message == c;
    }
    const ContentExtras *const x = d->extras();
    return x && x->children.contains(c);
}

bool ContentData::isEncapsulatedMessage(const Content *c)
{
    const Content *p = c->d_ptr->parent;
    return p && p->d_ptr->encapsulated() == c;
}

bool ContentData::isSelfOrAncestor(const Content *c, const Content *q)
{
    if (c == q) {
        return true;
    }
    if (!c->d_ptr->testFlag(LinkedBelow)) {
        return false;
    }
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

    // The first child is the last child that a collapse retired, the entity that held these
    // headers and this body before, or else a new one. Either is empty and not frozen, so a
    // caller that kept the retired one sees it take its old place again.
    Content *moved = nullptr;
    if (ContentExtras *x = extras(); x && !x->retired.isEmpty()) {
        moved = x->retired.takeLast();
        moved->d_ptr->setFlag(Frozen, false);
    } else {
        moved = new Embedded<Content>(q);
    }
    // Appended, not set: a second header of the same name must move too, not replace the first.
    headers.moveMimeHeadersTo(moved->d_ptr->headers);
    moved->contentType(true)->setCategory(Headers::CatMultipartChild);

    ContentData *const md = moved->d_ptr;
    md->body = body;
    md->bodySource = bodySource; // which holds the bytes if the body is a view
    body.clear();
    // The MIME headers that name the message go into the first child, so the message goes too.
    if (encapsulated()) {
        md->optional.swapMessage(optional);
        md->encapsulated()->d_ptr->setParentLink(moved);
    }
    appendChild(q, moved);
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

bool ContentData::removeChild(Content *q, Content *child, bool destroy, const Content *keep)
{
    ContentExtras *const x = extras();
    if (!child || !x) {
        return false;
    }
    const bool wasChild = x->children.remove(child);
    if (!wasChild && !x->retired.removeOne(child)) {
        return false;
    }
    if (destroy) {
        delete child;
    } else {
        child->d_ptr->parent = nullptr;
    }
    if (wasChild && x->children.size() == 1 && x->children.list().first() != keep) {
        collapse(q);
    }
    return true;
}

// Each header of @p incoming replaces the first header of the same name that this entity had
// before and goes to the end, as setHeader() does; two incoming headers of one name replace two
// old ones instead of the second deleting the first. One pass, whatever the number of headers.
void ContentData::adoptHeaders(HeaderList &incoming)
{
    QHash<QByteArray, QVector<int>> oldByName;
    for (int i = 0; i < headers.size(); ++i) {
        oldByName[headers.lowerCaseName(i)].append(i);
    }
    QHash<QByteArray, int> replaced;
    QVector<bool> gone(headers.size(), false);
    for (int i = 0; i < incoming.size(); ++i) {
        const QByteArray name = incoming.lowerCaseName(i);
        const auto old = oldByName.constFind(name);
        int &next = replaced[name];
        if (old != oldByName.constEnd() && next < old->size()) {
            gone[old->at(next++)] = true;
        }
    }
    headers.removeMarked(gone);
    incoming.moveAllTo(headers);
}

// The remaining child is not deleted: a caller that removed its siblings may still hold it. Its
// headers, body and subtree move up into this entity, and the emptied object is kept, retired,
// until this entity goes or becomes a container again.
void ContentData::collapse(Content *q)
{
    ContentExtras &x = *extras();
    Content *const only = x.children.takeAll().first();
    ContentData *const od = only->d_ptr;

    adoptHeaders(od->headers);
    x.savedBody = ownedCopy(x.savedBody); // it may view the source that is replaced here
    body.swap(od->body); // a view moves with the array that holds its bytes
    bodySource.swap(od->bodySource);
    od->body.clear();
    od->bodySource.clear();
    od->head.clear();

    if (ContentExtras *ox = od->extras()) {
        // A remaining child that is itself a container or holds a message brings its subtree
        // along, so that nothing the caller did not remove goes away.
        if (!ox->children.isEmpty()) {
            std::swap(x.children, ox->children);
            for (Content *c : x.children.list()) {
                c->d_ptr->setParentLink(q);
            }
            x.preamble.swap(ox->preamble);
            x.epilogue.swap(ox->epilogue);
            setFlag(EmptyPreamble, od->testFlag(EmptyPreamble));
        }
        x.retired += ox->retired;
        ox->retired.clear();
        ox->savedBody.clear();
        ox->preamble.clear();
        ox->epilogue.clear();
    }
    if (od->encapsulated()) {
        optional.swapMessage(od->optional);
        encapsulated()->d_ptr->setParentLink(q);
    }
    x.retired.append(only);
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
    if (!content || ContentData::isContentOf(content, this) || ContentData::isSelfOrAncestor(content, this)
        || ContentData::isEncapsulatedMessage(content)) {
        return;
    }
    // Taken out of its former place first; that entity may collapse, but never into this one.
    if (Content *old = content->d_ptr->parent) {
        old->d_ptr->removeChild(old, content, false, this);
    }
    if (d->childCount() == 0 && (!contentType(true)->isMultipart() || d->encapsulated())) {
        d->makeContainer(this);
    }
    ChildList &children = d->extra().children;
    if (prepend) {
        children.prepend(content);
    } else {
        children.append(content);
    }
    content->d_ptr->setParentLink(this);
}

void Content::removeContent(Content *content, bool del) { d_ptr->removeChild(this, content, del, nullptr); }

void Content::replaceContent(Content *oldContent, Content *newContent)
{
    ContentData *const d = d_ptr;
    ContentExtras *const x = d->extras();
    if (!x || !x->children.contains(oldContent) || !newContent || newContent == oldContent
        || ContentData::isSelfOrAncestor(newContent, this) || ContentData::isEncapsulatedMessage(newContent)) {
        return;
    }
    ChildList &children = x->children;
    // Taken out of its former place first: it may lie inside the content about to be deleted.
    const bool alreadyChild = children.contains(newContent);
    if (!alreadyChild && newContent->d_ptr->parent) {
        newContent->d_ptr->parent->d_ptr->removeChild(newContent->d_ptr->parent, newContent, false, this);
    }
    children.remove(oldContent);
    delete oldContent;
    if (!alreadyChild) {
        children.append(newContent);
    }
    newContent->d_ptr->setParentLink(this);
}

void Content::setParent(Content *parent)
{
    ContentData *const d = d_ptr;
    Content *const old = d->parent;
    if ((parent == old && old && ContentData::isContentOf(this, old)) || ContentData::isEncapsulatedMessage(this)
        || (parent && ContentData::isSelfOrAncestor(this, parent))) {
        return;
    }
    if (old) {
        // The new parent must survive the collapse this removal may cause in the old one.
        old->d_ptr->removeChild(old, this, false, parent);
    }
    d->setParentLink(parent);
    if (parent && !parent->contents().isEmpty() && !ContentData::isContentOf(this, parent)) {
        parent->addContent(this, false);
    }
}

void Content::clearContents(bool del)
{
    ContentData *const d = d_ptr;
    if (del) {
        d->deleteChildren();
    } else if (ContentExtras *x = d->extras()) {
        x->children.takeAll(); // the caller holds them now; they still point up here
    }
    d->dropMessage();
}

ContentIndex Content::index() const { return topLevel()->indexForContent(const_cast<Content *>(this)); }

int ContentData::positionIn(const Content *c, const Content *p)
{
    const ContentData *const d = p->d_ptr;
    if (const Message *message = d->encapsulated()) {
        return message == c ? 0 : -1;
    }
    ContentExtras *const x = d->extras();
    return x ? x->children.position(c) : -1;
}

// Walks up from @p content, so the cost is the depth of the tree, not its size: every entity
// knows its place among its parent's children.
ContentIndex Content::indexForContent(Content *content) const
{
    if (!content || content == this) {
        return ContentIndex();
    }
    ContentIndex index;
    for (const Content *c = content; c != this; c = c->d_ptr->parent) {
        const Content *p = c->d_ptr->parent;
        const int position = p ? ContentData::positionIn(c, p) : -1;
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
