// SPDX-License-Identifier: LGPL-2.1-or-later
// Inputs on which the header grammar once crashed or broke the rules of hostile input. Each row
// is the smallest input the fuzzer's finding reduced to, with what must come out of it.
#include <velmo/headerparsing.h>

#include <QTest>

#include <vector>

using namespace Velmo;

class RegressGrammarTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parameterList_data();
    void parameterList();
};

void RegressGrammarTest::parameterList_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("attribute");
    QTest::addColumn<QString>("value");

    // The reader chops one '*' off an attribute with a quoted value (RFC 2231 values are never
    // quoted); with two the attribute still looked extended, and its value was read as the
    // missing token: a null pointer handed to memchr, and the quoted text dropped.
    QTest::newRow("empty quoted value, attribute with two stars")
        << QByteArray("a**=\"\"") << QStringLiteral("a") << QString();
    QTest::newRow("quoted value, attribute with two stars")
        << QByteArray("a**=\"x y\"") << QStringLiteral("a") << QStringLiteral("x y");
    QTest::newRow("quoted continuation, attribute with two stars")
        << QByteArray("a*0*=us-ascii''x; a*1**=\"y\"") << QStringLiteral("a") << QStringLiteral("xy");
}

void RegressGrammarTest::parameterList()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, attribute);
    QFETCH(QString, value);
    // A buffer of the exact size, so that the sanitizer build sees a read past the end.
    const std::vector<char> buffer(input.cbegin(), input.cend());
    const char *cursor = buffer.data();
    const char *const end = cursor + buffer.size();
    QMap<QString, QString> result;
    QVERIFY(HeaderParsing::parseParameterList(cursor, end, result, false));
    QVERIFY(cursor == end);
    QVERIFY2(result.contains(attribute), qPrintable(QStringList(result.keys()).join(QLatin1Char(','))));
    QCOMPARE(result.value(attribute), value);
}

QTEST_GUILESS_MAIN(RegressGrammarTest)
#include "regress_grammar_test.moc"
