/*
 * Parses a JSON array of rows through the parser's events and builds only what the Shape allows.
 * RowsReader tracks whether it is outside the array, in the array or in a row. It counts each
 * element of the array against maxRows and keeps only the members the shape names. A nested object
 * or array, binary data, or a value outside the array stops the parse with a status. read() then
 * reports Malformed when the parser failed or the text did not close its array, and hands over the
 * rows only on Read.
 */
#include "jsonrows.h"

#include <algorithm>
#include <utility>

namespace jsonrows {

const char TooManyImportRows[] = "导入的数据太多，请分批导入，每次最多50000行";

namespace {

// Builds the rows from the parser's events and stops the parse at the first thing that
// does not fit. Written against the events rather than with a parse callback: the callback
// parser looks through the whole array at the end of every row.
class RowsReader : public nlohmann::json_sax<Json>
{
public:
    explicit RowsReader(const Shape &shape) : m_shape(shape) {}

    Status status() const { return m_status; }
    Json takeRows() { return std::move(m_rows); }

    bool null() override { return value(nullptr); }
    bool boolean(bool v) override { return value(v); }
    bool number_integer(number_integer_t v) override { return value(v); }
    bool number_unsigned(number_unsigned_t v) override { return value(v); }
    bool number_float(number_float_t v, const string_t &) override { return value(v); }
    bool string(string_t &v) override { return value(std::move(v)); }
    bool binary(binary_t &) override { return stop(Status::Malformed); }

    // Objects are accepted only directly in the array. Each one is a row, counted before it is
    // pushed, so an object inside a row is refused.
    bool start_object(std::size_t) override
    {
        if (m_depth != InArray)
            return stop(Status::Malformed);
        if (!countRow())
            return false;
        m_rows.push_back(Json::object());
        m_depth = InRow;
        return true;
    }
    bool key(string_t &name) override
    {
        // This decides whether the member's value that follows is stored. A repeated key
        // overwrites the earlier value through operator[].
        m_keep = std::find(m_shape.members.begin(), m_shape.members.end(), name) != m_shape.members.end();
        m_key = std::move(name);
        return true;
    }
    bool end_object() override
    {
        m_depth = InArray;
        return true;
    }
    // Only the array itself may hold many values: rows are objects, members plain values.
    bool start_array(std::size_t) override
    {
        // m_opened refuses a second array, whether it is nested or follows the first.
        if (m_depth != Outside || m_opened)
            return stop(Status::Malformed);
        m_opened = true;
        m_depth = InArray;
        return true;
    }
    bool end_array() override
    {
        m_depth = Outside;
        return true;
    }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override
    {
        return stop(Status::Malformed);
    }

    // A truncated text such as "[{" ends with m_depth at InRow, so it is not finished.
    bool finished() const { return m_status == Status::Read && m_opened && m_depth == Outside; }

private:
    enum Depth
    {
        Outside,
        InArray,
        InRow,
    };

    bool value(Json v)
    {
        switch (m_depth) {
        case Outside:
            return stop(Status::Malformed);
        case InArray:
            if (!countRow())
                return false;
            m_rows.push_back(std::move(v));
            return true;
        case InRow:
            // Members the shape does not name are read and dropped. A plain value placed directly
            // in the array counts as a row too.
            if (m_keep)
                m_rows.back()[m_key] = std::move(v);
            return true;
        }
        return false;
    }
    // With maxRows 50000, the 50001st element sets TooManyRows and returns false, which stops the
    // parse.
    bool countRow() { return ++m_count <= m_shape.maxRows || stop(Status::TooManyRows); }
    bool stop(Status status)
    {
        // Only the first reason for a stop is kept.
        if (m_status == Status::Read)
            m_status = status;
        return false;
    }

    const Shape &m_shape;
    Status m_status = Status::Read;
    Json m_rows = Json::array();
    Depth m_depth = Outside;
    bool m_opened = false;
    std::size_t m_count = 0;
    std::string m_key;
    bool m_keep = false;
};

} // namespace

Rows read(std::string_view text, const Shape &shape)
{
    RowsReader reader(shape);
    const bool parsed = Json::sax_parse(text, &reader);
    Rows result;
    result.status = reader.status();
    // A status already set by the reader wins over the parser's result.
    if (result.status == Status::Read && !(parsed && reader.finished()))
        result.status = Status::Malformed;
    if (result.status == Status::Read)
        result.array = reader.takeRows();
    return result;
}

} // namespace jsonrows
