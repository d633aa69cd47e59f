// SPDX-License-Identifier: LGPL-2.1-or-later
// Each edit of a parsed tree, then assembly and a second parse of the wire form: the tree read
// back is the tree the edit made, down to the decoded bodies.

#include "testsupport.h"

#include <velmo/content.h>
#include <velmo/contentindex.h>
#include <velmo/headers.h>
#include <velmo/message.h>

#include <QTest>

#include <functional>
#include <memory>

using namespace Velmo;
using TestSupport::parsed;

namespace {

// A text, a multipart/alternative of two texts, and a base64 attachment.
const QByteArray mixed = "From: a@example.org\n"
                         "Subject: edits\n"
                         "MIME-Version: 1.0\n"
                         "Content-Type: multipart/mixed; boundary=\"outer\"\n"
                         "\n"
                         "--outer\n"
                         "Content-Type: text/plain; charset=us-ascii\n"
                         "\n"
                         "one\n"
                         "--outer\n"
                         "Content-Type: multipart/alternative; boundary=\"inner\"\n"
                         "\n"
                         "--inner\n"
                         "Content-Type: text/plain\n"
                         "\n"
                         "two\n"
                         "--inner\n"
                         "Content-Type: text/html\n"
                         "\n"
                         "<p>two</p>\n"
                         "--inner--\n"
                         "--outer\n"
                         "Content-Type: application/octet-stream\n"
                         "Content-Transfer-Encoding: base64\n"
                         "Content-Disposition: attachment; filename=\"three.bin\"\n"
                         "\n"
                         "dGhyZWU=\n"
                         "--outer--\n";

// The new part has no parent, and nothing here deletes it, so the result has to go straight into a
// call that puts it in a tree, as the edits below do with addContent() and replaceContent().
Content *text(const QByteArray &body)
{
    auto *c = new Content;
    c->contentType()->setMimeType("text/plain");
    c->contentType()->setCharset("us-ascii");
    c->setBody(body);
    return c;
}

// An index is a position counted from 1, "2.1" being the first child of the second part. It is
// resolved against the tree as it stands at the call, so after an edit the same index may name
// another part.
Content *at(Message &m, const char *index) { return m.content(ContentIndex(QString::fromLatin1(index))); }

// One line per entity, in tree order: its index, its type and, for a leaf, the decoded body.
QStringList outline(Message &m)
{
    QStringList lines;
    // A std::function rather than auto, because the lambda has to call itself by name. It captures
    // itself and the list by reference, which holds as long as it is not used after outline()
    // returns.
    std::function<void(Content *)> walk = [&](Content *c) {
        // The root is recognized by its address and gets a fixed word in place of an index.
        const QString index = c == &m ? QStringLiteral("top") : c->index().toString();
        QString line = index + QLatin1Char(' ') + QString::fromLatin1(c->contentType()->mimeType());
        const QVector<Content *> contents = c->contents();
        // A container that has lost its parts counts as a leaf here too. Its line then ends in ":
        // " and nothing more, which tells it from a container with parts; readBack() relies on
        // that ending.
        if (contents.isEmpty()) {
            line += QLatin1String(": ") + QString::fromLatin1(c->decodedContent());
        }
        // Added before the children are visited, so a parent stands ahead of its parts, in the
        // order the expected lists use.
        lines << line;
        for (Content *child : contents) {
            walk(child);
        }
    };
    walk(&m);
    return lines;
}

using Edit = std::function<void(Message &)>;

} // namespace

// Qt Test keeps the cells of a data table by meta type, so the function type must be declared
// before addColumn() and QFETCH use it. The macro specializes a Qt template and therefore stands
// outside the unnamed namespace.
Q_DECLARE_METATYPE(Edit)

class TreeEditAssemblyTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void editReadsBack_data();
    void editReadsBack();
};

