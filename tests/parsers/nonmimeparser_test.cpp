// SPDX-License-Identifier: LGPL-2.1-or-later
#include "parsers/nonmimeparser.h"
#include "testsupport.h"

#include <velmo/util.h>

#include <QTest>

using namespace Velmo::Parser;
using TestSupport::uuencodeLines;
using TestSupport::yencCorpusFile;
using TestSupport::yencEncode;

namespace {

// Finds uuencoded and yEnc files in plain message text and checks the blocks, their names and
// types, the text left over and the part numbers. Most tables share the columns of
// addScanColumns(), and verifyScan() runs the parser and compares them, whichever of the two
// formats it reads. Separate tests cover several files in one body, damaged or oversized input,
// running time, and real articles from a corpus. findBytes() and mimeTypeFromExtension(), on which
// the results rest, have tables of their own.
QByteArray sampleFile(int size)
{
    QByteArray data;
    for (int i = 0; i < size; ++i) {
        // 7 is odd, so the values run through all 256 bytes before they repeat, which gives the
        // encoders every kind of byte once the size reaches 256.
        data += char((i * 7 + 3) & 0xff);
    }
    return data;
}

// 20 full lines and a short one, as in a small image.
const QByteArray fileData = sampleFile(20 * 45 + 17);
// Has to stay below fileData: objects at namespace scope in one source file are initialised in the
// order of their definition.
const QByteArray fileLines = uuencodeLines(fileData);

// The columns of a table of scans, behind those of the source: what the parser finds, the one
// block it finds (its name and bytes), the text around it and the part numbers.
void addScanColumns()
{
    // For a row with nothing found, name and block are left empty and are not compared, plainText
    // is the whole source and both numbers are -1.
    QTest::addColumn<bool>("found");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<QByteArray>("plainText");
    QTest::addColumn<int>("partNumber");
    QTest::addColumn<int>("partCount");
}

// Runs @p parser and compares what it finds with the row's columns of addScanColumns().
void verifyScan(NonMimeParser &parser)
{
    QFETCH(bool, found);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, block);
    QFETCH(QByteArray, plainText);
    QFETCH(int, partNumber);
    QFETCH(int, partCount);
    QCOMPARE(parser.parse(), found);
    QCOMPARE(parser.plainText(), plainText);
    QCOMPARE(parser.partNumber(), partNumber);
    QCOMPARE(parser.partCount(), partCount);
    // A source is partial only if both numbers are known and there is more than one part: 2 of 3
    // is partial, 1 of 1 and -1 of -1 are not.
    QCOMPARE(parser.isPartial(), partNumber >= 0 && partCount >= 0 && partCount != 1);
    if (!found) {
        QVERIFY(parser.blocks().isEmpty());
        return;
    }
    QCOMPARE(parser.blockNames(), QList<QByteArray> {name});
    // The expected type comes from the function the mimeType() rows test, so this checks only that
    // the parser applies it to the block's name.
    QCOMPARE(parser.blockTypes(), QList<QByteArray> {mimeTypeFromExtension(name)});
    QCOMPARE(parser.blocks(), QList<QByteArray> {block});
}

} // namespace

class NonMimeParserTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void findBytesAtEveryOffset_data();
    void findBytesAtEveryOffset();
    void mimeType_data();
    void mimeType();
    void uuencode_data();
    void uuencode();
    void uuencodeTwoFiles();
    void uuencodeIncompleteWithoutSubject();
    void uuencodeHugeBodiesAreLinear_data();
    void uuencodeHugeBodiesAreLinear();
    void yenc_data();
    void yenc();
    void yencEscapesAndLineEnds();
    void yencHostileInput();
    void yencCorpusSimple();
    void yencCorpusJoystick();
    void yencCorpusStateChanges();
};

// The needles of the recognisers at every offset of text around the 16 bytes that a search may
// take at a time, behind decoys that share the needle's first and last byte, and cut off by the
// end of the text.
void NonMimeParserTest::findBytesAtEveryOffset_data()
{
    QTest::addColumn<QByteArray>("needle");
    QTest::addColumn<QByteArray>("decoy");
    QTest::newRow("yEnc begin line") << QByteArray("=ybegin ") << QByteArray("=ybegun ");
    QTest::newRow("uuencode begin line") << QByteArray("begin ") << QByteArray("bogus ");
    QTest::newRow("uuencode end line") << QByteArray("\nend") << QByteArray("\nand");
    // The decoy is only the needle's first byte. At offset 1 the text reads "==y", where a search
    // that skips too far after the first '=' would miss the match.
    QTest::newRow("two bytes") << QByteArray("=y") << QByteArray("=");
}

