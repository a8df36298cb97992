#pragma once

// The in-memory table behind every list, picker and document of the client: a
// fixed set of typed fields, rows that the service sent or the user typed, a
// cursor, and the signals that views (the data grid, sum lists) follow.
//
// Values are stored per field in typed columns (8 bytes a cell, texts as UTF-8 in
// one buffer per field), so a reply of 100,000 products costs little more than its
// own text. Rows live in slots that never move; a RowHandle names a slot and stays
// valid until that row is deleted, whatever is inserted, deleted or filtered around it.

#include <QDateTime>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

class Dataset;
class DatasetLoader;

// A misuse of a dataset (a missing field, a write outside edit mode) or a text
// that a field cannot take in strict mode.
class DatasetError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A row that stays findable while other rows come and go.
class RowHandle
{
public:
    RowHandle() = default;
    bool isNull() const { return m_slot == kNone; }
    bool operator==(const RowHandle &o) const { return m_slot == o.m_slot && m_generation == o.m_generation; }
    bool operator!=(const RowHandle &o) const { return !(*this == o); }

private:
    friend class Dataset;
    static constexpr quint32 kNone = 0xFFFFFFFFu;
    RowHandle(quint32 slot, quint32 generation) : m_slot(slot), m_generation(generation) {}
    quint32 m_slot = kNone;
    quint32 m_generation = 0;
};

// One field of a dataset. Its value accessors act on the dataset's current row
// (while the row is being edited, on the edited values).
class Field
{
public:
    enum class Type
    {
        Text,
        Integer,
        Float,
        DateTime,
        Boolean
    };
    enum class Kind
    {
        Data,
        Calculated
    };

    QString name() const { return m_name; }
    std::string_view utf8Name() const { return m_utf8Name; }
    Type type() const { return m_type; }
    Kind kind() const { return m_kind; }
    bool isCalculated() const { return m_kind == Kind::Calculated; }
    bool isNumeric() const { return m_type == Type::Integer || m_type == Type::Float; }
    int index() const { return m_index; }
    // Size of a text field in bytes of UTF-8; only imports cut to it (cutToSize).
    int size() const { return m_size; }

    // Number fields: a formatFloat pattern ("#0.00"); date-time fields: a Qt date
    // format ("yyyy-MM-dd"). Empty: the plain text.
    QString displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString &format);
    // The pattern used while editing; empty falls back to the display format.
    QString editFormat() const { return m_editFormat; }
    void setEditFormat(const QString &format) { m_editFormat = format; }

    bool isNull() const;
    // The plain text form: floats as floatToStr (12.5), dates "yyyy-MM-dd" with
    // " hh:mm:ss" when the time is not midnight, Booleans "True"/"False", Null "".
    QString text() const;
    QString displayText() const;
    QString editText() const;
    // Null reads as 0 / false / an invalid date; a text that is not a number as 0.
    double toDouble() const;
    qint64 toInteger() const;
    bool toBool() const;
    QDateTime toDateTime() const;

    // Writes need the dataset in edit or insert mode. Values convert to the field's
    // type: a number into a text field becomes its plain text.
    void clear();
    // Strict: a text the field cannot take (the empty text or a word into a
    // number, date or Boolean field) throws DatasetError. Numbers are read in the C locale.
    void setText(const QString &text);
    // Lenient: a text the field cannot take makes it Null.
    void setTextOrNull(const QString &text);
    void setTextOrNull(std::string_view utf8);
    void setDouble(double value);
    void setInteger(qint64 value);
    void setBool(bool value);
    void setDateTime(const QDateTime &value);

    // `text` cut to the field's size at a whole character (imports only).
    QString cutToSize(const QString &text) const;

private:
    friend class Dataset;
    friend class DatasetLoader;
    Field(Dataset *dataset, int index, const QString &name, Type type, Kind kind, int size);

    Dataset *m_dataset;
    int m_index;
    QString m_name;
    std::string m_utf8Name;
    Type m_type;
    Kind m_kind;
    int m_size;
    QString m_displayFormat;
    QString m_editFormat;
};

// Read access to one row, for filter predicates.
class RowView
{
public:
    bool isNull(int field) const;
    QString text(int field) const;
    QString text(const QString &fieldName) const;
    double toDouble(int field) const;

private:
    friend class Dataset;
    RowView(const Dataset *dataset, quint32 slot) : m_dataset(dataset), m_slot(slot) {}
    const Dataset *m_dataset;
    quint32 m_slot;
};

