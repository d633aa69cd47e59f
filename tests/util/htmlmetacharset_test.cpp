// SPDX-License-Identifier: LGPL-2.1-or-later

// The charset an HTML document declares in a <meta> element, found as HTML's prescan finds it.

#include "util/htmlmetacharset.h"

#include <QTest>

using namespace Velmo;

// Feeds short HTML fragments to htmlMetaCharset as a pointer and a length, and compares the
// charset name it returns with the one the row expects. Qt Test calls charset once for each row
// that charset_data adds, so a new case needs only a new row. Where a fragment holds two
// declarations, they name different charsets, so the result tells which of them was taken.
class HtmlMetaCharsetTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void charset_data();
    void charset();
};

void HtmlMetaCharsetTest::charset_data()
{
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<QByteArray>("charset"); // empty: none

    QTest::newRow("charset attribute") << QByteArray("<html><head><meta charset=\"utf-8\">") << QByteArray("utf-8");
    QTest::newRow("unquoted, upper case") << QByteArray("<META CHARSET=KOI8-R>") << QByteArray("koi8-r");
    QTest::newRow("http-equiv and content")
        << QByteArray("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">")
        << QByteArray("windows-1251");
    QTest::newRow("content first, charset quoted in it")
        << QByteArray("<meta content=\"text/html; charset='iso-8859-2'\" http-equiv=content-type>")
        << QByteArray("iso-8859-2");
    // The first "charset" in the value is followed by a semicolon, so the search has to go on to
    // the second. Spaces around the equals sign are skipped and the next semicolon ends the name,
    // which leaves koi8-r without the x.
    QTest::newRow("a \"charset\" not followed by =")
        << QByteArray("<meta http-equiv=content-type content=\"charset; charset = koi8-r;x\">") << QByteArray("koi8-r");
    QTest::newRow("content without http-equiv declares nothing")
        << QByteArray("<meta content=\"text/html; charset=koi8-r\"><meta charset=utf-8>") << QByteArray("utf-8");
    QTest::newRow("the first attribute of a name counts")
        << QByteArray("<meta charset=koi8-r charset=utf-8>") << QByteArray("koi8-r");
    QTest::newRow("inside a comment") << QByteArray("<!-- <meta charset=koi8-r> --><meta charset=utf-8>")
                                      << QByteArray("utf-8");
    QTest::newRow("<!--> is a whole comment") << QByteArray("<!--><meta charset=koi8-r>") << QByteArray("koi8-r");
    QTest::newRow("inside another tag's attribute")
        << QByteArray("<div title=\"<meta charset=koi8-r>\"><meta charset=utf-8>") << QByteArray("utf-8");
    // Each construct before the meta has to be stepped over, the end tag with a space in it
    // included. The slash after "meta" ends the tag name just as a space would.
    QTest::newRow("doctype and processing instruction")
        << QByteArray("<!DOCTYPE html><?xml version=\"1.0\"?></p ><meta/charset=utf-8>") << QByteArray("utf-8");
    QTest::newRow("an unknown charset is passed over")
        << QByteArray("<meta charset=x-bogus><meta charset=iso-8859-7>") << QByteArray("iso-8859-7");
    // The comparison is case-sensitive: this result is expected in upper case, while the rows
    // above expect the declared name in lower case.
    QTest::newRow("UTF-16 is read as UTF-8") << QByteArray("<meta charset=utf-16le>") << QByteArray("UTF-8");
    QTest::newRow("metadata is no meta") << QByteArray("<metadata charset=koi8-r>") << QByteArray();
    QTest::newRow("an empty charset") << QByteArray("<meta http-equiv=content-type content=\"text/html; charset=\">")
                                      << QByteArray();
    QTest::newRow("cut off") << QByteArray("<meta charset") << QByteArray();
    QTest::newRow("an unclosed comment hides the rest") << QByteArray("<!-- <meta charset=utf-8>") << QByteArray();
    // The tag begins inside the limit but its value does not: 1010 spaces and the 14 bytes of
    // "<meta charset=" make exactly 1024.
    QTest::newRow("beyond the first 1024 bytes") << QByteArray(1010, ' ') + "<meta charset=koi8-r>" << QByteArray();
    // The length is given because the constructor would otherwise stop at the first zero byte. The
    // data ends in the middle of a possible tag name.
    QTest::newRow("no HTML") << QByteArray("\0\xff<\0<m", 6) << QByteArray();
}

void HtmlMetaCharsetTest::charset()
{
    QFETCH(QByteArray, html);
    QTEST(htmlMetaCharset(html.constData(), html.size()), "charset");
}

QTEST_GUILESS_MAIN(HtmlMetaCharsetTest)
#include "htmlmetacharset_test.moc"