void NonMimeParserTest::findBytesAtEveryOffset()
{
    QFETCH(QByteArray, needle);
    QFETCH(QByteArray, decoy);
    for (int at = 0; at <= 70; ++at) {
        QByteArray text(at, 'x');
        // Replacing bytes by a decoy of the same size keeps the text at exactly "at" bytes, so the
        // needle still begins there. The condition keeps decoys from reaching beyond the text.
        for (int i = 0; i + decoy.size() <= at; i += 7) {
            text.replace(i, decoy.size(), decoy);
        }
        // The tail of 0 to 18 bytes varies the distance between the needle and the end, so matches
        // fall both in the middle of a haystack and right at its end.
        const QByteArray haystack = text + needle + QByteArray(at % 19, 'x');
        QCOMPARE(findBytes(haystack, needle.constData()), at);
        // The start offset is inclusive: a search from the match itself finds it, and one from the
        // next byte finds nothing, as the needle occurs once.
        QCOMPARE(findBytes(haystack, needle.constData(), at), at);
        QCOMPARE(findBytes(haystack, needle.constData(), at + 1), -1);
        // With its last byte cut off the needle must not be found, which would also catch a
        // comparison running past the end of the text.
        QCOMPARE(findBytes(text + needle.left(needle.size() - 1), needle.constData()), -1);
    }
}

// The extension is what follows the last dot, in any case of letters. An unknown, empty or missing
// one gives application/octet-stream, so callers get a type for every name here.
void NonMimeParserTest::mimeType_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("type");
    QTest::newRow("jpg") << QByteArray("a.jpg") << QByteArray("image/jpeg");
    QTest::newRow("mixed case Jpeg") << QByteArray("x.Jpeg") << QByteArray("image/jpeg");
    QTest::newRow("last dot counts") << QByteArray("x.tar.gif") << QByteArray("image/gif");
    QTest::newRow("png") << QByteArray("p.PNG") << QByteArray("image/png");
    QTest::newRow("tif") << QByteArray("t.tif") << QByteArray("image/tiff");
    QTest::newRow("xpm") << QByteArray("i.xpm") << QByteArray("image/x-xpixmap");
    QTest::newRow("xbm") << QByteArray("i.xbm") << QByteArray("image/x-xbitmap");
    QTest::newRow("bmp") << QByteArray("i.bmp") << QByteArray("image/bmp");
    QTest::newRow("c source") << QByteArray("main.c") << QByteArray("text/plain");
    QTest::newRow("cpp source") << QByteArray("main.cpp") << QByteArray("text/plain");
    QTest::newRow("asc") << QByteArray("key.asc") << QByteArray("text/plain");
    QTest::newRow("htm") << QByteArray("index.htm") << QByteArray("text/html");
    QTest::newRow("unknown extension") << QByteArray("a.zip") << QByteArray("application/octet-stream");
    QTest::newRow("no extension") << QByteArray("README") << QByteArray("application/octet-stream");
    QTest::newRow("empty name") << QByteArray() << QByteArray("application/octet-stream");
    QTest::newRow("trailing dot") << QByteArray("a.") << QByteArray("application/octet-stream");
}

void NonMimeParserTest::mimeType()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, type);
    QCOMPARE(mimeTypeFromExtension(name), type);
}

