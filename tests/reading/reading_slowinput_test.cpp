// SPDX-License-Identifier: LGPL-2.1-or-later
// The reading helpers on hostile input of n and 4n units: each case must take about four times
// as long, not sixteen (TestSupport::measureGrowth).
#include "testsupport.h"

#include <velmo/flowedtext.h>
#include <velmo/htmltext.h>
#include <velmo/mailinglist.h>
#include <velmo/message.h>
#include <velmo/reports.h>
#include <velmo/threading.h>

#include <QTest>

#include <functional>

using namespace Velmo;

namespace {

// Where measureGrowth starts; it scales this down in sanitizer and memcheck runs.
constexpr int kUnits = 5000;

using Work = std::function<void()>;

// The work prepared by @p prepare for n and for 4 n units takes about four times as long, not
// sixteen (at most @p allowedRatio times); the preparing is not timed.
void verifyLinear(const std::function<Work(int)> &prepare, double allowedRatio = 6)
{
    // The inner closure returned by `prepare` is the whole of the timed work. Whatever a caller
    // wants left out of the measurement has to happen before that closure is returned.
    const auto growth = TestSupport::measureGrowth(
        kUnits, prepare, [](const Work &work) { work(); }, allowedRatio);
    // QVERIFY2 returns only from this helper when it fails, not from the test that called it. The
    // callers therefore make this call their last statement.
    QVERIFY2(growth.isLinear(), growth.report().constData());
}

// Puts `count` units after the head and then `count` tails, so the text grows in step with
// `count`. With `<div>`, 2 and `x<br>` it gives `<div><div>x<br>x<br>`: first the depth, then the
// content at full depth. An empty tail adds nothing.
QString html(const QString &head, const QString &unit, int count, const QString &tail = QString())
{
    return head + unit.repeated(count) + tail.repeated(count);
}

} // namespace

using Input = std::function<QString(int)>;
// Qt needs the metatype to carry this type through a test data column. The macro specialises a Qt
// template, so it has to stand outside the unnamed namespaces.
Q_DECLARE_METATYPE(Input)
using Items = std::function<QVector<ThreadItem>(int)>;
Q_DECLARE_METATYPE(Items)
using Bytes = TestSupport::Input; // its metatype is declared there

// Each test is paired with a `_data` function, and Qt Test runs it once for every row. The rows
// hold generators instead of finished inputs, because the sizes are only chosen while measuring;
// each generator must therefore grow in proportion to its argument.
class ReadingSlowInputTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void htmlToTextIsLinear_data();
    void htmlToTextIsLinear();
    void flowedIsLinear_data();
    void flowedIsLinear();
    void threadingIsLinear_data();
    void threadingIsLinear();
    void fieldsAreLinear_data();
    void fieldsAreLinear();
};

void ReadingSlowInputTest::htmlToTextIsLinear_data()
{
    QTest::addColumn<Input>("input");
    QTest::newRow("unclosed blocks") << Input(
        [](int n) { return html({}, QStringLiteral("<div>"), n, QStringLiteral("x<br>")); });
    QTest::newRow("deep quotes, many lines")
        << Input([](int n) { return html({}, QStringLiteral("<blockquote>"), n, QStringLiteral("x<br>")); });
    QTest::newRow("deep lists, many items")
        << Input([](int n) { return html({}, QStringLiteral("<ul>"), n, QStringLiteral("<li>x")); });
    QTest::newRow("deep lists, an item at every depth")
        << Input([](int n) { return html({}, QStringLiteral("<ol><li>x"), n); });
    // None of the n `</p>` has an open `<p>` to close, while n `<b>` stay open. A search through
    // all open elements for each end tag would cost n * n steps.
    QTest::newRow("unmatched end tags") << Input(
        [](int n) { return html({}, QStringLiteral("<b>"), n, QStringLiteral("</p>")); });
    // One single tag with n attributes, all with different names so that none repeats another.
    // `arg` fills both places of `%1`: i = 3 adds ` a3="&amp;3"`.
    QTest::newRow("many attributes") << Input([](int n) {
        QString s = QStringLiteral("<p");
        for (int i = 0; i < n; ++i) {
            s += QStringLiteral(" a%1=\"&amp;%1\"").arg(i);
        }
        return s + QStringLiteral(">x");
    });
    // Each unit comes close to `</script` but breaks off one letter early, so the script element
    // is never closed. Going back to the start after each near miss would be quadratic.
    QTest::newRow("script without end") << Input(
        [](int n) { return html(QStringLiteral("<script>"), QStringLiteral("</scrip</"), n); });
    // The space in `-- >` keeps `-->` from ever appearing, so no comment ends. Looking for the end
    // anew from every `<!--` would read the rest of the text n times.
    QTest::newRow("comment starts") << Input([](int n) { return html({}, QStringLiteral("<!-- -- >"), n); });
    QTest::newRow("links") << Input([](int n) { return html({}, QStringLiteral("<a href=u>t"), n); });
    // None of these references has a closing semicolon, and 99999999 lies above 1114111, the last
    // Unicode code point.
    QTest::newRow("references") << Input([](int n) { return html({}, QStringLiteral("&thetasy&#99999999&amp"), n); });
    QTest::newRow("less-than signs") << Input([](int n) { return html({}, QStringLiteral("< </ <! <?"), n); });
}

