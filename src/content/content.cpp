// SPDX-License-Identifier: LGPL-2.1-or-later

// The content node: raw head and body, the list of header objects and the assembly of a head.

#include "content/content_p.h"
#include "content/headerblock_p.h"
#include "content/receivedfield_p.h"
#include "headers/linebreaks_p.h"
#include "util/logging.h"
#include "util/sizelimits.h"

#include <velmo/content.h>
#include <velmo/headerparsing.h>
#include <velmo/headers.h>

#include <mutex>

namespace Velmo {

Content::Content(Content *parent)
    : d_ptr(new ContentData(parent))
{ }

Content::Content(ContentData &dd)
    : d_ptr(&dd)
{ }

ContentData::ContentData(Content *parent)
    : parent(nullptr)
{
    setListSlot(-1);
    setParentLink(parent);
}

Content::~Content()
{
    // An entity whose record shares its allocation has released it already (Embedded).
    if (d_ptr) {
        d_ptr->releaseOwned();
        delete d_ptr;
    }
}

void ContentData::releaseOwned()
{
    headers.clear();
    deleteChildren();
}

namespace {

// Empties the lists of children and retired children of @p d into @p doomed.
void takeOwned(ContentData *d, QVector<Content *> &doomed)
{
    if (ContentExtras *x = d->extras()) {
        doomed += x->children.takeAll();
        doomed += x->retired;
        x->retired.clear();
    }
}

} // namespace

void ContentData::deleteChildren()
{
    QVector<Content *> doomed;
    takeOwned(this, doomed);
    while (!doomed.isEmpty()) {
        Content *c = doomed.takeLast();
        takeOwned(c->d_ptr, doomed);
        delete c;
    }
}

OptionalRecord::~OptionalRecord()
{
    const quintptr v = value();
    if (v & bareMessage) {
        delete reinterpret_cast<Message *>(v & ~bareMessage);
    } else {
        delete reinterpret_cast<ContentOptional *>(v);
    }
}

ContentOptional *OptionalRecord::record() const
{
    const quintptr v = value();
    return v & bareMessage ? nullptr : reinterpret_cast<ContentOptional *>(v);
}

Message *OptionalRecord::message() const
{
    const quintptr v = value();
    if (v & bareMessage) {
        return reinterpret_cast<Message *>(v & ~bareMessage);
    }
    const auto *r = reinterpret_cast<ContentOptional *>(v);
    return r ? r->bodyAsMessage.data() : nullptr;
}

ContentExtras &OptionalRecord::extra()
{
    if (ContentExtras *x = extras()) {
        return *x;
    }
    Held held = take();
    delete record();
    auto *x = new ContentExtras;
    store(reinterpret_cast<quintptr>(x));
    put(std::move(held));
    return *x;
}

namespace {

// Serialises the one change that a const call makes to an entity: sharing its message.
std::mutex sharing;

} // namespace

QSharedPointer<Message> OptionalRecord::sharedMessage() const
{
    quintptr v = value();
    if (v & bareMessage) {
        const std::lock_guard<std::mutex> lock(sharing);
        v = m_value.load(std::memory_order_relaxed);
        if (v & bareMessage) {
            auto *r = new ContentOptional;
            r->bodyAsMessage.reset(reinterpret_cast<Message *>(v & ~bareMessage));
            v = reinterpret_cast<quintptr>(r);
            m_value.store(v, std::memory_order_release);
        }
    }
    const auto *r = reinterpret_cast<ContentOptional *>(v);
    return r ? r->bodyAsMessage : QSharedPointer<Message>();
}

OptionalRecord::Held OptionalRecord::take()
{
    Held held;
    const quintptr v = value();
    if (v & bareMessage) {
        held.bare = reinterpret_cast<Message *>(v & ~bareMessage);
        store(0);
    } else if (v) {
        held.shared.swap(reinterpret_cast<ContentOptional *>(v)->bodyAsMessage);
    }
    return held;
}

// A record holds a message shared; without one, a message held alone stays so, and a shared one
// gets the small record.
void OptionalRecord::put(Held held)
{
    ContentOptional *r = record();
    if (!r && held.bare) {
        store(reinterpret_cast<quintptr>(held.bare) | bareMessage);
        return;
    }
    if (!held.bare && !held.shared) {
        return;
    }
    if (!r) {
        r = new ContentOptional;
        store(reinterpret_cast<quintptr>(r));
    }
    if (held.bare) {
        r->bodyAsMessage.reset(held.bare);
    } else {
        r->bodyAsMessage.swap(held.shared);
    }
}

void OptionalRecord::setMessage(Message *message)
{
    dropMessage();
    Held held;
    held.bare = message;
    put(std::move(held));
}

void OptionalRecord::dropMessage()
{
    const Held held = take();
    delete held.bare;
}

void OptionalRecord::swapMessage(OptionalRecord &other)
{
    Held mine = take();
    put(other.take());
    other.put(std::move(mine));
}

const QVector<Content *> &ContentData::children()
{
    static const QVector<Content *> none;
    ContentExtras *const x = extras();
    return x ? x->children.list() : none;
}

// Raw data

void Content::setContent(const QByteArray &s)
{
    // Bytes that the caller owns (raw data) may go away after this call, so they are copied.
    const QByteArray owner = ownedCopy(s);
    d_ptr->takeContent(owner, owner.constData(), owner.size(), true);
}

void ContentData::takeContent(const QByteArray &owner, const char *data, int size, bool envelopeLine)
{
    // A frozen entity may still write its saved body, which the new source does not hold.
    if (ContentExtras *x = extras()) {
        x->savedBody = ownedCopy(x->savedBody);
    }
    const HeadSplit split = splitHeadAndBody(data, size, envelopeLine);
    if (split.headLength == size && data == owner.constData() && size == owner.size()) {
        head = owner; // content without body: no copy either
    } else {
        head = split.headLength > 0 ? QByteArray(data, split.headLength) : QByteArray();
    }
    const int bodyStart = split.bodyStart;
    body = bodyStart < size ? QByteArray::fromRawData(data + bodyStart, size - bodyStart) : QByteArray();
    bodySource = owner;
    setFlag(BodyFollowsHead, !split.emptyLine && bodyStart < size);
}

QByteArray Content::head() const { return d_ptr->head; }

void Content::setHead(const QByteArray &head)
{
    // The header objects are read from the head when they are first asked for, after the
    // caller's raw data may be gone.
    d_ptr->head = ownedCopy(head);
    if (!head.endsWith('\n')) {
        d_ptr->head.append('\n');
    }
}

QByteArray Content::body() const { return ownedCopy(d_ptr->body); }

// A view made from a body inside the library (a part of it that Qt handed back uncopied) must
// not outlive the source that holds its bytes.
void Content::setBody(const QByteArray &body) { d_ptr->body = ownedCopy(body); }

QByteArray Content::preamble() const { return d_ptr->preamble(); }

void Content::setPreamble(const QByteArray &preamble) { d_ptr->extra().preamble = preamble; }

QByteArray Content::epilogue() const { return d_ptr->epilogue(); }

void Content::setEpilogue(const QByteArray &epilogue) { d_ptr->extra().epilogue = epilogue; }

bool Content::hasContent() const
{
    return !d_ptr->head.isEmpty() || !d_ptr->body.isEmpty() || d_ptr->encapsulated() || d_ptr->childCount() > 0;
}

bool Content::isFrozen() const { return d_ptr->testFlag(ContentData::Frozen); }

void Content::setFrozen(bool frozen) { d_ptr->setFlag(ContentData::Frozen, frozen); }

void Content::clear()
{
    d_ptr->headers.clear();
    d_ptr->deleteChildren();
    d_ptr->dropMessage();
    d_ptr->head.clear();
    d_ptr->body.clear();
}

QVector<Content *> Content::contents() const
{
    if (Message *message = d_ptr->encapsulated()) {
        return {message};
    }
    return d_ptr->children();
}

// Header list

QVector<Headers::Base *> Content::headers() const { return d_ptr->headers.objects(); }

Headers::Base *Content::headerByType(const char *type) const
{
    HeaderList &headers = d_ptr->headers;
    const int at = headers.indexOf(type);
    return at < 0 ? nullptr : headers.at(at);
}

QVector<Headers::Base *> Content::headersByType(const char *type) const
{
    HeaderList &headers = d_ptr->headers;
    QVector<Headers::Base *> found;
    for (int at = headers.indexOf(type); at >= 0; at = headers.indexOf(type, at + 1)) {
        found.append(headers.at(at));
    }
    return found;
}

bool Content::hasHeader(const char *type) const { return d_ptr->headers.indexOf(type) >= 0; }

bool Content::appendHeader(Headers::Base *h)
{
    // A null entry would only fail later, far from the call, when the head is assembled.
    if (!h) {
        qCWarning(VELMO_LOG) << "Content::appendHeader: refusing a null header";
        return false;
    }
    d_ptr->headers.append(h);
    return true;
}

bool Content::removeHeader(const char *type)
{
    HeaderList &headers = d_ptr->headers;
    const int at = headers.indexOf(type);
    if (at < 0) {
        return false;
    }
    headers.remove(at);
    return true;
}

bool Content::setHeader(Headers::Base *h)
{
    if (!h) {
        qCWarning(VELMO_LOG) << "Content::setHeader: refusing a null header";
        return false;
    }
    // A header that is already ours only moves to the end; replacing it by name would delete
    // the very object that is then appended.
    HeaderList &headers = d_ptr->headers;
    const int at = headers.indexOf(h);
    if (at >= 0) {
        headers.take(at);
    } else {
        removeHeader(h->type());
    }
    headers.append(h);
    return true;
}

Headers::ContentType *Content::contentType(bool create) { return header<Headers::ContentType>(create); }

Headers::ContentTransferEncoding *Content::contentTransferEncoding(bool create)
{
    return header<Headers::ContentTransferEncoding>(create);
}

Headers::ContentDisposition *Content::contentDisposition(bool create)
{
    return header<Headers::ContentDisposition>(create);
}

Headers::ContentDescription *Content::contentDescription(bool create)
{
    return header<Headers::ContentDescription>(create);
}

Headers::ContentLocation *Content::contentLocation(bool create) { return header<Headers::ContentLocation>(create); }

Headers::ContentID *Content::contentID(bool create) { return header<Headers::ContentID>(create); }

QByteArray Content::assembleHeaders()
{
    QByteArray head;
    // Most heads are written back at about the size they were received.
    head.reserve(int(qMin<qint64>(qint64(d_ptr->head.size()) + 256, maxByteArraySize)));
    HeaderList &headers = d_ptr->headers;
    for (int i = 0; i < headers.size(); ++i) {
        // A field nobody read is written without its object where its text tells what that
        // object would write; a header the library added and nobody asked for is written by
        // its prototype (view).
        const QByteArray *source = nullptr;
        int start = 0;
        if (headers.unreadField(i, source, start) && appendFieldAsReceived(*source, start, head)) {
            continue;
        }
        const Headers::Base *h = headers.view(i);
        if (h->isEmpty()) {
            continue;
        }
        // Header classes render single lines; should a line break slip through one, it must not
        // end the line early and let the rest pose as a header field of its own. A header that
        // renders nothing (every address in it left out) would make an empty line, the end of
        // the head.
        const QByteArray rendered = h->as7BitString(true);
        if (rendered.isEmpty()) {
            continue;
        }
        const int lineStart = head.size();
        if (!fitsInByteArray(qint64(lineStart) + rendered.size() + 1, "Content::assembleHeaders")) {
            return QByteArray();
        }
        head += rendered;
        Headers::blankLineBreaks(head.data() + lineStart, rendered.size());
        if (!foldLastLine(head, lineStart) || !fitsInByteArray(qint64(head.size()) + 1, "Content::assembleHeaders")) {
            return QByteArray();
        }
        head += '\n';
    }
    return head;
}

} // namespace Velmo