void NonMimeParserTest::uuencode_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QByteArray>("subject");
    addScanColumns();

    // The begin and end lines belong neither to the block nor to the text. The block itself stays
    // encoded, since the parser only locates it.
    const QByteArray complete = "hello\nbegin 644 a.jpg\n" + fileLines + "end\nbye\n";
    QTest::newRow("complete block between text") << complete << QByteArray("pictures") << true << QByteArray("a.jpg")
                                                 << fileLines << QByteArray("hello\nbye\n") << -1 << -1;

    // Without an end line the subject decides. Part numbers in it make this a piece of a larger
    // file, and the block then runs to the end of the source, "bye" included.
    const QByteArray noEnd = "hello\nbegin 644 a.jpg\n" + fileLines + "bye\n";
    QTest::newRow("no end line, subject with part numbers")
        << noEnd << QByteArray("pictures [3/7]") << true << QByteArray("a.jpg") << fileLines + "bye\n"
        << QByteArray("hello\n") << 3 << 7;
    // A subject that is present but has no part numbers speaks against a split file, so the source
    // stays text unchanged.
    QTest::newRow("no end line, subject without part numbers")
        << noEnd << QByteArray("pictures") << false << QByteArray() << QByteArray() << noEnd << -1 << -1;

    // 10 full lines are too few to accept data without an end line, even with part numbers in the
    // subject, while the 20 of the rows above are enough. The numbers are then not reported
    // either. The next row has the same data with an end line, and there it is accepted.
    const QByteArray fewLines = uuencodeLines(sampleFile(10 * 45));
    QTest::newRow("no end line, fewer than 15 full lines")
        << "begin 644 a.jpg\n" + fewLines << QByteArray("[3/7]") << false << QByteArray() << QByteArray()
        << "begin 644 a.jpg\n" + fewLines << -1 << -1;
    QTest::newRow("complete block with few full lines")
        << "begin 644 f.bin\n" + fewLines + "end\n"
        << QByteArray() << true << QByteArray("f.bin") << fewLines << QByteArray() << -1 << -1;

    QTest::newRow("end line last, without LF") << "text\nbegin 600 a.gif\n" + fileLines + "end" << QByteArray() << true
                                               << QByteArray("a.gif") << fileLines << QByteArray("text\n") << -1 << -1;

    const QByteArray inParagraph = "see begin 644 a.jpg\n" + fileLines + "end\n";
    QTest::newRow("begin inside a paragraph is no begin line")
        << inParagraph << QByteArray("no numbers") << false << QByteArray() << QByteArray() << inParagraph << -1 << -1;

    // A later article of a split file starts directly with data. With numbers in the subject it is
    // taken as a block without a name, and its end line still separates the trailer from it.
    const QByteArray middle = uuencodeLines(sampleFile(30 * 45)) + "end\ntrailer\n";
    QTest::newRow("middle article: data without begin line")
        << middle << QByteArray("Re: file (2/3)") << true << QByteArray() << uuencodeLines(sampleFile(30 * 45))
        << QByteArray("trailer\n") << 2 << 3;

    QTest::newRow("begin line without LF")
        << QByteArray("text\nbegin 644 a.jpg") << QByteArray() << false << QByteArray() << QByteArray()
        << QByteArray("text\nbegin 644 a.jpg") << -1 << -1;

    // The name may be missing from the begin line. The block is then found with an empty name and
    // gets the fallback type.
    const QByteArray shortBegin = "begin 644\n" + fileLines + "end\n";
    QTest::newRow("begin line without name")
        << shortBegin << QByteArray() << true << QByteArray() << fileLines << QByteArray() << -1 << -1;

    // A full line starts with 'M', the length character for 45 bytes. The only data line here
    // starts with '#', which stands for 3 bytes, so even begin and end lines do not make this a
    // block.
    const QByteArray noFullLines = QByteArray("begin 644 a.txt\n#0V%T\n`\nend\n");
    QTest::newRow("no line starts with M")
        << noFullLines << QByteArray() << false << QByteArray() << QByteArray() << noFullLines << -1 << -1;

    // The lines of words outnumber the full lines, so the block is given up although begin and end
    // lines are both there.
    QByteArray chatty = "begin 644 a.jpg\n" + fileLines.left(61 * 3);
    for (int i = 0; i < 12; ++i) {
        chatty += "some words\n";
    }
    chatty += "end\n";
    QTest::newRow("too many lines that are not full")
        << chatty << QByteArray() << false << QByteArray() << QByteArray() << chatty << -1 << -1;

    // The explicit length keeps the NUL in the literal. What follows it stays in the text,
    // although it would be a complete block elsewhere.
    const QByteArray afterNul = QByteArray("x\0y\n", 4) + "begin 644 a.jpg\n" + fileLines + "end\n";
    QTest::newRow("begin line after a NUL byte is not searched")
        << afterNul << QByteArray("none") << false << QByteArray() << QByteArray() << afterNul << -1 << -1;

    const QByteArray emptyBlock = QByteArray("begin 644 a.jpg\nend\n");
    QTest::newRow("end right after begin")
        << emptyBlock << QByteArray() << false << QByteArray() << QByteArray() << emptyBlock << -1 << -1;
}