class Dataset : public QObject
{
    Q_OBJECT

public:
    enum class State
    {
        Inactive,
        Browse,
        Edit,
        Insert
    };
    using Calculation = std::function<void(Dataset &)>;
    using Filter = std::function<bool(const RowView &)>;

    explicit Dataset(QObject *parent = nullptr);
    ~Dataset() override;

    // Fields are defined while the dataset is closed, in the order they keep.
    Field &addField(const QString &name, Field::Type type, int size = 0);
    Field &addTextField(const QString &name, int size) { return addField(name, Field::Type::Text, size); }
    Field &addCalculatedField(const QString &name, Field::Type type, int size = 0);
    // Runs on every post, with the row still in edit or insert mode: it sets the
    // calculated fields (and may set data fields) from the row's values.
    void setCalculation(Calculation calculation) { m_calculation = std::move(calculation); }

    int fieldCount() const { return int(m_fields.size()); }
    Field &field(int index) { return *m_fields.at(size_t(index)); }
    const Field &field(int index) const { return *m_fields.at(size_t(index)); }
    // Throws DatasetError when there is no such field (names match exactly).
    Field &field(const QString &name);
    const Field &field(const QString &name) const;
    Field *findField(const QString &name);
    const Field *findField(const QString &name) const;
    int fieldIndex(std::string_view utf8Name) const;

    // Opening a closed dataset gives an open, empty one; closing drops every row.
    void open();
    void close();
    bool isOpen() const { return m_state != State::Inactive; }
    State state() const { return m_state; }
    bool isEditing() const { return m_state == State::Edit || m_state == State::Insert; }
    // Room for this many rows, before a large load.
    void reserve(int rows);

    // The fields (names, types, sizes, kinds) and the calculation of `like`, on a closed
    // dataset without fields: where rows are loaded aside before they are shown (takeRows).
    void defineLike(const Dataset &like);
    // The rows of `source`, a dataset of the same fields, in place of this one's; both
    // open and not editing, this one empty. The rows move, none is copied: `source` is
    // left open and empty. Rows taken under a filter stay visible, as appended ones do.
    void takeRows(Dataset &source);

    // Rows seen through the filter.
    int recordCount() const { return int(rows().size()); }
    bool isEmpty() const { return rows().empty(); }
    // 0-based current row, -1 when there is none.
    int row() const { return m_row; }
    // 1-based record number, 0 when there is none.
    int recNo() const { return m_row + 1; }
    void setRecNo(int recNo) { setRow(recNo - 1); }
    // Moving posts a pending edit first.
    void setRow(int row);
    void first();
    void last();
    void next();
    void prior();
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }

    // New row after the last one / before the current one, in insert mode.
    void append();
    void insert();
    void edit();
    void post();
    void cancel();
    // Deletes the current row; the cursor goes to the row that took its place.
    void remove();

    RowHandle currentHandle() const { return handle(m_row); }
    RowHandle handle(int row) const;
    // Position of the row, -1 when it was deleted or is filtered out.
    int rowOf(RowHandle handle) const;
    bool locate(RowHandle handle);

    // Only rows for which the predicate holds are seen. Rows added or changed
    // while a filter is set stay visible until the filter is set again.
    void setFilter(Filter filter);
    bool isFiltered() const { return bool(m_filter); }

    // Views stop following while controls are disabled; the last enableControls
    // tells them the whole dataset changed.
    void disableControls() { ++m_disabled; }
    void enableControls();
    bool controlsDisabled() const { return m_disabled > 0; }

    // Values of any row, without moving the cursor.
    bool isNull(int row, int field) const;
    QString text(int row, int field) const;
    // The UTF-8 of text(row, field): a text field's stored bytes, not copied (good until
    // the dataset changes), any other value's text made in `buffer`.
    std::string_view utf8(int row, int field, std::string &buffer) const;
    QString displayText(int row, int field) const;
    // With another display format than the field's (a grid column's own); an
    // empty format gives the field's display text.
    QString displayText(int row, int field, const QString &format) const;
    QString editText(int row, int field) const;
    double toDouble(int row, int field) const;
    // The stored value, an edit of the row in progress left out (a row being inserted
    // takes its values in place, so they show at once).
    double postedDouble(int row, int field) const;
    // postedDouble of every row seen through the filter, in order, as f(value): one
    // pass over the column, for sums of every row.
    template <class F> void forEachPostedDouble(int field, F &&f) const;

    // Bytes held by the rows (cells, texts, bookkeeping), for memory budgets.
    qint64 memoryUsed() const;

