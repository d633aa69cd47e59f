// SPDX-License-Identifier: LGPL-2.1-or-later
#include "testsupport.h"

#include <velmo/headers.h>

#include <QTest>

#include <memory>

using namespace Velmo;
using namespace Velmo::Headers;

// The MIME and text headers of real mail, read, written and read again, give the same values.
class MimeHeadersCorpusTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void roundTrip();

private:
    // Filled once by initTestCase() with the corpus fields that makeHeader() knows, then only read
    // by roundTrip().
    QVector<TestSupport::CorpusField> mFields;
};

namespace {

// Field names match in any letter case. The null result for other names doubles as the filter in
// initTestCase(), so a class added here also brings its fields into the test and may need a branch
// in state().
std::unique_ptr<Base> makeHeader(const QByteArray &name)
{
    const QByteArray n = name.toLower();
    if (n == "content-type") {
        return std::make_unique<ContentType>();
    }
    if (n == "content-disposition") {
        return std::make_unique<ContentDisposition>();
    }
    if (n == "content-transfer-encoding") {
        return std::make_unique<ContentTransferEncoding>();
    }
    if (n == "mime-version") {
        return std::make_unique<MIMEVersion>();
    }
    if (n == "keywords") {
        return std::make_unique<Keywords>();
    }
    if (n == "subject") {
        return std::make_unique<Subject>();
    }
    if (n == "content-description") {
        return std::make_unique<ContentDescription>();
    }
    return nullptr;
}

// What a header of one of these classes holds, for comparison.
QString state(const Base *h)
{
    if (auto ct = dynamic_cast<const ContentType *>(h)) {
        QString s = QString::fromLatin1(ct->mimeType());
        // Only the parameters named here are compared. An absent one leaves its slot empty between
        // the bars, so values cannot slip from one key to another.
        for (const char *key : {"charset", "boundary", "name", "format", "type", "id", "number", "total"}) {
            s += QLatin1Char('|') + ct->parameter(QLatin1String(key));
        }
        return s;
    }
    if (auto cd = dynamic_cast<const ContentDisposition *>(h)) {
        return QString::number(cd->disposition()) + QLatin1Char('|') + cd->filename() + QLatin1Char('|')
            + cd->parameter(QStringLiteral("size"));
    }
    if (auto cte = dynamic_cast<const ContentTransferEncoding *>(h)) {
        // The token is added so that two spellings with the same encoding number still count as
        // different.
        return QString::number(cte->encoding()) + QString::fromLatin1(cte->token());
    }
    if (auto kw = dynamic_cast<const Keywords *>(h)) {
        // Joined with a control character rather than a comma or blank, which a phrase may contain
        // itself: "a b" as one phrase must differ from "a" and "b" as two.
        return kw->phrases().join(QLatin1Char('\x1f'));
    }
    return h->asUnicodeString();
}

} // namespace

void MimeHeadersCorpusTest::initTestCase()
{
    REQUIRE_CORPUS();
    for (const TestSupport::CorpusField &field : TestSupport::corpusFields()) {
        if (makeHeader(field.name)) {
            mFields.append(field);
        }
    }
    // Without these minimum counts roundTrip() would pass on an empty or shrunken corpus, having
    // compared little or nothing. The message gives the fields found, then the messages they came
    // from.
    QVERIFY2(mFields.size() >= 394 && TestSupport::messagesWithFields(mFields) >= 71,
        qPrintable(QString::number(mFields.size()) + QLatin1Char(' ')
            + QString::number(TestSupport::messagesWithFields(mFields))));
}

void MimeHeadersCorpusTest::roundTrip()
{
    // qAsConst keeps the loop from detaching the implicitly shared vector.
    for (const TestSupport::CorpusField &field : qAsConst(mFields)) {
        const std::unique_ptr<Base> first = makeHeader(field.name);
        first->from7BitString(field.value);
        // Rendered without the field name, so that the result can go straight back into
        // from7BitString().
        const QByteArray wire = first->as7BitString(false);
        const QByteArray where = field.file.toUtf8() + ": " + field.name + ": " + field.value + " -> " + wire;
        QVERIFY2(!wire.contains('\r') && !wire.contains('\n'), where.constData());
        const std::unique_ptr<Base> second = makeHeader(field.name);
        second->from7BitString(wire);
        // The parsed values are compared, not the bytes: the rendering may differ from the
        // original field as long as it reads the same.
        QVERIFY2(state(second.get()) == state(first.get()), where.constData());
    }
}

QTEST_GUILESS_MAIN(MimeHeadersCorpusTest)
#include "mimeheaders_corpus_test.moc"