// A row pairs an edit with the outline expected right after it, before assembly. The outline after
// the second parse is derived from the same list by readBack(), so a new row needs no third
// column.
void TreeEditAssemblyTest::editReadsBack_data()
{
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QStringList>("expected");

    // The baseline: if this row fails, parsing or assembly is at fault and not an edit.
    QTest::newRow("no edit") << Edit([](Message &) {})
                             << QStringList {"top multipart/mixed", "1 text/plain: one", "2 multipart/alternative",
                                    "2.1 text/plain: two", "2.2 text/html: <p>two</p>",
                                    "3 application/octet-stream: three"};
    // The replacement goes last, not into the old place.
    QTest::newRow("replace") << Edit([](Message &m) { m.replaceContent(at(m, "1"), text("new")); })
                             << QStringList {"top multipart/mixed", "1 multipart/alternative", "1.1 text/plain: two",
                                    "1.2 text/html: <p>two</p>", "2 application/octet-stream: three",
                                    "3 text/plain: new"};
    QTest::newRow("prepend") << Edit([](Message &m) { m.addContent(text("first"), true); })
                             << QStringList {"top multipart/mixed", "1 text/plain: first", "2 text/plain: one",
                                    "3 multipart/alternative", "3.1 text/plain: two", "3.2 text/html: <p>two</p>",
                                    "4 application/octet-stream: three"};
    // Part 1 keeps its place but changes its type: its text "one" moves down into a new first
    // child, 1.1, and the added part follows as 1.2.
    QTest::newRow("append to a single part, which becomes a container")
        << Edit([](Message &m) { at(m, "1")->addContent(text("added")); })
        << QStringList {"top multipart/mixed", "1 multipart/mixed", "1.1 text/plain: one", "1.2 text/plain: added",
               "2 multipart/alternative", "2.1 text/plain: two", "2.2 text/html: <p>two</p>",
               "3 application/octet-stream: three"};
    // Both indices are resolved before setParent() runs, so "3" and "2" refer to the unedited
    // tree. The attachment joins behind the existing children, as 2.3.
    QTest::newRow("setParent into another container")
        << Edit([](Message &m) { at(m, "3")->setParent(at(m, "2")); })
        << QStringList {"top multipart/mixed", "1 text/plain: one", "2 multipart/alternative", "2.1 text/plain: two",
               "2.2 text/html: <p>two</p>", "2.3 application/octet-stream: three"};
    // The alternative keeps one part, so it collapses into that part.
    QTest::newRow("setParent out of a container of two")
        << Edit([](Message &m) { at(m, "2.2")->setParent(&m); })
        << QStringList {"top multipart/mixed", "1 text/plain: one", "2 text/plain: two",
               "3 application/octet-stream: three", "4 text/html: <p>two</p>"};
    // With 2.1 gone the alternative has one part left, and that part takes over the container's
    // own index: 2.2 becomes 2.
    QTest::newRow("collapse a nested container")
        << Edit([](Message &m) { at(m, "2")->removeContent(at(m, "2.1"), true); })
        << QStringList {"top multipart/mixed", "1 text/plain: one", "2 text/html: <p>two</p>",
               "3 application/octet-stream: three"};
    // Removed from the back, so that index 2 still names the alternative at the second call; the
    // other way round, the attachment would have moved from 3 to 2. Once a single part is left,
    // the message itself takes on its type and body.
    QTest::newRow("collapse the message") << Edit([](Message &m) {
        m.removeContent(at(m, "3"), true);
        m.removeContent(at(m, "2"), true);
    }) << QStringList {"top text/plain: one"};
    // Unlike removal down to one part, clearing does not collapse the container: it stays at index
    // 2 with its multipart type and no parts.
    QTest::newRow("clearContents of a nested container")
        << Edit([](Message &m) { at(m, "2")->clearContents(); })
        << QStringList {"top multipart/mixed", "1 text/plain: one",
               "2 multipart/alternative: ", "3 application/octet-stream: three"};
    QTest::newRow("clearContents of the message")
        << Edit([](Message &m) { m.clearContents(); }) << QStringList {"top multipart/mixed: "};
}

// A container left without parts is written as its head and an empty body: RFC 2046 5.1.1 has
// no multipart without a body part, and a multipart body without a delimiter line reads as
// text/plain.
static QStringList readBack(QStringList expected)
{
    // The list is taken by value because replaceInStrings() changes it in place. The trailing ": "
    // in the pattern limits the change to emptied containers: "2 multipart/alternative: " becomes
    // "2 text/plain: ", while "2 multipart/alternative" stays.
    return expected.replaceInStrings(QStringLiteral("multipart/alternative: "), QStringLiteral("text/plain: "))
        .replaceInStrings(QStringLiteral("multipart/mixed: "), QStringLiteral("text/plain: "));
}

void TreeEditAssemblyTest::editReadsBack()
{
    QFETCH(Edit, edit);
    QFETCH(QStringList, expected);
    auto m = parsed<Message>(mixed);
    edit(*m);
    // Compared before assembly, so that a wrong edit shows up here and a wrong wire form at the
    // second comparison.
    QCOMPARE(outline(*m), expected);
    m->assemble();
    const QByteArray wire = m->encodedContent();
    auto back = parsed<Message>(wire);
    QCOMPARE(outline(*back), readBack(expected));
    // What was read back as it was written assembles to the same bytes.
    if (readBack(expected) == expected) {
        // The two clearContents rows do not get here, since readBack() changes their lists: the
        // emptied container comes back with another type.
        back->assemble();
        QCOMPARE(back->encodedContent(), wire);
    }
}

QTEST_GUILESS_MAIN(TreeEditAssemblyTest)
#include "treeedit_assembly_test.moc"
