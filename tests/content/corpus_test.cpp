// SPDX-License-Identifier: LGPL-2.1-or-later

// Real mail written elsewhere: every message parses, a frozen parse gives its bytes back, and a
// parse, assembly and second parse keep the tree. The mime4j messages come with the decoded
// body of each leaf, which ours must match.

#include "testsupport.h"

#include <velmo/content.h>
#include <velmo/headers.h>
#include <velmo/message.h>
#include <velmo/util.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>

using namespace Velmo;
using TestSupport::parsed;

namespace {

// The mime4j files are mostly CRLF; inside the library line ends are LF.
QByteArray corpusBytes(const QString &file) { return CRLFtoLF(TestSupport::corpusFile(file)); }

// What a round trip must keep of each entity: its place, type, category, decoded body and the
// values of its header fields as the header classes read them.
struct Node
{
    QByteArray path;
    QByteArray type;
    int category;
    QByteArray decoded;
    QStringList fields;
    bool operator==(const Node &o) const
    {
        return path == o.path && type == o.type && category == o.category && decoded == o.decoded;
    }
};

char *toString(const Node &n)
{
    return qstrdup(n.path + ' ' + n.type + " cat " + QByteArray::number(n.category) + " body "
        + QByteArray::number(n.decoded.size()) + ": " + n.decoded.left(60).toPercentEncoding(" "));
}

// "Name: value" for every field of @p c with a value, in order. Assembly leaves empty fields
// out, and writes a line break in a name or value (colon-less lines join the next field's
// name) as a space.
QStringList fieldValues(const Content *c)
{
    QStringList fields;
    for (const Headers::Base *h : c->headers()) {
        const QString value = h->asUnicodeString();
        if (!h->isEmpty() && !value.isEmpty()) {
            QString field = QLatin1String(h->type()) + QLatin1String(": ") + value;
            fields << field.replace(QLatin1Char('\n'), QLatin1Char(' '));
        }
    }
    return fields;
}

// Drops from @p after the fields that assembly adds to a head that lacks them (RFC 5322 3.6
// asks for Date and From, RFC 2045 4 for MIME-Version), where @p before had none of that name.
QStringList withoutAddedFields(const QStringList &after, const QStringList &before)
{
    static const QStringList added {
        QStringLiteral("Date: "), QStringLiteral("From: "), QStringLiteral("MIME-Version: ")};
    QStringList kept;
    for (const QString &field : after) {
        const auto name
            = std::find_if(added.cbegin(), added.cend(), [&](const QString &n) { return field.startsWith(n); });
        const bool wasThere = name != added.cend()
            && std::any_of(before.cbegin(), before.cend(), [&](const QString &f) { return f.startsWith(*name); });
        if (name == added.cend() || wasThere) {
            kept << field;
        }
    }
    return kept;
}

// Entity paths as the mime4j files number them: the top level is 1, then the 1-based position
// in contents() at each level (an encapsulated message is position 1 below its entity).
void collect(Content *c, const QByteArray &path, QVector<Node> &out)
{
    Headers::ContentType *ct = c->contentType(false);
    const QVector<Content *> contents = c->contents();
    out.append({path, ct ? ct->mimeType() : QByteArray(), ct ? int(ct->category()) : -1,
        contents.isEmpty() ? c->decodedContent() : QByteArray(), fieldValues(c)});
    for (int i = 0; i < contents.size(); ++i) {
        collect(contents.at(i), path + '_' + QByteArray::number(i + 1), out);
    }
}

QVector<Node> snapshot(Content *c)
{
    QVector<Node> nodes;
    collect(c, "1", nodes);
    return nodes;
}

Content *entityAt(Content *top, const QByteArray &path)
{
    const QList<QByteArray> steps = path.split('_');
    Content *c = top;
    for (int i = 1; c && i < steps.size(); ++i) {
        const QVector<Content *> contents = c->contents();
        const int at = steps.at(i).toInt() - 1;
        c = (at >= 0 && at < contents.size()) ? contents.at(at) : nullptr;
    }
    return c;
}

// Messages whose round trip changes the categories, by design: a text body holding yEnc or
// uuencoded files becomes a synthetic "multipart/mixed" whose children keep the category of a
// new Content-Type (CatStandalone); written out, it is an ordinary multipart, whose parts parse
// as CatMultipartChild.
bool roundTripChangesCategories(const QString &file)
{
    static const QStringList files {
        QStringLiteral("mimekit/yenc/simple.msg"),
        // Its first line is no field, so the whole article is a body, which holds a yEnc file.
        QStringLiteral("mimekit/yenc/state-changes.ntx"),
    };
    return files.contains(file);
}

// The value of the Content-Transfer-Encoding among @p fields, in lower case; empty without one.
QString transferEncodingOf(const QStringList &fields)
{
    static const QString name = QStringLiteral("Content-Transfer-Encoding: ");
    for (const QString &field : fields) {
        if (field.startsWith(name)) {
            return field.mid(name.size()).toLower();
        }
    }
    return QString();
}

// Assembly writes a 7bit or 8bit body with a line of more than 998 bytes (RFC 5322 2.1.1) in
// quoted-printable or base64, and says so: that field may change, by design, and nothing else.
void allowRelabelling(QStringList &after, QStringList &before)
{
    static const QStringList plain {QString(), QStringLiteral("7bit"), QStringLiteral("8bit")};
    static const QStringList encoded {QStringLiteral("quoted-printable"), QStringLiteral("base64")};
    if (!plain.contains(transferEncodingOf(before)) || !encoded.contains(transferEncodingOf(after))) {
        return;
    }
    const auto isTransferEncoding
        = [](const QString &f) { return f.startsWith(QLatin1String("Content-Transfer-Encoding: ")); };
    after.erase(std::remove_if(after.begin(), after.end(), isTransferEncoding), after.end());
    before.erase(std::remove_if(before.begin(), before.end(), isTransferEncoding), before.end());
}

// Decoded leaves that differ from mime4j's, each with the reason. Python's email package finds
// the same: these bodies, and no part in ending-boundaries.
QString decodedException(const QString &leaf)
{
    // mime4j reads on after a line that is neither a field nor a continuation; such a line ends
    // the head and begins the body (so a hostile line cannot hide the fields behind it).
    static const QString endsHead = QStringLiteral("a line that is no field ends the head");
    // In the mode where such a line begins the body, mime4j drops the line after it.
    static const QString lineDropped = QStringLiteral("mime4j drops the line behind the one that ends the head");
    static const QMap<QString, QString> exceptions {
        {QStringLiteral("malformedHeader-nocrlfcrlf_decoded_1.txt"), endsHead},
        {QStringLiteral("malformedHeader-noheader_decoded_1.txt"), endsHead},
        // The blank line continues the Date field; the text line behind it begins the body.
        {QStringLiteral("basic-plain-with-bad-header-separator_decoded_1.txt"), endsHead},
        {QStringLiteral("malformedHeaderStartsBody-nocrlfcrlf_decoded_1.txt"), lineDropped},
        {QStringLiteral("malformedHeaderStartsBody-noheader_decoded_1.txt"), lineDropped},
        // Its delimiter lines carry text behind the boundary, so they are body text (RFC 2046
        // 5.1.1: only "--" and white space may follow); the first delimiter line is then the
        // closing one, and the multipart, having no part, is shown as text/plain.
        {QStringLiteral("ending-boundaries_decoded_1_1.txt"), QStringLiteral("text behind a delimiter")},
    };
    return exceptions.value(leaf);
}

} // namespace

class CorpusTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void frozenReproducesBytes_data();
    void frozenReproducesBytes();
    void roundTripKeepsTree_data();
    void roundTripKeepsTree();
    void contentRoundTripKeepsTree_data();
    void contentRoundTripKeepsTree();
    void decodedBodiesMatch_data();
    void decodedBodiesMatch();
};

static QVector<QPair<QString, QString>> decodedLeaves();

void CorpusTest::initTestCase()
{
    REQUIRE_CORPUS();
    const int messages = TestSupport::corpusMessageFiles().size();
    QVERIFY2(messages >= 75, qPrintable(QString::number(messages)));
    const int leaves = decodedLeaves().size();
    QVERIFY2(leaves >= 37, qPrintable(QString::number(leaves)));
}

static void messageRows()
{
    QTest::addColumn<QString>("file");
    for (const QString &file : TestSupport::corpusMessageFiles()) {
        QTest::newRow(file.toUtf8().constData()) << file;
    }
}

void CorpusTest::frozenReproducesBytes_data() { messageRows(); }

void CorpusTest::frozenReproducesBytes()
{
    QFETCH(QString, file);
    const QByteArray raw = corpusBytes(file);
    QVERIFY(!raw.isEmpty());
    auto message = parsed<Message>(raw, true);
    message->assemble();
    QCOMPARE(message->encodedContent(), raw);
    auto content = parsed<Content>(raw, true);
    QCOMPARE(content->encodedContent(), raw);
}