void ReadingSlowInputTest::htmlToTextIsLinear()
{
    QFETCH(Input, input);
    // The init capture builds the text while preparing, so the timed closure holds only the
    // conversion. Calling `input(units)` inside the inner braces would time the building of the
    // text too.
    verifyLinear([&](int units) { return [text = input(units)] { htmlToText(text); }; });
}

void ReadingSlowInputTest::flowedIsLinear_data()
{
    QTest::addColumn<Input>("input");
    QTest::newRow("soft lines") << Input([](int n) { return QStringLiteral("word ").repeated(n); });
    // The factor 20 leaves the ratio between both runs at four: n = 5000 gives 100,000 characters
    // and 4 n gives 400,000.
    QTest::newRow("one long word") << Input([](int n) { return QStringLiteral("x").repeated(20 * n); });
    // Only the first line carries the quote marks. For n = 3 the text is `>>> a `, followed by two
    // unquoted lines ` a `.
    QTest::newRow("deep quotes") << Input(
        [](int n) { return QString(n, QLatin1Char('>')) + QStringLiteral(" a \n").repeated(n); });
    // The same depth as above but without a line break, so the n quote marks and the n words share
    // one line.
    QTest::newRow("deep quotes, one long line")
        << Input([](int n) { return QString(n, QLatin1Char('>')) + QStringLiteral(" a").repeated(n); });
    QTest::newRow("spaces") << Input([](int n) { return QString(20 * n, QLatin1Char(' ')); });
}

void ReadingSlowInputTest::flowedIsLinear()
{
    QFETCH(Input, input);
    // The encoder gets the decoded form of the input, and the second decoding reads what the
    // encoder wrote. All three passes are timed together, so a quadratic step in one of them shows
    // in the sum.
    verifyLinear(
        [&](int units) { return [text = input(units)] { Flowed::decode(Flowed::encode(Flowed::decode(text))); }; });
}

namespace {

// Negative numbers give identifiers of their own: id(-3) is `-3@x`. Only id(0) and id(-0) are the
// same.
QByteArray id(int i) { return QByteArray::number(i) + "@x"; }

// Every item but the first names just its direct predecessor, so the input stays linear while the
// thread is n deep. Reversed, item 0 goes to the last place and each answer stands before the
// message it answers.
QVector<ThreadItem> chain(int n, bool reversed)
{
    QVector<ThreadItem> items(n);
    for (int i = 0; i < n; ++i) {
        ThreadItem &item = items[reversed ? n - 1 - i : i];
        item.messageId = id(i);
        if (i > 0) {
            item.references = {id(i - 1)};
        }
        item.subject = QStringLiteral("Re: same");
    }
    return items;
}

} // namespace

