#pragma once

// Unit u_data: datasets filled from replies, and datasets as JSON text.

#include "platform/core/json.h"

#include <QString>

#include <memory>

class Dataset;

// A reply's rows read in full, aside from the dataset that shows them (checkRows): a
// handler reads every part of its reply before it changes its form, then hands them
// to JsonToDataset, which shows them without reading or copying them again.
class CheckedRows
{
public:
    CheckedRows(CheckedRows &&) noexcept;
    CheckedRows &operator=(CheckedRows &&) noexcept;
    ~CheckedRows();

    // The rows read, each element of the list one.
    int count() const;

private:
    friend CheckedRows checkRows(const Dataset &like, const json::RowList &items);
    friend bool JsonToDataset(Dataset *dataset, CheckedRows &&rows);
    explicit CheckedRows(std::unique_ptr<Dataset> rows);
    std::unique_ptr<Dataset> m_rows;
};

// Loads the array `items` of a reply into `dataset`, which is opened if need be and
// emptied first. Each element that is an object becomes a row: every member whose
// name is a field's exactly (case counts) fills that field, calculated fields are
// left to the calculation, other members are ignored; numbers, texts, true/false and
// null all load, and a value the field cannot take leaves that field Null. Texts are
// never cut. The grids repaint once at the end; the dataset is on its first row.
// The list as the reply's text (json::parseReply) is read in one pass; malformed
// text throws ReplyError and leaves the dataset open and empty. A handler of the
// request layer loads its checked reply's rows:
//     JsonToDataset(cds_list, reply.rows());
bool JsonToDataset(Dataset *dataset, const json::RowList &items);
// The same from a parsed array, for small lists; anything else than an array loads no row.
bool JsonToDataset(Dataset *dataset, const Json &items);
// Reads `items` as JsonToDataset does, into rows with the fields and the calculation of
// `like`, which stays as it is: ReplyError when the list is malformed or holds an element
// that is not an object, before a handler has changed its form. The handler then shows
// the rows:
//     CheckedRows rows = checkRows(*cds_list, reply.rows());
//     ... the rest of the reply read and shown ...
//     JsonToDataset(cds_list, std::move(rows));
CheckedRows checkRows(const Dataset &like, const json::RowList &items);
// Shows the rows that checkRows read in `dataset` (of the same fields), in place of all
// its rows, as the other forms of JsonToDataset do; `rows` is left empty.
bool JsonToDataset(Dataset *dataset, CheckedRows &&rows);
// The same for a parsed list: ReplyError unless it is an array of objects.
void checkRows(const Json &items);

// The document lines as a JSON array text: one object per row whose "d_spname" is
// neither Null nor empty, with every field but "id", "x" and "d_cbmoney", each a JSON
// string of the field's edit text (number fields in their display format). "" for a
// closed or empty dataset, "[]" when every row was skipped. The dataset is left on
// its first row.
QString DetailToJson(Dataset *dataset, const QString &unused = QString());
// The same with every field, skipping the rows whose first field is Null.
QString DatasetToJson(Dataset *dataset);
