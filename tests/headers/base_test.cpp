// SPDX-License-Identifier: LGPL-2.1-or-later
#include "headers/charsetcache.h"

#include <velmo/headers.h>

#include <QTest>

using namespace Velmo;
using namespace Velmo::Headers;

namespace {

// Exposes the protected name prefix.
class ProbeGeneric : public Generic
{
public:
    using Generic::Generic;
    using Generic::typeIntro;
};

class ProbeSubject : public Subject
{
public:
    using Subject::typeIntro;
};

} // namespace

class BaseTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void genericName_data();
    void genericName();
    void genericClear();
    void nullNameMatchesNothing();
    void is_data();
    void is();
    void isAcrossClassesAndGenerics();
    void isMimeHeader_data();
    void isMimeHeader();
    void nameLineBreaksBlanked();
    void rfc2047Charset();
    void from7BitStringPointerLength();
};

void BaseTest::genericName_data()
{
    QTest::addColumn<QByteArray>("buffer");
    QTest::addColumn<int>("len");
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("name inside a larger buffer") << QByteArray("X-Mailer: abc") << 8 << QByteArray("X-Mailer");
    QTest::newRow("negative length reads to NUL") << QByteArray("X-Foo") << -1 << QByteArray("X-Foo");
    QTest::newRow("zero length") << QByteArray("X-Foo") << 0 << QByteArray("");
}

void BaseTest::genericName()
{
    QFETCH(QByteArray, buffer);
    QFETCH(int, len);
    QFETCH(QByteArray, name);
    ProbeGeneric g(buffer.constData(), len);
    QCOMPARE(QByteArray(g.type()), name);
    QCOMPARE(g.typeIntro(), name + ": ");
    // The header keeps its own copy of the name.
    buffer.fill('Z');
    QCOMPARE(QByteArray(g.type()), name);
}

void BaseTest::genericClear()
{
    Generic g("X-Foo");
    g.fromUnicodeString(QStringLiteral("value"), "utf-8");
    QVERIFY(!g.isEmpty());
    QCOMPARE(g.as7BitString(true), QByteArray("X-Foo: value"));
    g.clear();
    QVERIFY(g.type() == nullptr);
    QVERIFY(g.isEmpty());
    QVERIFY(g.asUnicodeString().isEmpty());

    g.setType("X-Bar", -1);
    g.from7BitString(QByteArray("again"));
    QCOMPARE(g.as7BitString(true), QByteArray("X-Bar: again"));
    g.setType(nullptr, 3);
    QVERIFY(g.type() == nullptr);
    QVERIFY(g.isEmpty());
}

void BaseTest::nullNameMatchesNothing()
{
    ProbeGeneric g;
    QVERIFY(g.type() == nullptr);
    QVERIFY(g.isEmpty());
    QVERIFY(!g.is(""));
    QVERIFY(!g.is("X-Foo"));
    QVERIFY(!g.is(nullptr));
    QVERIFY(!g.isMimeHeader());
    QCOMPARE(g.typeIntro(), QByteArray(": "));
    g.from7BitString(QByteArray("text"));
    QVERIFY(g.isEmpty()); // no name, so nothing to write
    QCOMPARE(g.as7BitString(true), QByteArray(": text"));
}

void BaseTest::is_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("expected");
    QTest::newRow("lower case") << QByteArray("subject") << true;
    QTest::newRow("upper case") << QByteArray("SUBJECT") << true;
    QTest::newRow("prefix") << QByteArray("Subj") << false;
    QTest::newRow("longer") << QByteArray("Subjects") << false;
    QTest::newRow("empty") << QByteArray("") << false;
    // Only ASCII letters fold: a Latin-1 capital does not match its small letter.
    QTest::newRow("latin-1 letters do not fold") << QByteArray("Subj\xC9"
                                                               "ct")
                                                 << false;
}

void BaseTest::is()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, expected);
    Subject s;
    QCOMPARE(s.is(name.constData()), expected);
    QVERIFY(!s.is(nullptr));

    Generic latin("X-\xE9");
    QVERIFY(latin.is("X-\xE9"));
    QVERIFY(!latin.is("X-\xC9"));
}

// The names of the typed classes are told apart by the class, the others by their bytes: a
// Generic that carries a typed class's name still is that header.
void BaseTest::isAcrossClassesAndGenerics()
{
    Subject subject;
    To to;
    Generic genericSubject("SUBJECT");
    QVERIFY(subject.is(Subject::staticType()));
    QVERIFY(!subject.is(To::staticType()));
    QVERIFY(!to.is(Subject::staticType()));
    QVERIFY(genericSubject.is(Subject::staticType()));
    QVERIFY(subject.is(genericSubject.type()));
    QVERIFY(!to.is(genericSubject.type()));
    QVERIFY(!Generic("X-Subject").is(Subject::staticType()));
}

void BaseTest::isMimeHeader_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("expected");
    QTest::newRow("Content-ID") << QByteArray("Content-ID") << true;
    QTest::newRow("unknown content-foo") << QByteArray("content-foo") << true;
    QTest::newRow("prefix alone") << QByteArray("Content-") << true;
    QTest::newRow("MIME-Version") << QByteArray("MIME-Version") << false;
    QTest::newRow("shorter than the prefix") << QByteArray("Content") << false;
    QTest::newRow("empty") << QByteArray("") << false;
}

void BaseTest::isMimeHeader()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, expected);
    Generic g(name.constData());
    QCOMPARE(g.isMimeHeader(), expected);
    QVERIFY(ContentDescription().isMimeHeader());
    QVERIFY(!Subject().isMimeHeader());
}

// A name set by a caller cannot end the header line.
void BaseTest::nameLineBreaksBlanked()
{
    Generic g("X-A\r\nBcc", -1);
    g.from7BitString(QByteArray("v"));
    QCOMPARE(g.as7BitString(true), QByteArray("X-A  Bcc: v"));
}

void BaseTest::rfc2047Charset()
{
    // Without a charset of its own a value is written in UTF-8, and that is what is reported.
    Subject s;
    QCOMPARE(s.rfc2047Charset(), QByteArray("UTF-8"));
    s.fromUnicodeString(QStringLiteral("Gr\u00fc\u00dfe"), QByteArray());
    QCOMPARE(s.rfc2047Charset(), QByteArray("UTF-8"));
    QCOMPARE(s.as7BitString(false).left(8).toUpper(), QByteArray("=?UTF-8?"));
    s.setRFC2047Charset("iso-8859-1");
    QCOMPARE(s.rfc2047Charset(), QByteArray("ISO-8859-1"));
    QCOMPARE(s.as7BitString(false).left(13), QByteArray("=?ISO-8859-1?"));
    s.setRFC2047Charset(QByteArray());
    QCOMPARE(s.rfc2047Charset(), QByteArray("UTF-8"));
    // A name read from the wire is reported in the same canonical form as one that was set.
    s.from7BitString(QByteArray("=?iso-8859-1?q?Gr=FC=DFe?="));
    QCOMPARE(s.rfc2047Charset(), QByteArray("ISO-8859-1"));
    QCOMPARE(internCharsetName("iso-8859-15"), internCharsetName("ISO-8859-15"));
}

// The pointer form reads exactly the given bytes, also from the middle of a buffer.
void BaseTest::from7BitStringPointerLength()
{
    const QByteArray buffer("Subject: hello world\nX: y");
    Subject s;
    s.from7BitString(buffer.constData() + 9, 11);
    QCOMPARE(s.asUnicodeString(), QStringLiteral("hello world"));
}

QTEST_GUILESS_MAIN(BaseTest)
#include "base_test.moc"