void NonMimeParserTest::uuencode()
{
    QFETCH(QByteArray, source);
    QFETCH(QByteArray, subject);
    UUEncoded parser(source, subject);
    verifyScan(parser);
}

void NonMimeParserTest::uuencodeTwoFiles()
{
    // Only three full lines and one short one, which is enough for a later block as long as it has
    // its end line.
    const QByteArray second = uuencodeLines(sampleFile(3 * 45 + 1));
    const QByteArray source
        = "one\nbegin 644 a.png\n" + fileLines + "end\ntwo\nbegin 755 b.txt\n" + second + "end\nthree\n";
    // The numbers 1/1 name a single part, so the result must not count as partial.
    UUEncoded parser(source, QByteArray("files 1/1"));
    QVERIFY(parser.parse());
    QCOMPARE(parser.blocks(), (QList<QByteArray> {fileLines, second}));
    QCOMPARE(parser.blockNames(), (QList<QByteArray> {"a.png", "b.txt"}));
    QCOMPARE(parser.blockTypes(), (QList<QByteArray> {"image/png", "text/plain"}));
    QCOMPARE(parser.plainText(), QByteArray("one\ntwo\nthree\n"));
    QVERIFY(!parser.isPartial());

    // A later block must be complete: a second one without end line stays text.
    const QByteArray open = "begin 644 a.png\n" + fileLines + "end\nbegin 644 b.png\n" + fileLines;
    UUEncoded openParser(open, QByteArray());
    QVERIFY(openParser.parse());
    QCOMPARE(openParser.blocks().size(), 1);
    // Only the first block is cut out, with its begin and end lines. The open one is left byte for
    // byte, its begin line included.
    QCOMPARE(openParser.plainText(), "begin 644 b.png\n" + fileLines);
}

void NonMimeParserTest::uuencodeIncompleteWithoutSubject()
{
    // Without any subject an incomplete first block is taken as a whole file.
    const QByteArray source = "begin 644 a.jpg\n" + fileLines;
    UUEncoded parser(source, QByteArray());
    QVERIFY(parser.parse());
    // value(0) gives an empty array if there is no block, so a failure shows as a difference and
    // not as an access out of range.
    QCOMPARE(parser.blocks().value(0), fileLines);
    QVERIFY(!parser.isPartial());
    QCOMPARE(parser.plainText(), QByteArray());
}

void NonMimeParserTest::uuencodeHugeBodiesAreLinear_data()
{
    using TestSupport::repeating;
    QTest::addColumn<TestSupport::Input>("source");
    QTest::addColumn<int>("units");
    QTest::addColumn<bool>("complete"); // every unit is one whole block

    // No line here is a candidate, so this row measures the plain search for a begin line through
    // about 2.4 MB when the unit count is 30000.
    QTest::newRow("lines without begin line") << repeating(QByteArray(80, 'a') + '\n') << 30000 << false;
    // Each line is a candidate. Looking from each one through the rest of the body for data or an
    // end line would take quadratic time.
    QTest::newRow("only begin lines") << repeating("begin 644\n") << 250000 << false;
    // Each repetition adds two lines that are not full, so the block is soon no uuencode.
    const QByteArray beginWithData = "begin 644 f\n" + fileLines;
    // The two lines are the short last data line and the begin line of the next repetition. This
    // matters for the result as well: with an empty subject, an open first block would otherwise
    // be accepted.
    QTest::newRow("begin lines with data, never an end") << repeating(beginWithData) << 5000 << false;
    const QByteArray fullLine = "M" + QByteArray(60, '!') + "\n";
    QTest::newRow("many small complete blocks")
        << repeating("begin 644 f\n" + fullLine + fullLine + "end\n") << 20000 << true;
}

void NonMimeParserTest::uuencodeHugeBodiesAreLinear()
{
    QFETCH(TestSupport::Input, source);
    QFETCH(int, units);
    QFETCH(bool, complete);
    const auto growth = TestSupport::measureGrowth(units, source, [complete](const QByteArray &body) {
        UUEncoded parser(body, QByteArray());
        QCOMPARE(parser.parse(), complete);
        // The function is given only the body, so the expected number of blocks is counted from
        // its end lines.
        QCOMPARE(parser.blocks().size(), complete ? int(body.count("\nend\n")) : 0);
    });
    QVERIFY2(growth.isLinear(), growth.report().constData());
}

