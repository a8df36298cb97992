#pragma once

// A product list reply of the size a large ledger sends ("data"."items" of
// Wspbase.getlist), and the product dataset of the forms that load it.

#include <QByteArray>

class Dataset;

namespace productreply {

// The whole reply as UTF-8 JSON, `rows` products; the same text on every call.
QByteArray make(int rows);

// `reply` with every character beyond ASCII written as "\u" escapes, as a service
// that escapes its replies sends it.
QByteArray escaped(const QByteArray &reply);

// Defines the fields of cds_spbase (closed, not yet loaded).
void defineFields(Dataset &dataset);

} // namespace productreply
