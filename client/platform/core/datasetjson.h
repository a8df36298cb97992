#pragma once

// Rows of JSON objects into a dataset, through its loader: each object one row, each
// member filling the field of exactly its name (case counts), members without a
// field and calculated fields left out, elements that are not objects adding no row.
// Both forms of the rows, the reply's text and a parsed array, give the same values:
//   text                    the field's lenient reading of the text (Field::setTextOrNull)
//   whole number            Field::setInteger; past the 64-bit range as a float
//   other number            Field::setDouble
//   true, false             Field::setBool
//   null, object, array     Null
// and a value that the field cannot take leaves it Null.

#include "platform/core/json.h"

#include <QByteArrayView>

class DatasetLoader;

namespace datasetjson {

// Reads the JSON array `rows`, UTF-8 text, in one pass, texts decoded straight into the
// fields' buffers; ill-formed UTF-8 reads as QString::fromUtf8 reads it, each byte that
// begins no character as U+FFFD. Throws ReplyError on text that is not a well-formed
// JSON array; the rows read before it stay in the loader. Returns the number of
// elements of the array, objects or not.
qsizetype load(DatasetLoader &loader, QByteArrayView rows);
// The same from a parsed array; anything else adds no row.
void load(DatasetLoader &loader, const Json &rows);

} // namespace datasetjson