void NonMimeParserTest::yenc_data()
{
    QTest::addColumn<QByteArray>("source");
    addScanColumns();

    const QByteArray abc = yencEncode("abc");
    // The name runs to the end of the header line and may contain blanks, as "x y.txt" does.
    // Header, data and trailer lines all vanish from the text.
    QTest::newRow("one file between text")
        << "before\n=ybegin line=128 size=3 name=x y.txt\n" + abc + "\n=yend size=3\nafter\n"
        << true << QByteArray("x y.txt") << QByteArray("abc") << QByteArray("before\nafter\n") << -1 << -1;
    // Header size, trailer size and the number of decoded bytes have to agree. This row and the
    // next two break one of these each time, and the source then stays text as a whole.
    const QByteArray wrongSize = "=ybegin line=128 size=3 name=x y.txt\n" + abc + "\n=yend size=4\n";
    QTest::newRow("trailer size differs")
        << wrongSize << false << QByteArray() << QByteArray() << wrongSize << -1 << -1;
    const QByteArray shortData = "=ybegin line=128 size=4 name=f\n" + abc + "\n=yend size=4\n";
    QTest::newRow("fewer bytes than the size")
        << shortData << false << QByteArray() << QByteArray() << shortData << -1 << -1;
    const QByteArray longData = "=ybegin line=128 size=2 name=f\n" + abc + "\n=yend size=2\n";
    QTest::newRow("more bytes than the size")
        << longData << false << QByteArray() << QByteArray() << longData << -1 << -1;
    // The name and the line length are both required in the header, and the line length must be a
    // number, although the data alone could be decoded without them.
    const QByteArray noName = "=ybegin line=128 size=3\n" + abc + "\n=yend size=3\n";
    QTest::newRow("no name") << noName << false << QByteArray() << QByteArray() << noName << -1 << -1;
    const QByteArray noLine = "=ybegin size=3 name=f\n" + abc + "\n=yend size=3\n";
    QTest::newRow("no line value") << noLine << false << QByteArray() << QByteArray() << noLine << -1 << -1;
    const QByteArray notDigits = "=ybegin line=x size=3 name=f\n" + abc + "\n=yend size=3\n";
    QTest::newRow("line value is no number")
        << notDigits << false << QByteArray() << QByteArray() << notDigits << -1 << -1;
    const QByteArray inText = "say =ybegin line=128 size=3 name=f\n" + abc + "\n=yend size=3\n";
    QTest::newRow("=ybegin not at a line start")
        << inText << false << QByteArray() << QByteArray() << inText << -1 << -1;
    // A yEnc trailer needs its line end, unlike the end line of a uuencoded block, which may close
    // the source without one.
    const QByteArray noTrailerLf = "=ybegin line=128 size=3 name=f\n" + abc + "\n=yend size=3";
    QTest::newRow("trailer without LF") << noTrailerLf << false << QByteArray() << QByteArray() << noTrailerLf << -1
                                        << -1;
    const QByteArray truncated = "=ybegin line=128 size=3 name=f\n" + abc;
    QTest::newRow("no trailer") << truncated << false << QByteArray() << QByteArray() << truncated << -1 << -1;
    const QByteArray headerOnly = QByteArray("=ybegin line=128 size=3 name=f");
    QTest::newRow("header line without LF")
        << headerOnly << false << QByteArray() << QByteArray() << headerOnly << -1 << -1;

    // The part ends at byte 3 of a file of 3 bytes, so it is the last one and the count is 1. The
    // result is therefore not partial.
    QTest::newRow("part holding the whole file")
        << "=ybegin part=1 line=128 size=3 name=f.bin\n=ypart begin=1 end=3\n" + abc + "\n=yend size=3\n"
        << true << QByteArray("f.bin") << QByteArray("abc") << QByteArray() << 1 << 1;
    // Positions in the part line count from 1 and include both ends: 4 to 6 are 3 bytes. The
    // trailer gives the size of the part, not the 9 bytes of the file.
    QTest::newRow("second of three parts")
        << "=ybegin part=2 total=3 line=128 size=9 name=f.bin\n=ypart begin=4 end=6\n" + abc + "\n=yend size=3 part=2\n"
        << true << QByteArray("f.bin") << QByteArray("abc") << QByteArray() << 2 << 3;
    // Without a total, the count is deduced from the end position. Byte 6 of 9 leaves something
    // for at least one more part, so part 2 gives a count of 3.
    QTest::newRow("part without total counts one more")
        << "=ybegin part=2 line=128 size=9 name=f.bin\n=ypart begin=4 end=6\n" + abc + "\n=yend size=3\n"
        << true << QByteArray("f.bin") << QByteArray("abc") << QByteArray() << 2 << 3;
    // Here the part ends at byte 9 of 9, so it is the last, and its own number is the count.
    QTest::newRow("last part without total")
        << "=ybegin part=3 line=128 size=9 name=f.bin\n=ypart begin=7 end=9\n" + abc + "\n=yend size=3\n"
        << true << QByteArray("f.bin") << QByteArray("abc") << QByteArray() << 3 << 3;
    const QByteArray partWithoutEnd
        = "=ybegin part=2 line=128 size=9 name=f\n=ypart begin=4\n" + abc + "\n=yend size=3\n";
    QTest::newRow("part line without end")
        << partWithoutEnd << false << QByteArray() << QByteArray() << partWithoutEnd << -1 << -1;
}