signals:
    void rowsInserted(int row, int count);
    // The rows still read as they were; rowsRemoved follows.
    void rowsAboutToBeRemoved(int row, int count);
    void rowsRemoved(int row, int count);
    // Before every rowChanged, while the row's posted values still read as they were
    // (a cancelled edit signals both and changes none).
    void rowAboutToChange(int row);
    void rowChanged(int row);
    // Every row may have changed (open, close, filter, enableControls).
    void reset();
    void currentRowChanged(int row);
    void stateChanged(Dataset::State state);

private:
    friend class Field;
    friend class RowView;
    friend class DatasetLoader;

    struct TextRef
    {
        quint32 offset;
        quint32 size;
    };
    union Cell {
        double real;
        qint64 integer;
        TextRef text;
    };
    // UTF-8 of a text field's cells. It grows in place (realloc), so that a large
    // load never holds the old and the new buffer at once.
    class TextStore
    {
    public:
        TextStore() = default;
        TextStore(TextStore &&other) noexcept { swap(other); }
        TextStore &operator=(TextStore &&other) noexcept
        {
            swap(other);
            return *this;
        }
        ~TextStore();
        const char *data() const { return m_data; }
        size_t size() const { return m_size; }
        size_t capacity() const { return m_capacity; }
        // Room for `bytes` more after the end; returns the end.
        char *reserveTail(size_t bytes)
        {
            if (m_capacity - m_size < bytes)
                grow(bytes);
            return m_data + m_size;
        }
        void resize(size_t size) { m_size = size; }
        void reserve(size_t capacity)
        {
            if (capacity > m_capacity)
                grow(capacity - m_size);
        }
        void append(std::string_view utf8);

    private:
        void grow(size_t bytes);
        void swap(TextStore &other) noexcept;
        char *m_data = nullptr;
        size_t m_size = 0;
        size_t m_capacity = 0;
    };
    // Leaves new cells unwritten: a loader fills them, and a Null cell is never read.
    // So a column that a load leaves Null costs no page of memory that is touched.
    template <class T> struct UnwrittenAllocator : std::allocator<T>
    {
        template <class U> struct rebind
        {
            using other = UnwrittenAllocator<U>;
        };
        UnwrittenAllocator() = default;
        template <class U> UnwrittenAllocator(const UnwrittenAllocator<U> &) noexcept {}
        template <class U> void construct(U *p) noexcept { ::new (static_cast<void *>(p)) U; }
        template <class U, class... Args> void construct(U *p, Args &&...args)
        {
            ::new (static_cast<void *>(p)) U(std::forward<Args>(args)...);
        }
    };
    struct Column
    {
        std::vector<Cell, UnwrittenAllocator<Cell>> cells; // by slot
        std::vector<quint8> nulls;
        TextStore texts;
    };
    // A value on its way into a cell: Null, a whole number (integers, Booleans,
    // date-times in ms), a float or UTF-8 text.
    using Value = std::variant<std::monostate, qint64, double, std::string>;
    struct PendingValue
    {
        bool set = false;
        Value value;
    };

    const std::vector<quint32> &rows() const { return m_filter ? m_visible : m_order; }
    quint32 slotAt(int row) const { return rows()[size_t(row)]; }
    void requireOpen() const;
    void requireEditing() const;
    void checkBrowseMode();
    quint32 allocateSlot();
    void freeSlot(quint32 slot);
    void insertRowAt(int row);
    void removeRowAt(int row);
    void moveTo(int row);
    void setState(State state);
    void resetRows();

    Value read(quint32 slot, int field) const;
    Value currentValue(int field) const;
    Value valueAt(int row, int field) const;
    void write(quint32 slot, int field, const Value &value);
    void setPending(int field, Value value);
    void setPendingText(int field, std::string_view utf8);
    // The pending value of a field that is not a text field, from its cell.
    void setPendingCell(int field, const Cell &cell);
    void writeText(quint32 slot, int field, std::string_view utf8);
    bool cellIsNull(quint32 slot, int field) const;
    QString cellText(quint32 slot, int field) const;
    double cellNumber(quint32 slot, int field) const;

    static QString plainText(const Field &field, const Value &value);
    static QString formattedText(const Field &field, const Value &value, const QString &format);
    static double numberOf(const Field &field, const Value &value);
    static bool parseText(const Field &field, QStringView text, Value &out);
    // The lenient reading of a text into a number, date-time or Boolean cell.
    static bool cellFromText(Field::Type type, std::string_view utf8, Cell &cell);
    // A number into the cell of an integer, float or Boolean field; false for the other
    // types and for a float that no integer cell can hold.
    static bool cellFromInteger(Field::Type type, qint64 value, Cell &cell);
    static bool cellFromDouble(Field::Type type, double value, Cell &cell);

    void emitIfEnabled(void (Dataset::*signal)(int), int arg);

    std::vector<std::unique_ptr<Field>> m_fields;
    std::vector<Column> m_columns;
    std::vector<quint32> m_generations; // by slot
    std::vector<quint32> m_freeSlots;
    std::vector<quint32> m_order;   // every row, in order
    std::vector<quint32> m_visible; // rows through the filter
    std::vector<PendingValue> m_pending;
    Calculation m_calculation;
    Filter m_filter;
    State m_state = State::Inactive;
    int m_row = -1;
    bool m_eof = true;
    bool m_bof = true;
    int m_disabled = 0;
};

