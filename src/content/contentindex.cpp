// SPDX-License-Identifier: LGPL-2.1-or-later
#include <velmo/contentindex.h>

#include <QHash>
#include <QSharedData>
#include <QStringList>
#include <QVector>

namespace Velmo {

class ContentIndex::Private : public QSharedData
{
public:
    // The positions from the top level downwards.
    QVector<unsigned int> index;
};

ContentIndex::ContentIndex()
    : d(new Private)
{ }

// A path is positive decimal numbers joined by "."; one piece that is empty or no number
// invalidates the whole path rather than yielding a prefix that points somewhere else.
ContentIndex::ContentIndex(const QString &index)
    : d(new Private)
{
    const QStringList pieces = index.split(QLatin1Char('.'));
    for (const QString &piece : pieces) {
        bool ok = false;
        const unsigned int number = piece.toUInt(&ok, 10);
        if (!ok) {
            d->index.clear();
            return;
        }
        d->index.append(number);
    }
}

ContentIndex::ContentIndex(const ContentIndex &other) = default;

ContentIndex::~ContentIndex() = default;

ContentIndex &ContentIndex::operator=(const ContentIndex &other) = default;

bool ContentIndex::isValid() const { return !d->index.isEmpty(); }

unsigned int ContentIndex::pop()
{
    if (d->index.isEmpty()) {
        return 0;
    }
    return d->index.takeFirst();
}

void ContentIndex::push(unsigned int index) { d->index.prepend(index); }

unsigned int ContentIndex::up()
{
    if (d->index.isEmpty()) {
        return 0;
    }
    return d->index.takeLast();
}

QString ContentIndex::toString() const
{
    QString result;
    for (unsigned int number : d->index) {
        if (!result.isEmpty()) {
            result += QLatin1Char('.');
        }
        result += QString::number(number);
    }
    return result;
}

bool ContentIndex::operator==(const ContentIndex &index) const { return d->index == index.d->index; }

bool ContentIndex::operator!=(const ContentIndex &index) const { return !(*this == index); }

uint qHash(const ContentIndex &index) { return qHash(index.toString(), 0); }

} // namespace Velmo