void NonMimeParserTest::yenc()
{
    QFETCH(QByteArray, source);
    YENCEncoded parser(source);
    verifyScan(parser);
}

void NonMimeParserTest::yencEscapesAndLineEnds()
{
    // All 256 byte values, so that those yEnc must escape are among them: NUL, LF, CR and '='.
    QByteArray all;
    for (int i = 0; i < 256; ++i) {
        all += char(i);
    }
    const QByteArray encoded = yencEncode(all);
    QVERIFY(encoded.contains('='));

    // Lines of exactly eight bytes, or nine where an escape pair ends the line, with CR LF.
    QByteArray lines;
    int lineLength = 0;
    for (int i = 0; i < encoded.size(); ++i) {
        lines += encoded[i];
        ++lineLength;
        // An escape pair is never split over two lines. If '=' comes as the eighth byte, its
        // partner follows as the ninth and only then the line ends.
        if (encoded[i] == '=') {
            lines += encoded[++i];
            ++lineLength;
        }
        if (lineLength >= 8) {
            lines += "\r\n";
            lineLength = 0;
        }
    }
    // Blanks and a CR at the end of the header and trailer lines must be dropped, or the name
    // would be "all.bin " and the size no number.
    const QByteArray crlf = "=ybegin line=8 size=256 name=all.bin \r\n" + lines + "\r\n=yend size=256 \r\n";
    YENCEncoded parser(crlf);
    QVERIFY(parser.parse());
    QCOMPARE(parser.blocks().value(0), all);
    QCOMPARE(parser.blockNames().value(0), QByteArray("all.bin"));

    // A CR inside a line is no line end of the format.
    YENCEncoded strayCr("=ybegin line=128 size=3 name=f\na\rbc\n=yend size=3\n");
    QVERIFY(!strayCr.parse());

    // An escape as the last byte of the source.
    YENCEncoded danglingEscape("=ybegin line=128 size=3 name=f\nab=");
    // There is no byte behind the '=' to decode, and no trailer, so the block is given up.
    QVERIFY(!danglingEscape.parse());
}

void NonMimeParserTest::yencHostileInput()
{
    // Sizes far beyond the data must neither allocate them nor overflow.
    YENCEncoded huge("=ybegin line=128 size=99999999999999999999 name=f\nabc\n=yend size=99999999999999999999\n");
    QVERIFY(!huge.parse());
    // The range from 9 to 2 would have a length of 2 - 9 + 1 = -6, which must not be used as a
    // size.
    YENCEncoded negative("=ybegin part=1 line=128 size=5 name=f\n=ypart begin=9 end=2\nabc\n=yend size=3\n");
    QVERIFY(!negative.parse());
    // A file of 0 bytes is valid in yEnc: the parse succeeds with one empty block. An empty
    // uuencoded block, by contrast, is not accepted.
    YENCEncoded empty("=ybegin line=128 size=0 name=empty\n=yend size=0\n");
    QVERIFY(empty.parse());
    QCOMPARE(empty.blocks().value(0), QByteArray());

    const QByteArray small = "=ybegin line=128 size=3 name=f\n" + yencEncode("abc") + "\n=yend size=3\n";
    const int count = TestSupport::scaled(200000);
    // Blocks follow each other directly here, so the search has to resume right behind a trailer
    // without missing the next header.
    YENCEncoded many(small.repeated(count));
    QVERIFY(many.parse());
    QCOMPARE(many.blocks().size(), count);
}