template <class F> void Dataset::forEachPostedDouble(int field, F &&f) const
{
    const Column &c = m_columns[size_t(field)];
    const Field::Type type = m_fields[size_t(field)]->m_type;
    for (const quint32 slot : rows()) {
        if (c.nulls[slot])
            f(0.0);
        else if (type == Field::Type::Float)
            f(c.cells[slot].real);
        else if (type == Field::Type::Integer || type == Field::Type::Boolean)
            f(double(c.cells[slot].integer));
        else
            f(cellNumber(slot, field));
    }
}

// Keeps a dataset's views still while it lives, however the work ends; they follow
// again, with one reset, when the last guard goes (as QSignalBlocker does for signals).
class ControlsDisabled
{
public:
    explicit ControlsDisabled(Dataset &dataset) : m_dataset(dataset) { m_dataset.disableControls(); }
    ~ControlsDisabled() { m_dataset.enableControls(); }
    ControlsDisabled(const ControlsDisabled &) = delete;
    ControlsDisabled &operator=(const ControlsDisabled &) = delete;

private:
    Dataset &m_dataset;
};

// Fills an open, empty dataset row by row, straight into its columns: the road of
// large loads such as a reply's rows. Values convert as with the field setters,
// texts as with Field::setTextOrNull, and a value that a field cannot take leaves
// it Null. No signal tells of single rows: the owner keeps the views quiet
// (disableControls) and lets them repaint once after. The calculation runs for
// every row, on the row in insert mode as after append.
class DatasetLoader
{
public:
    // `expectedRows` rows get room beforehand.
    explicit DatasetLoader(Dataset &dataset, int expectedRows = 0);
    // Trims the columns to the rows loaded and puts the cursor on the first row.
    ~DatasetLoader();
    DatasetLoader(const DatasetLoader &) = delete;
    DatasetLoader &operator=(const DatasetLoader &) = delete;

    const Dataset &dataset() const { return m_dataset; }

    // A new row, every field Null; endRow runs the calculation.
    void beginRow();
    void endRow();

    void setNull(int field) { m_dataset.m_columns[size_t(field)].nulls[m_slot] = 1; }
    void setInteger(int field, qint64 value);
    void setDouble(int field, double value);
    void setBool(int field, bool value);
    void setText(int field, std::string_view utf8);

    // A text field's value written in place: beginText gives room for `bytes` at the
    // end of the field's buffer, growText more room after `end` (the bytes written so
    // far move along), endText takes the end of the text.
    char *beginText(int field, size_t bytes);
    char *growText(int field, char *end, size_t bytes);
    void endText(int field, const char *end);

private:
    void growColumns(size_t rows);
    void setNumber(int field, const Dataset::Cell &cell)
    {
        Dataset::Column &c = m_dataset.m_columns[size_t(field)];
        c.cells[m_slot] = cell;
        c.nulls[m_slot] = 0;
    }

    Dataset &m_dataset;
    size_t m_expectedRows;
    quint32 m_slot = 0;
    size_t m_textStart = 0;
    size_t m_capacity = 0;
};

inline char *DatasetLoader::beginText(int field, size_t bytes)
{
    Dataset::TextStore &texts = m_dataset.m_columns[size_t(field)].texts;
    m_textStart = texts.size();
    return texts.reserveTail(bytes);
}

inline void DatasetLoader::endText(int field, const char *end)
{
    Dataset::Column &c = m_dataset.m_columns[size_t(field)];
    const size_t size = size_t(end - (c.texts.data() + m_textStart));
    if (m_textStart + size > 0xFFFFFFFFu)
        throw DatasetError("text storage of a field is full");
    c.texts.resize(m_textStart + size);
    c.cells[m_slot].text = Dataset::TextRef{quint32(m_textStart), quint32(size)};
    c.nulls[m_slot] = 0;
}
