#pragma once

// The rows of a JSON array field (document lines, imported products or parties): an
// array of flat objects. They are counted and trimmed while they are parsed, so that an
// oversized array is refused before it is built and a request's memory stays within a
// few times its body: past `maxRows` the parse stops, members that the method does not
// read are never stored, and no row is an array or holds an object or array.

#include "reply.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace jsonrows {

// An import of products or parties takes at most this many rows in one request.
constexpr std::size_t MaxImportRows = 50000;
extern const char TooManyImportRows[];

struct Shape
{
    std::size_t maxRows;
    std::vector<std::string> members; // the members the method reads
};

enum class Status
{
    Read,
    Malformed, // not JSON, not an array, an array as a row, or a row with an object or array inside
    TooManyRows,
};

struct Rows
{
    Status status = Status::Malformed;
    Json array; // the rows when `status` is Read; each is whatever the array held (an object, or not)
};

Rows read(std::string_view text, const Shape &shape);

// The `name` of every row of one or more tables: the members a method reads.
template <class... Tables> std::vector<std::string> names(const Tables &...tables)
{
    std::vector<std::string> out;
    (..., [&] {
        for (const auto &row : tables)
            out.emplace_back(row.name);
    }());
    return out;
}

} // namespace jsonrows