template<typename T>
static void checkRoundTrip(const QString &file)
{
    const QByteArray raw = corpusBytes(file);
    auto first = parsed<T>(raw, false);
    const QVector<Node> before = snapshot(first.get());
    first->assemble();
    const QByteArray wire = first->encodedContent();
    auto second = parsed<T>(wire, false);
    const QVector<Node> after = snapshot(second.get());
    QCOMPARE(after.size(), before.size());
    const bool ignoreCategories = roundTripChangesCategories(file);
    bool categoriesChanged = false;
    for (int i = 0; i < before.size(); ++i) {
        Node got = after.at(i);
        got.fields = withoutAddedFields(got.fields, before.at(i).fields);
        categoriesChanged |= got.category != before.at(i).category;
        if (ignoreCategories) {
            got.category = before.at(i).category;
        }
        Node expected = before.at(i);
        allowRelabelling(got.fields, expected.fields);
        QCOMPARE(got, expected);
        QCOMPARE(got.fields, expected.fields);
    }
    QVERIFY2(categoriesChanged == ignoreCategories, "the list of category changes is out of date");
    // Assembly of our own output is a fixed point.
    second->assemble();
    QCOMPARE(second->encodedContent(), wire);
}

void CorpusTest::roundTripKeepsTree_data() { messageRows(); }

void CorpusTest::roundTripKeepsTree()
{
    QFETCH(QString, file);
    checkRoundTrip<Message>(file);
}

void CorpusTest::contentRoundTripKeepsTree_data() { messageRows(); }

void CorpusTest::contentRoundTripKeepsTree()
{
    QFETCH(QString, file);
    checkRoundTrip<Content>(file);
}

// (message, leaf file) for each decoded body that mime4j gives with its messages.
static QVector<QPair<QString, QString>> decodedLeaves()
{
    QVector<QPair<QString, QString>> leaves;
    const QDir dir(TestSupport::corpusDir() + QStringLiteral("/mime4j-testmsgs"));
    static const QRegularExpression nameAttribute(QStringLiteral("<(?:text|binary)-body name=\"([^\"]+)\""));
    for (const QString &xml : dir.entryList({QStringLiteral("*_decoded.xml")}, QDir::Files, QDir::Name)) {
        const QString message = xml.chopped(int(sizeof("_decoded.xml")) - 1);
        const QByteArray list = TestSupport::corpusFile(QStringLiteral("mime4j-testmsgs/") + xml);
        for (auto it = nameAttribute.globalMatch(QString::fromUtf8(list)); it.hasNext();) {
            leaves.append({message, it.next().captured(1)});
        }
    }
    return leaves;
}

void CorpusTest::decodedBodiesMatch_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("leaf");
    for (const auto &leaf : decodedLeaves()) {
        QTest::newRow(leaf.second.toUtf8().constData()) << leaf.first << leaf.second;
    }
}

void CorpusTest::decodedBodiesMatch()
{
    QFETCH(QString, message);
    QFETCH(QString, leaf);
    const QByteArray raw = corpusBytes(QStringLiteral("mime4j-testmsgs/") + message + QStringLiteral(".msg"));
    auto m = parsed<Message>(raw, false);
    static const QRegularExpression pathOf(QStringLiteral("_decoded_([0-9_]+)\\."));
    const QByteArray path = pathOf.match(leaf).captured(1).toLatin1();
    Content *c = entityAt(m.get(), path);
    const QString exception = decodedException(leaf);
    const QByteArray expected = TestSupport::corpusFile(QStringLiteral("mime4j-testmsgs/") + leaf);
    if (!exception.isEmpty()) {
        QVERIFY2(!c || CRLFtoLF(c->decodedContent()) != CRLFtoLF(expected), "listed as an exception but matches now");
        return;
    }
    QVERIFY2(c, "no entity at that path");
    QVERIFY(c->contents().isEmpty());
    QCOMPARE(CRLFtoLF(c->decodedContent()), CRLFtoLF(expected));
}

QTEST_GUILESS_MAIN(CorpusTest)
#include "corpus_test.moc"
