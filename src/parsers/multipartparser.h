// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

// The split of a multipart body (RFC 2046 section 5.1.1) into preamble, body parts and epilogue.
// Internal to the library.

#include <QByteArray>
#include <QList>
#include <QVector>

namespace Velmo {
namespace Parser {

/**
 * Splits a multipart body with LF line ends at its delimiter lines: "--" and the boundary at the
 * start of a line, then "--" for the closing delimiter, then nothing but blanks, tabs or a CR up
 * to the end of the line.
 */
class MultipartParser
{
public:
    /** @p boundary must not be empty. */
    MultipartParser(const QByteArray &source, const QByteArray &boundary);

    /** Performs the split; true when at least one part was found. */
    bool parse();

    /** A range of the source: @p length bytes from offset @p begin. */
    struct Range
    {
        int begin;
        int length;
    };

    /** The parts as copies of their ranges of the source. */
    QList<QByteArray> parts() const;
    /** The ranges of the source that the parts are, in order, for callers that share the
     *  source's bytes instead of copying them. */
    QVector<Range> partRanges() const { return m_parts; }
    QByteArray preamble() const;
    QByteArray epilogue() const;
    /** True when anything stands in front of the first delimiter line, if only an empty line
     *  (an empty preamble); false when that line begins the source. */
    bool hasPreamble() const { return m_hasPreamble; }

private:
    enum LineKind { NotDelimiter, Delimiter, ClosingDelimiter };
    int nextDelimiter(int from) const;
    int nextCandidate(int from) const;
    LineKind lineKind(int pos) const;
    QByteArray copyOf(const Range &range) const;

    const QByteArray m_source;
    const QByteArray m_delimiter;
    // "\n" + delimiter and its failure function, set only when the boundary itself holds an LF.
    QByteArray m_pattern;
    QVector<int> m_failure;
    Range m_preamble {0, 0};
    Range m_epilogue {0, 0};
    QVector<Range> m_parts;
    bool m_hasPreamble = false;
};

} // namespace Parser
} // namespace Velmo
