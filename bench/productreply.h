#pragma once

// A product list reply of the size a large ledger sends ("data"."items" of
// Wspbase.getlist), and the product dataset of the forms that load it.

#include <QByteArray>

class Dataset;

namespace productreply {

// The whole reply as UTF-8 JSON, `rows` products; the same text on every call.
QByteArray make(int rows);

// Defines the fields of cds_spbase (closed, not yet loaded).
void defineFields(Dataset &dataset);

} // namespace productreply
