// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

// Recognisers for files carried inside plain text bodies without MIME: uuencoded blocks between
// "begin" and "end" lines, and yEnc blocks between "=ybegin" and "=yend". Each splits a body
// into the surrounding text and the files, names each file and guesses its MIME type, and
// reports the part numbers of a file posted in several articles. Internal to the library.

#include <QByteArray>
#include <QList>

namespace Velmo {
namespace Parser {

/** The first offset at or after @p from where @p needle (not empty) stands in @p haystack, or
 *  -1: QByteArray::indexOf, at about the speed of memchr. */
int findBytes(const QByteArray &haystack, const char *needle, int from = 0);

/** The MIME type that the extension of @p name suggests; "application/octet-stream" otherwise. */
QByteArray mimeTypeFromExtension(const QByteArray &name);

class NonMimeParser
{
public:
    explicit NonMimeParser(const QByteArray &source);
    virtual ~NonMimeParser();

    /** Runs the scan once; true when at least one block was found. */
    virtual bool parse() = 0;

    /** One article of a file posted in several. */
    bool isPartial() const;
    int partNumber() const;
    int partCount() const;
    /** The source without the recognised blocks. */
    QByteArray plainText() const;
    QList<QByteArray> blocks() const;
    QList<QByteArray> blockNames() const;
    QList<QByteArray> blockTypes() const;

protected:
    void appendBlock(const QByteArray &name, const QByteArray &block);
    /** Ends a scan that stopped at @p position: the rest of the source goes to the plain text.
     *  Returns whether any block was found. */
    bool finishScan(int position);

    const QByteArray m_source;
    QByteArray m_plainText;
    QList<QByteArray> m_blocks;
    QList<QByteArray> m_blockNames;
    QList<QByteArray> m_blockTypes;
    int m_partNumber = -1;
    int m_partCount = -1;

private:
    Q_DISABLE_COPY(NonMimeParser)
};

/** uuencoded files; @p subject, the raw "Subject" value, carries the part numbers as "n/m". */
class UUEncoded : public NonMimeParser
{
public:
    UUEncoded(const QByteArray &source, const QByteArray &subject);
    /** The blocks are the encoded lines of each file, without the begin line. */
    bool parse() override;

private:
    const QByteArray m_subject;
};

/** yEnc files; the blocks are the decoded bytes of each file. No checksum is verified. */
class YENCEncoded : public NonMimeParser
{
public:
    explicit YENCEncoded(const QByteArray &source);
    bool parse() override;
};

} // namespace Parser
} // namespace Velmo
