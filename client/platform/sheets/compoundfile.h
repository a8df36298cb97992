#pragma once

// The compound file container (OLE2 structured storage) that .xls workbooks live in:
// a file of fixed-size sectors chained by a sector allocation table, holding named
// streams in a tree of directory entries. Only what a workbook needs: reading one
// stream of the root storage, and writing a file of a single stream.

#include <QByteArray>
#include <QStringView>

#include <optional>

class QIODevice;

namespace compoundfile {

// The stream `name` (compared without case) of the root storage of `file`; no value
// when `file` is no well-formed compound file or holds no such stream.
std::optional<QByteArray> readStream(const QByteArray &file, QStringView name);

// Writes a compound file with 512-byte sectors whose root storage holds the one
// stream `name`. A stream shorter than 4096 bytes would belong in the mini stream,
// which this writer does not make: the caller pads such a stream. False when `out`
// fails.
bool writeSingleStream(QIODevice &out, QStringView name, const QByteArray &stream);

} // namespace compoundfile
