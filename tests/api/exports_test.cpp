// SPDX-License-Identifier: LGPL-2.1-or-later
// The shared library as an application sees it: the umbrella header is enough, and only the
// documented API is exported (the codec layer and the private helpers stay hidden).
#include <velmo/velmo.h>

#include <QTest>

#include <dlfcn.h>

// Uses the library through its one public header, then asks the dynamic linker which symbols it
// can find. Each row of the symbol table holds a mangled name and whether dlsym() should find it,
// so both missing exports and leaked internals fail a row.
class ExportsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void umbrellaHeaderIsEnough();
    void symbols_data();
    void symbols();
};

void ExportsTest::umbrellaHeaderIsEnough()
{
    Velmo::Message message;
    message.setContent("From: =?utf-8?q?J=C3=B6rg?= <j@example.org>\nSubject: hi\n\nbody\n");
    message.parse();
    QCOMPARE(message.from()->displayNames(), QStringList {QStringLiteral("Jörg")});
    QCOMPARE(QByteArray(VELMO_VERSION_STRING), QByteArray("5.24.4"));
}

void ExportsTest::symbols_data()
{
    QTest::addColumn<QByteArray>("symbol");
    QTest::addColumn<bool>("exported");
    // The names are mangled by the Itanium C++ ABI and include the parameter types, so a changed
    // signature needs a new string here.
    QTest::newRow("Content::parse") << QByteArray("_ZN5Velmo7Content5parseEv") << true;
    QTest::newRow("createHeader") << QByteArray("_ZN5Velmo7Headers12createHeaderERK10QByteArray") << true;
    QTest::newRow("MboxReader::next") << QByteArray("_ZN5Velmo10MboxReader4nextERNS_11MboxMessageE") << true;
    QTest::newRow("mbox splitter") << QByteArray("_ZN5Velmo12MboxSplitter4nextERNS_11MboxMessageE") << false;
    QTest::newRow("codec layer") << QByteArray("_ZN5Tarsk12base64DecodeERK10QByteArray") << false;
    QTest::newRow("charset cache") << QByteArray("_ZN5Velmo17internCharsetNameERK10QByteArray") << false;
    QTest::newRow("HTML to text") << QByteArray("_ZN5Velmo10htmlToTextERK7QString") << true;
    QTest::newRow("HTML tokenizer") << QByteArray("_ZN5Velmo4Html9Tokenizer4nextERNS0_5TokenE") << false;
    QTest::newRow("RFC 2047 writer") << QByteArray("_ZN5Velmo17encodeWordsInTextERK7QStringRK10QByteArraybi") << false;
}

void ExportsTest::symbols()
{
    QFETCH(QByteArray, symbol);
    QFETCH(bool, exported);
    // A null file name gives a handle for the program itself, and lookups through it also search
    // the shared libraries loaded with it.
    void *self = dlopen(nullptr, RTLD_NOW);
    QVERIFY(self);
    QCOMPARE(dlsym(self, symbol.constData()) != nullptr, exported);
}

QTEST_GUILESS_MAIN(ExportsTest)
#include "exports_test.moc"