void NonMimeParserTest::yencCorpusSimple()
{
    REQUIRE_CORPUS();
    const QByteArray raw = yencCorpusFile(QStringLiteral("simple.msg"));
    QVERIFY(!raw.isEmpty());
    // The article's body starts behind the first empty line. The offset 2 skips the two LF, and
    // the unconverted article below needs 4 for CR LF twice.
    const QByteArray body = Velmo::CRLFtoLF(raw).mid(Velmo::CRLFtoLF(raw).indexOf("\n\n") + 2);
    YENCEncoded parser(body);
    QVERIFY(parser.parse());
    QCOMPARE(parser.blockNames(), QList<QByteArray> {"testfile.txt"});
    QCOMPARE(parser.blockTypes(), QList<QByteArray> {"text/plain"});
    QCOMPARE(parser.blocks().value(0).size(), 584);
    QCOMPARE(parser.plainText(), QByteArray("-- \n"));
    QVERIFY(!parser.isPartial());

    // The same article with its CR LF line ends kept.
    YENCEncoded crlf(raw.mid(raw.indexOf("\r\n\r\n") + 4));
    QVERIFY(crlf.parse());
    // CR LF line ends are no part of the data, so both forms must decode to the same bytes.
    QCOMPARE(crlf.blocks(), parser.blocks());
}

void NonMimeParserTest::yencCorpusJoystick()
{
    REQUIRE_CORPUS();
    const QByteArray expected = yencCorpusFile(QStringLiteral("joystick.jpg"));
    QVERIFY(!expected.isEmpty());
    // Both articles, once with their CR LF line ends converted and once as received.
    QByteArray joined;
    const QStringList articles {QStringLiteral("00000020.ntx"), QStringLiteral("00000021.ntx")};
    for (int part = 1; part <= articles.size(); ++part) {
        QByteArray block;
        // The order matters: the first pass stores the decoded block, and the second compares its
        // own result with it.
        for (bool convert : {true, false}) {
            const QByteArray raw = yencCorpusFile(articles.at(part - 1));
            // The whole article goes in, headers included, since the parser looks for the begin
            // line itself.
            YENCEncoded parser(convert ? Velmo::CRLFtoLF(raw) : raw);
            QVERIFY(parser.parse());
            QVERIFY(parser.isPartial());
            QCOMPARE(parser.partNumber(), part);
            QCOMPARE(parser.partCount(), 2);
            QCOMPARE(parser.blockNames(), QList<QByteArray> {"joystick.jpg"});
            QCOMPARE(parser.blockTypes(), QList<QByteArray> {"image/jpeg"});
            if (convert) {
                block = parser.blocks().value(0);
            } else {
                QVERIFY(parser.blocks().value(0) == block);
            }
        }
        // The parts are joined in the order of the article list, which works because part n is
        // expected in the n-th article.
        joined += block;
    }
    QCOMPARE(joined.size(), expected.size());
    QVERIFY(joined == expected);
}

void NonMimeParserTest::yencCorpusStateChanges()
{
    REQUIRE_CORPUS();
    const QByteArray raw = yencCorpusFile(QStringLiteral("state-changes.ntx"));
    QVERIFY(!raw.isEmpty());
    YENCEncoded parser(raw);
    QVERIFY(parser.parse());
    QCOMPARE(parser.blockNames().value(0), QByteArray("testfile.txt"));
    QCOMPARE(parser.blocks().value(0).size(), 584);
    // Lines that only resemble the start of a block must stay text: a lone '=' at the line start,
    // or "=ybegin" followed by something other than a blank. The real block in the same article is
    // still found.
    QVERIFY(parser.plainText().startsWith("= not yet\n"));
    QVERIFY(parser.plainText().contains("=ybeginx oops, not it!\n"));
}

QTEST_GUILESS_MAIN(NonMimeParserTest)
#include "nonmimeparser_test.moc"