void ReadingSlowInputTest::threadingIsLinear_data()
{
    QTest::addColumn<Items>("items");
    QTest::addColumn<bool>("bySubject");
    QTest::newRow("reply chain") << Items([](int n) { return chain(n, false); }) << false;
    QTest::newRow("reply chain, newest first") << Items([](int n) { return chain(n, true); }) << true;
    // The first item names n identifiers that the items also name one by one. For n = 3 item 0
    // refers to `0@x 0@x -1@x -2@x`, item 1 to `-1@x` and item 2 to `-2@x`. No item has a negative
    // identifier, so those messages are missing, and item 0 also refers to itself.
    QTest::newRow("one long References, answers to missing messages") << Items([](int n) {
        QVector<ThreadItem> items(n);
        for (int i = 0; i < n; ++i) {
            items[0].references.append(id(-i));
            items[i].messageId = id(i);
            items[i].references.append(id(-i));
        }
        return items;
    }) << false;
    // For n = 4 item 0 refers to `1@x 0@x 1@x`, itself included, and item 3 to `0@x 1@x 4@x`,
    // where `4@x` is no item. The remainder closes a ring through all items, and the other
    // references cut across it.
    QTest::newRow("loops") << Items([](int n) {
        QVector<ThreadItem> items(n);
        for (int i = 0; i < n; ++i) {
            items[i].messageId = id(i);
            items[i].references = {id((i + 1) % n), id(i / 2), id(i + 1)};
        }
        return items;
    }) << false;
    // There are no references at all, so only the subjects can join these items; that is why this
    // row needs `bySubject` to be true.
    QTest::newRow("same subjects") << Items([](int n) {
        QVector<ThreadItem> items(n);
        for (int i = 0; i < n; ++i) {
            items[i].messageId = id(i);
            items[i].subject = i % 2 ? QStringLiteral("Re: same") : QStringLiteral("same");
        }
        return items;
    }) << true;
}

void ReadingSlowInputTest::threadingIsLinear()
{
    QFETCH(Items, items);
    QFETCH(bool, bySubject);
    // Threading looks every identifier up in hash tables that miss the caches more as they grow:
    // 4 n items take 5 to 7.5 times as long as n (from 5,000 to a million items), where a
    // quadratic step takes 16.
    verifyLinear([&](int units) { return [list = items(units), bySubject] { threadMessages(list, bySubject); }; }, 10);
}

// Report bodies and list fields: many fields, long folded values, brackets and comments that
// never close.
void ReadingSlowInputTest::fieldsAreLinear_data()
{
    QTest::addColumn<Bytes>("input");
    QTest::addColumn<bool>("isReport");
    // No empty line separates the n recipients, so only the repeated field names show where one
    // ends and the next begins.
    QTest::newRow("many recipients") << Bytes([](int n) {
        return QByteArray("Reporting-MTA: dns; x\n\n")
            + QByteArray("Final-Recipient: rfc822; a@x\nAction: failed\n").repeated(n);
    }) << true;
    // A line break followed by a space continues the field, so all n lines belong to one value.
    // Copying the value afresh for each added line would be quadratic.
    QTest::newRow("one long folded field")
        << Bytes([](int n) { return "Diagnostic-Code: smtp; x" + QByteArray("\n x").repeated(n); }) << true;
    // The text after each empty line is again a header that announces base64. Reading the whole
    // rest once for every announcement would be quadratic.
    QTest::newRow("nested base64 announcements")
        << Bytes([](int n) { return QByteArray("Content-Transfer-Encoding: base64\n\n").repeated(n); }) << true;
    QTest::newRow("list field: brackets")
        << Bytes([](int n) { return QByteArray("<mailto:a@x>, ").repeated(n); }) << false;
    // All n round brackets come before the n angle brackets and nothing is closed. A search for
    // the closing partner from each opening one runs to the end of the value in vain.
    QTest::newRow("list field: unclosed comments and brackets")
        << Bytes([](int n) { return QByteArray("(").repeated(n) + QByteArray("<").repeated(n); }) << false;
}

void ReadingSlowInputTest::fieldsAreLinear()
{
    QFETCH(Bytes, input);
    QFETCH(bool, isReport);
    // Report rows go through both report parsers, whichever kind the body resembles. The results
    // are dropped, since only the time counts here.
    const auto run = [isReport](const QByteArray &data) {
        if (isReport) {
            Reports::parseDeliveryStatus(data);
            Reports::parseDispositionNotification(data);
            return;
        }
        Message m;
        // The same data goes into two list fields of one header. It must not contain a line break
        // of its own, or the field would end early; the rows with `isReport` false keep to that.
        m.setContent("List-Post: " + data + "\nList-Id: " + data + "\n\nbody\n");
        m.parse();
        MailingList::fromMessage(&m);
    };
    // `run` is captured by value and brings its own copy of `isReport`, so the closure does not
    // depend on the locals of this test.
    verifyLinear([&](int units) { return [data = input(units), run] { run(data); }; });
}

// A QCoreApplication is enough, as nothing here needs a display. The moc include after it is
// required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(ReadingSlowInputTest)
#include "reading_slowinput_test.moc"
