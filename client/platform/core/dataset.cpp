/*
 * Keeps a table in memory column by column. Each Column holds one Cell and one null flag per slot
 * and, for text fields, one append-only byte store that cells point into by offset and size.
 * m_order lists slots in row order; under a filter, m_visible lists those that pass. Edits of an
 * existing row wait in m_pending until post writes them, while an inserted row is written in
 * place. A freed slot's generation rises so that old RowHandles no longer find it. DatasetLoader
 * fills an empty open dataset directly, and signals go out only while controls are enabled.
 */
#include "platform/core/dataset.h"

#include "platform/core/numberformat.h"

#include <QDate>
#include <QTime>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>

namespace {

constexpr qint64 kMsPerDay = 86400000;

// Date-times are kept as wall-clock milliseconds counted from Julian day 0: no
// time zone, no daylight saving, the same reading on every machine.
qint64 toStoredTime(const QDate &date, const QTime &time)
{
    // An invalid time counts as midnight. For example, 2000-01-01 is Julian day 2451545, so its
    // midnight is stored as 2451545 × 86400000.
    return date.toJulianDay() * kMsPerDay + (time.isValid() ? time.msecsSinceStartOfDay() : 0);
}

QDateTime fromStoredTime(qint64 ms)
{
    qint64 day = ms / kMsPerDay;
    qint64 rest = ms % kMsPerDay;
    // C++ division truncates toward zero. For −1 ms the quotient 0 and remainder −1 become day −1
    // and 86399999, the last millisecond of the day before.
    if (rest < 0) {
        rest += kMsPerDay;
        --day;
    }
    return QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(int(rest)));
}

// Reads the number at `pos`; false when there is none.
bool readNumber(QStringView s, qsizetype &pos, int &out, int maxDigits)
{
    int digits = 0;
    int value = 0;
    // Only ASCII digits are taken, since isDigit alone accepts other scripts' digits. Reading also
    // stops after maxDigits, so a year "20245" reads as 2024 and leaves "5" to fail the separator
    // check.
    while (pos < s.size() && digits < maxDigits && s.at(pos).isDigit() && s.at(pos).unicode() < 128) {
        value = value * 10 + (s.at(pos).unicode() - '0');
        ++pos;
        ++digits;
    }
    out = value;
    // With no digits, `out` is 0 and the result is false.
    return digits > 0;
}

// "yyyy-m-d" or "yyyy/m/d", then optionally " h:m", " h:m:s" or " h:m:s.zzz"
// (a "T" may stand for the blank). Blanks around it are allowed.
std::optional<qint64> parseDateTime(QStringView text)
{
    const QStringView s = text.trimmed();
    qsizetype pos = 0;
    int y = 0, m = 0, d = 0;
    // For "2024-3-7 9:05", y 2024, m 3 and d 7 are read, then h 9 and mi 5, while seconds and
    // milliseconds stay 0.
    if (!readNumber(s, pos, y, 4) || pos >= s.size())
        return std::nullopt;
    const QChar sep = s.at(pos);
    if (sep != u'-' && sep != u'/')
        return std::nullopt;
    ++pos;
    // The month must be followed by the same separator as the year, so "2024-03/07" fails.
    if (!readNumber(s, pos, m, 2) || pos >= s.size() || s.at(pos) != sep)
        return std::nullopt;
    ++pos;
    if (!readNumber(s, pos, d, 2))
        return std::nullopt;
    // QDate checks the ranges, so 2023-02-29 or month 13 gives no value.
    const QDate date(y, m, d);
    if (!date.isValid())
        return std::nullopt;
    if (pos == s.size())
        return toStoredTime(date, QTime(0, 0));
    if (s.at(pos) != u' ' && s.at(pos) != u'T')
        return std::nullopt;
    ++pos;
    int h = 0, mi = 0, sec = 0, ms = 0;
    if (!readNumber(s, pos, h, 2) || pos >= s.size() || s.at(pos) != u':')
        return std::nullopt;
    ++pos;
    if (!readNumber(s, pos, mi, 2))
        return std::nullopt;
    // Seconds are optional, and milliseconds come only after seconds, with at most three digits.
    if (pos < s.size() && s.at(pos) == u':') {
        ++pos;
        if (!readNumber(s, pos, sec, 2))
            return std::nullopt;
        if (pos < s.size() && s.at(pos) == u'.') {
            ++pos;
            if (!readNumber(s, pos, ms, 3))
                return std::nullopt;
        }
    }
    const QTime time(h, mi, sec, ms);
    // Text left after the time, or an invalid time such as 24:00, fails the whole parse.
    if (pos != s.size() || !time.isValid())
        return std::nullopt;
    return toStoredTime(date, time);
}

std::optional<qint64> parseInteger(QStringView text)
{
    const QStringView s = text.trimmed();
    bool ok = false;
    // toLongLong fails on a fraction, on empty text and on values beyond the qint64 range.
    const qint64 v = s.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return v;
}

std::optional<bool> parseBool(QStringView text)
{
    const QStringView s = text.trimmed();
    // Only these words, in any letter case, and these two digits count: "yes" or "2" gives no
    // value.
    if (s.compare(u"true", Qt::CaseInsensitive) == 0 || s == u"1")
        return true;
    if (s.compare(u"false", Qt::CaseInsensitive) == 0 || s == u"0")
        return false;
    return std::nullopt;
}

// The common case of a number from the service, "12.50", read without a detour
// through UTF-16. Anything else (blanks, signs, exponents) goes the long way round,
// through strToFloat, which reads these bytes with the same from_chars.
std::optional<double> plainDecimal(std::string_view utf8)
{
    // Text over 40 bytes gets no value here; cellFromText then tries strToFloat on it.
    if (utf8.empty() || utf8.size() > 40)
        return std::nullopt;
    // Up to 15 digits with a point among them: the mantissa and the power of ten are
    // both exact doubles, so one division gives the correctly rounded value, the same
    // that from_chars gives.
    static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const bool negative = utf8[0] == '-';
    size_t i = negative ? 1 : 0;
    quint64 mantissa = 0;
    int digits = 0;
    int fraction = -1;
    for (; i < utf8.size(); ++i) {
        const char c = utf8[i];
        if (c >= '0' && c <= '9') {
            mantissa = mantissa * 10 + quint64(c - '0');
            ++digits;
            if (fraction >= 0)
                ++fraction;
        } else if (c == '.' && fraction < 0 && digits > 0) {
            fraction = 0;
        } else {
            break;
        }
    }
    // Taken when every byte was read, there are 1 to 15 digits and a point is not last. "12.50"
    // gives mantissa 1250 and fraction 2, so the value is 1250 / 1e2 = 12.5. Without a point,
    // fraction is −1 and max makes the divisor 1e0.
    if (i == utf8.size() && digits > 0 && digits <= 15 && fraction != 0) {
        const double v = double(mantissa) / kPowers[std::max(fraction, 0)];
        return negative ? -v : v;
    }
    // Other texts, such as 16 or more digits or a trailing point, may reach from_chars only if
    // they are made of digits, points and a leading minus.
    for (size_t k = 0; k < utf8.size(); ++k) {
        const char c = utf8[k];
        if (!((c >= '0' && c <= '9') || c == '.' || (c == '-' && k == 0)))
            return std::nullopt;
    }
    double v = 0;
    const auto [end, ec] = std::from_chars(utf8.data(), utf8.data() + utf8.size(), v);
    // A second point or a lone minus makes from_chars stop short or fail, and the end check then
    // rejects "1.2.3".
    if (ec != std::errc() || end != utf8.data() + utf8.size())
        return std::nullopt;
    return v;
}

// "-123": the common case of a whole number, read without a detour through UTF-16.
std::optional<qint64> plainInteger(std::string_view utf8)
{
    const bool negative = !utf8.empty() && utf8[0] == '-';
    const size_t first = negative ? 1 : 0;
    // At most 18 digits always fit in qint64, so no overflow check is needed. Longer texts and
    // empty ones give no value here.
    if (utf8.size() <= first || utf8.size() - first > 18)
        return std::nullopt;
    qint64 v = 0;
    for (size_t i = first; i < utf8.size(); ++i) {
        const char c = utf8[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return negative ? -v : v;
}

// Whether a float can go into an integer field.
bool fitsInteger(double value)
{
    // 9.2e18 stays under the qint64 limit of about 9.22e18, so the rounded cast in cellFromDouble
    // cannot overflow.
    return std::isfinite(value) && std::fabs(value) < 9.2e18;
}

QString fromUtf8(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

std::string toUtf8(QStringView text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

QString dateTimeText(qint64 ms)
{
    const QDateTime dt = fromStoredTime(ms);
    // A time of midnight prints the date alone, so a date-only value reads back the way it came
    // in.
    if (dt.time() == QTime(0, 0))
        return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
    return dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// Used only in the error text of setText.
QString typeName(Field::Type type)
{
    switch (type) {
    case Field::Type::Text:
        return QStringLiteral("text");
    case Field::Type::Integer:
        return QStringLiteral("integer");
    case Field::Type::Float:
        return QStringLiteral("floating point");
    case Field::Type::DateTime:
        return QStringLiteral("date-time");
    case Field::Type::Boolean:
        return QStringLiteral("Boolean");
    }
    return {};
}

} // namespace

// ---------------------------------------------------------------- Field

Field::Field(Dataset *dataset, int index, const QString &name, Type type, Kind kind, int size)
    : m_dataset(dataset), m_index(index), m_name(name), m_utf8Name(toUtf8(name)), m_type(type), m_kind(kind),
      m_size(size)
{}

void Field::setDisplayFormat(const QString &format)
{
    // The same format again changes nothing and sends no reset.
    if (m_displayFormat == format)
        return;
    m_displayFormat = format;
    // Views show display texts: redraw them.
    if (m_dataset->isOpen() && !m_dataset->controlsDisabled())
        emit m_dataset->reset();
}

bool Field::isNull() const
{
    return std::holds_alternative<std::monostate>(m_dataset->currentValue(m_index));
}

QString Field::text() const
{
    return Dataset::plainText(*this, m_dataset->currentValue(m_index));
}

QString Field::displayText() const
{
    return Dataset::formattedText(*this, m_dataset->currentValue(m_index), m_displayFormat);
}

QString Field::editText() const
{
    // An empty edit format falls back to the display format, and an empty display format to plain
    // text.
    const QString format = m_editFormat.isEmpty() ? m_displayFormat : m_editFormat;
    return Dataset::formattedText(*this, m_dataset->currentValue(m_index), format);
}

double Field::toDouble() const
{
    return Dataset::numberOf(*this, m_dataset->currentValue(m_index));
}

qint64 Field::toInteger() const
{
    const auto v = m_dataset->currentValue(m_index);
    if (const auto *i = std::get_if<qint64>(&v))
        return m_type == Type::DateTime ? 0 : *i;
    if (const auto *d = std::get_if<double>(&v))
        return std::isfinite(*d) ? qint64(std::nearbyint(*d)) : 0;
    if (const auto *s = std::get_if<std::string>(&v))
        return parseInteger(QString::fromUtf8(s->data(), qsizetype(s->size()))).value_or(0);
    return 0;
}

bool Field::toBool() const
{
    const auto v = m_dataset->currentValue(m_index);
    if (const auto *i = std::get_if<qint64>(&v))
        return m_type != Type::DateTime && *i != 0;
    if (const auto *d = std::get_if<double>(&v))
        return *d != 0;
    if (const auto *s = std::get_if<std::string>(&v))
        return parseBool(QString::fromUtf8(s->data(), qsizetype(s->size()))).value_or(false);
    return false;
}

QDateTime Field::toDateTime() const
{
    const auto v = m_dataset->currentValue(m_index);
    // A date-time field decodes its stored milliseconds. A text field parses its text the way
    // setText would. Every other type gives an invalid QDateTime.
    if (m_type == Type::DateTime) {
        if (const auto *i = std::get_if<qint64>(&v))
            return fromStoredTime(*i);
    } else if (const auto *s = std::get_if<std::string>(&v)) {
        if (const auto ms = parseDateTime(QString::fromUtf8(s->data(), qsizetype(s->size()))))
            return fromStoredTime(*ms);
    }
    return {};
}

void Field::clear()
{
    m_dataset->setPending(m_index, std::monostate());
}

void Field::setText(const QString &text)
{
    Dataset::Value value;
    // The error names the text, the field's type and the field, and nothing is stored.
    if (!Dataset::parseText(*this, text, value))
        throw DatasetError(QStringLiteral("\"%1\" is not a valid %2 value for field \"%3\"")
                               .arg(text, typeName(m_type), m_name)
                               .toStdString());
    m_dataset->setPending(m_index, std::move(value));
}

void Field::setTextOrNull(const QString &text)
{
    Dataset::Value value;
    // Text that does not parse becomes null instead of throwing.
    if (!Dataset::parseText(*this, text, value))
        value = std::monostate();
    m_dataset->setPending(m_index, std::move(value));
}

void Field::setTextOrNull(std::string_view utf8)
{
    // Text fields take the bytes as they are, skipping the trip through QString.
    if (m_type == Type::Text) {
        m_dataset->setPendingText(m_index, utf8);
        return;
    }
    Dataset::Cell cell{};
    if (Dataset::cellFromText(m_type, utf8, cell))
        m_dataset->setPendingCell(m_index, cell);
    else
        m_dataset->setPending(m_index, std::monostate());
}

void Field::setDouble(double value)
{
    if (m_type == Type::Text) {
        m_dataset->setPending(m_index, toUtf8(floatToStr(value)));
        return;
    }
    if (m_type == Type::DateTime)
        throw DatasetError(QStringLiteral("a number cannot be put into the date-time field \"%1\"")
                               .arg(m_name)
                               .toStdString());
    Dataset::Cell cell{};
    // With Text and DateTime handled above, this fails only for an integer field given a value
    // that does not fit qint64, or is infinite or NaN.
    if (!Dataset::cellFromDouble(m_type, value, cell))
        throw DatasetError(QStringLiteral("%1 does not fit the integer field \"%2\"")
                               .arg(floatToStr(value), m_name)
                               .toStdString());
    m_dataset->setPendingCell(m_index, cell);
}

void Field::setInteger(qint64 value)
{
    if (m_type == Type::Text) {
        m_dataset->setPending(m_index, std::to_string(value));
        return;
    }
    Dataset::Cell cell{};
    // Text is handled above, so only a date-time field fails here.
    if (!Dataset::cellFromInteger(m_type, value, cell))
        throw DatasetError(QStringLiteral("a number cannot be put into the date-time field \"%1\"")
                               .arg(m_name)
                               .toStdString());
    m_dataset->setPendingCell(m_index, cell);
}

void Field::setBool(bool value)
{
    if (m_type == Type::Text) {
        // Written as "True" or "False", as plainText prints Booleans, and parseBool reads them
        // back.
        m_dataset->setPending(m_index, std::string(value ? "True" : "False"));
        return;
    }
    if (m_type == Type::DateTime)
        throw DatasetError(QStringLiteral("a Boolean cannot be put into the date-time field \"%1\"")
                               .arg(m_name)
                               .toStdString());
    // Integer, Float and Boolean fields take 1 or 0; a Float field stores 1.0 or 0.0.
    setInteger(value ? 1 : 0);
}

void Field::setDateTime(const QDateTime &value)
{
    // An invalid date-time makes the field null.
    if (!value.isValid()) {
        clear();
        return;
    }
    const qint64 ms = toStoredTime(value.date(), value.time());
    // Text fields get dateTimeText's form. Integer, Float and Boolean fields throw.
    if (m_type == Type::DateTime)
        m_dataset->setPending(m_index, ms);
    else if (m_type == Type::Text)
        m_dataset->setPending(m_index, toUtf8(dateTimeText(ms)));
    else
        throw DatasetError(
            QStringLiteral("a date cannot be put into the field \"%1\"").arg(m_name).toStdString());
}

QString Field::cutToSize(const QString &text) const
{
    // Non-text fields and a size of 0 or less are not cut.
    if (m_type != Type::Text || m_size <= 0)
        return text;
    qsizetype bytes = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const char16_t c = text.at(i).unicode();
        // UTF-8 bytes are counted per UTF-16 unit: 1 below U+0080, 2 below U+0800, 3 for other
        // single units, and 4 for a surrogate pair, which is never split. With size 5, "ab中文"
        // counts 1 + 1 + 3 = 5; "文" would make 8, so "ab中" is returned.
        const bool pair = QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const int width = pair ? 4 : c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        if (bytes + width > m_size)
            return text.left(i);
        bytes += width;
        i += pair ? 2 : 1;
    }
    return text;
}

// ---------------------------------------------------------------- RowView

bool RowView::isNull(int field) const
{
    return m_dataset->cellIsNull(m_slot, field);
}

QString RowView::text(int field) const
{
    return m_dataset->cellText(m_slot, field);
}

QString RowView::text(const QString &fieldName) const
{
    // An unknown name throws through field().
    return text(m_dataset->field(fieldName).index());
}

double RowView::toDouble(int field) const
{
    return m_dataset->cellNumber(m_slot, field);
}

// ---------------------------------------------------------------- Dataset

Dataset::Dataset(QObject *parent) : QObject(parent) {}

Dataset::~Dataset() = default;

Field &Dataset::addField(const QString &name, Field::Type type, int size)
{
    // Fields are fixed while the dataset is open, because existing slots would have no cells in a
    // new column.
    if (isOpen())
        throw DatasetError("fields are defined while the dataset is closed");
    if (findField(name))
        throw DatasetError(QStringLiteral("duplicate field \"%1\"").arg(name).toStdString());
    // The index is the field's position, and one Column is added with each field, so m_fields and
    // m_columns stay the same length.
    m_fields.emplace_back(new Field(this, fieldCount(), name, type, Field::Kind::Data, size));
    m_columns.emplace_back();
    return *m_fields.back();
}

Field &Dataset::addCalculatedField(const QString &name, Field::Type type, int size)
{
    Field &f = addField(name, type, size);
    // Added as a data field and then marked calculated.
    f.m_kind = Field::Kind::Calculated;
    return f;
}

Field &Dataset::field(const QString &name)
{
    // The error names the dataset's objectName and the missing field.
    if (Field *f = findField(name))
        return *f;
    throw DatasetError(QStringLiteral("%1: field \"%2\" not found").arg(objectName(), name).toStdString());
}

const Field &Dataset::field(const QString &name) const
{
    return const_cast<Dataset *>(this)->field(name);
}

Field *Dataset::findField(const QString &name)
{
    for (const auto &f : m_fields)
        if (f->m_name == name)
            return f.get();
    return nullptr;
}

const Field *Dataset::findField(const QString &name) const
{
    return const_cast<Dataset *>(this)->findField(name);
}

// Compares the UTF-8 copy of the name made when the field was created, so names from reply bytes
// need no conversion.
int Dataset::fieldIndex(std::string_view utf8Name) const
{
    for (const auto &f : m_fields)
        if (f->m_utf8Name == utf8Name)
            return f->m_index;
    return -1;
}

void Dataset::open()
{
    if (isOpen())
        return;
    // One empty pending value per field, so that edits can be collected.
    m_pending.assign(m_fields.size(), PendingValue());
    setState(State::Browse);
    m_row = -1;
    // An opened dataset starts with no rows and no current row.
    m_eof = m_bof = true;
    if (!controlsDisabled()) {
        emit reset();
        emit currentRowChanged(m_row);
    }
}

void Dataset::reserve(int rows)
{
    // A negative count reserves nothing.
    const size_t n = size_t(std::max(rows, 0));
    for (Column &c : m_columns) {
        c.cells.reserve(n);
        c.nulls.reserve(n);
    }
    m_generations.reserve(n);
    m_order.reserve(n);
}

void Dataset::defineLike(const Dataset &like)
{
    if (isOpen() || fieldCount() > 0)
        throw DatasetError("a dataset takes the fields of another while it is closed and has none");
    for (const auto &f : like.m_fields) {
        Field &field = addField(f->m_name, f->m_type, f->m_size);
        // Each copied field keeps its kind, and the calculation is shared as well.
        field.m_kind = f->m_kind;
    }
    m_calculation = like.m_calculation;
}

void Dataset::takeRows(Dataset &source)
{
    requireOpen();
    source.requireOpen();
    // The target must never have held a slot: even freed slots, still counted in m_generations,
    // forbid taking rows.
    if (isEditing() || source.isEditing() || !m_generations.empty())
        throw DatasetError(
            QStringLiteral("%1: rows are taken into an empty dataset").arg(objectName()).toStdString());
    // Only types are compared, not names or sizes. The four-iterator std::equal also fails when
    // the field counts differ.
    const bool sameFields =
        std::equal(m_fields.begin(), m_fields.end(), source.m_fields.begin(), source.m_fields.end(),
                   [](const auto &a, const auto &b) { return a->m_type == b->m_type; });
    if (!sameFields)
        throw DatasetError(QStringLiteral("%1: rows are taken from a dataset of other fields")
                               .arg(objectName())
                               .toStdString());
    // Storage is swapped whole. The source ends up with the target's empty columns, which
    // resetRows then empties again.
    m_columns.swap(source.m_columns);
    m_generations.swap(source.m_generations);
    m_freeSlots.swap(source.m_freeSlots);
    m_order.swap(source.m_order);
    // Under a filter, every taken row shows, as loaded rows do.
    if (m_filter)
        m_visible = m_order;
    source.resetRows();
    // The first row becomes current, or none if no rows came.
    m_row = isEmpty() ? -1 : 0;
    m_eof = m_bof = true;
    if (!controlsDisabled()) {
        emit reset();
        emit currentRowChanged(m_row);
    }
}

void Dataset::close()
{
    if (!isOpen())
        return;
    // Close keeps the fields and their now empty columns, so the dataset can be opened again with
    // the same definition.
    resetRows();
    setState(State::Inactive);
    if (!controlsDisabled()) {
        emit reset();
        emit currentRowChanged(m_row);
    }
}

void Dataset::resetRows()
{
    for (Column &c : m_columns)
        c = Column();
    // Swapping with a new vector frees the memory, which clear() would keep.
    std::vector<quint32>().swap(m_generations);
    std::vector<quint32>().swap(m_freeSlots);
    std::vector<quint32>().swap(m_order);
    std::vector<quint32>().swap(m_visible);
    m_row = -1;
    m_eof = m_bof = true;
}

void Dataset::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    if (!controlsDisabled())
        emit stateChanged(state);
}

void Dataset::requireOpen() const
{
    if (!isOpen())
        throw DatasetError(QStringLiteral("%1: the dataset is closed").arg(objectName()).toStdString());
}

void Dataset::requireEditing() const
{
    if (!isEditing())
        throw DatasetError(QStringLiteral("%1: not in edit or insert mode").arg(objectName()).toStdString());
}

void Dataset::checkBrowseMode()
{
    if (isEditing())
        post();
}

void Dataset::emitIfEnabled(void (Dataset::*signal)(int), int arg)
{
    if (!controlsDisabled())
        (this->*signal)(arg);
}

void Dataset::moveTo(int row)
{
    const int count = recordCount();
    // With 5 rows, moveTo(9) goes to row 4 and moveTo(−3) to row 0; an empty dataset gives −1.
    // Staying on the same row sends no signal.
    row = count == 0 ? -1 : std::clamp(row, 0, count - 1);
    if (row == m_row)
        return;
    m_row = row;
    emitIfEnabled(&Dataset::currentRowChanged, m_row);
}

void Dataset::setRow(int row)
{
    if (!isOpen())
        return;
    checkBrowseMode();
    moveTo(row);
    // Both flags stay true only when empty; first and last then set their own flag.
    m_eof = m_bof = isEmpty();
}

void Dataset::first()
{
    setRow(0);
    m_bof = true;
}

void Dataset::last()
{
    setRow(recordCount() - 1);
    m_eof = true;
}

void Dataset::next()
{
    if (!isOpen())
        return;
    checkBrowseMode();
    // At the last row, next only sets eof and does not move.
    if (m_row + 1 < recordCount()) {
        moveTo(m_row + 1);
        m_bof = false;
        m_eof = false;
    } else {
        m_eof = true;
    }
}

void Dataset::prior()
{
    if (!isOpen())
        return;
    checkBrowseMode();
    if (m_row > 0) {
        moveTo(m_row - 1);
        m_bof = false;
        m_eof = false;
    } else {
        m_bof = true;
    }
}

// The last freed slot is reused first. A new slot extends every column and starts at generation 0.
quint32 Dataset::allocateSlot()
{
    quint32 slot;
    if (!m_freeSlots.empty()) {
        slot = m_freeSlots.back();
        m_freeSlots.pop_back();
    } else {
        // Slot numbers stay below RowHandle::kNone.
        if (m_generations.size() >= RowHandle::kNone)
            throw DatasetError("too many rows");
        slot = quint32(m_generations.size());
        m_generations.push_back(0);
        for (Column &c : m_columns) {
            c.cells.emplace_back();
            c.nulls.push_back(1);
        }
    }
    // All cells start null, since a reused slot still holds its old values.
    for (Column &c : m_columns)
        c.nulls[slot] = 1;
    return slot;
}

void Dataset::freeSlot(quint32 slot)
{
    // The higher generation makes every handle taken before the free stop matching.
    ++m_generations[slot];
    m_freeSlots.push_back(slot);
}

void Dataset::insertRowAt(int row)
{
    const quint32 slot = allocateSlot();
    if (m_filter) {
        // Keep the full order in step: the new row goes before the row it displaces.
        if (row < int(m_visible.size())) {
            const quint32 before = m_visible[size_t(row)];
            m_order.insert(std::find(m_order.begin(), m_order.end(), before), slot);
        } else {
            m_order.push_back(slot);
        }
        m_visible.insert(m_visible.begin() + row, slot);
    } else {
        m_order.insert(m_order.begin() + row, slot);
    }
    if (!controlsDisabled())
        emit rowsInserted(row, 1);
}

void Dataset::removeRowAt(int row)
{
    // The removal is announced with the row number that views see, before the lists change.
    if (!controlsDisabled())
        emit rowsAboutToBeRemoved(row, 1);
    const quint32 slot = slotAt(row);
    if (m_filter)
        m_visible.erase(m_visible.begin() + row);
    m_order.erase(std::find(m_order.begin(), m_order.end(), slot));
    freeSlot(slot);
    if (!controlsDisabled())
        emit rowsRemoved(row, 1);
}

void Dataset::append()
{
    requireOpen();
    checkBrowseMode();
    const int row = recordCount();
    insertRowAt(row);
    setState(State::Insert);
    m_row = -1; // make the move below report the new row
    moveTo(row);
    m_eof = m_bof = false;
}

void Dataset::insert()
{
    requireOpen();
    checkBrowseMode();
    // The new row goes before the current one, or at row 0 when there is no current row.
    const int row = std::max(m_row, 0);
    insertRowAt(row);
    setState(State::Insert);
    m_row = -1;
    moveTo(row);
    m_eof = m_bof = false;
}

void Dataset::edit()
{
    requireOpen();
    if (isEditing())
        return;
    // Editing an empty dataset appends a row instead.
    if (isEmpty()) {
        append();
        return;
    }
    setState(State::Edit);
}

void Dataset::post()
{
    requireEditing();
    // The calculation runs first, on the current row with its pending values, so what it sets is
    // written together with the rest.
    if (m_calculation)
        m_calculation(*this);
    const quint32 slot = slotAt(m_row);
    emitIfEnabled(&Dataset::rowAboutToChange, m_row);
    for (int f = 0; f < fieldCount(); ++f) {
        PendingValue &p = m_pending[size_t(f)];
        if (p.set) {
            // Only fields that were set are written. An inserted row was already written in place,
            // so its post writes nothing from m_pending.
            write(slot, f, p.value);
            p = PendingValue();
        }
    }
    setState(State::Browse);
    emitIfEnabled(&Dataset::rowChanged, m_row);
}

void Dataset::cancel()
{
    if (!isEditing())
        return;
    // Cancelling an insert removes the new row. Cancelling an edit only drops the pending values
    // and signals the row, so views show the posted values again.
    const bool inserted = m_state == State::Insert;
    m_pending.assign(m_fields.size(), PendingValue());
    setState(State::Browse);
    if (inserted) {
        const int row = m_row;
        removeRowAt(row);
        // Resetting m_row makes moveTo report the move. Cancelling an insert at row 3 of 4 leaves
        // 3 rows, and the clamp moves to row 2.
        m_row = -1;
        moveTo(row);
    } else {
        emitIfEnabled(&Dataset::rowAboutToChange, m_row);
        emitIfEnabled(&Dataset::rowChanged, m_row);
    }
}

void Dataset::remove()
{
    requireOpen();
    // During an insert, remove just cancels it.
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (isEmpty())
        throw DatasetError(QStringLiteral("%1: no row to delete").arg(objectName()).toStdString());
    // Edits pending on the row are dropped, not posted.
    m_pending.assign(m_fields.size(), PendingValue());
    setState(State::Browse);
    const int row = m_row;
    removeRowAt(row);
    m_row = -1;
    moveTo(row);
    m_eof = m_bof = isEmpty();
}

RowHandle Dataset::handle(int row) const
{
    if (row < 0 || row >= recordCount())
        return {};
    const quint32 slot = slotAt(row);
    // A handle pairs the slot with its current generation.
    return RowHandle(slot, m_generations[slot]);
}

int Dataset::rowOf(RowHandle handle) const
{
    // Stale handles fail here. The search then runs over the rows on show, so a row hidden by the
    // filter also gives −1.
    if (handle.isNull() || handle.m_slot >= m_generations.size() ||
        m_generations[handle.m_slot] != handle.m_generation)
        return -1;
    const auto &r = rows();
    const auto it = std::find(r.begin(), r.end(), handle.m_slot);
    return it == r.end() ? -1 : int(it - r.begin());
}

bool Dataset::locate(RowHandle handle)
{
    const int row = rowOf(handle);
    if (row < 0)
        return false;
    // Moving this way posts any edit in progress, as setRow does.
    setRow(row);
    return true;
}

void Dataset::setFilter(Filter filter)
{
    // The current edit is posted before the rows change.
    checkBrowseMode();
    m_filter = std::move(filter);
    m_visible.clear();
    // An empty filter leaves m_visible empty, and every row in m_order shows again.
    if (m_filter) {
        for (const quint32 slot : m_order)
            if (m_filter(RowView(this, slot)))
                m_visible.push_back(slot);
    }
    m_row = isEmpty() ? -1 : 0;
    m_eof = m_bof = true;
    if (!controlsDisabled()) {
        emit reset();
        emit currentRowChanged(m_row);
    }
}

void Dataset::enableControls()
{
    // Disabling nests: only the last enable emits, and an enable at zero is ignored. The reset and
    // the current row let views catch up with everything changed while silent.
    if (m_disabled == 0 || --m_disabled > 0)
        return;
    emit reset();
    emit currentRowChanged(m_row);
}

// ---------------------------------------------------------------- values

Dataset::Value Dataset::read(quint32 slot, int field) const
{
    const Column &c = m_columns[size_t(field)];
    // The null flag comes first. Integer, Boolean and DateTime cells all read the integer member.
    if (c.nulls[slot])
        return std::monostate();
    const Cell &cell = c.cells[slot];
    switch (m_fields[size_t(field)]->m_type) {
    case Field::Type::Text:
        return std::string(c.texts.data() + cell.text.offset, cell.text.size);
    case Field::Type::Float:
        return cell.real;
    default:
        return cell.integer;
    }
}

Dataset::Value Dataset::currentValue(int field) const
{
    if (m_row < 0)
        return std::monostate();
    // On the current row while editing, a pending value wins over the stored one.
    if (isEditing() && m_pending[size_t(field)].set)
        return m_pending[size_t(field)].value;
    return read(slotAt(m_row), field);
}

void Dataset::write(quint32 slot, int field, const Value &value)
{
    Column &c = m_columns[size_t(field)];
    // Writing null only sets the flag; the cell's old contents stay.
    if (std::holds_alternative<std::monostate>(value)) {
        c.nulls[slot] = 1;
        return;
    }
    Cell &cell = c.cells[slot];
    if (const auto *s = std::get_if<std::string>(&value)) {
        // A rewritten text cell appends new bytes. The old ones stay in the store until the
        // columns are reset.
        writeText(slot, field, *s);
        return;
    } else if (const auto *d = std::get_if<double>(&value)) {
        cell.real = *d;
    } else {
        cell.integer = std::get<qint64>(value);
    }
    c.nulls[slot] = 0;
}

void Dataset::setPending(int field, Value value)
{
    // Throws outside Edit and Insert.
    requireEditing();
    // A new row has nothing to go back to: cancelling drops it. Write it in place.
    if (m_state == State::Insert) {
        write(slotAt(m_row), field, value);
        return;
    }
    PendingValue &p = m_pending[size_t(field)];
    p.set = true;
    p.value = std::move(value);
}

void Dataset::setPendingText(int field, std::string_view utf8)
{
    if (m_state == State::Insert)
        writeText(slotAt(m_row), field, utf8);
    else
        setPending(field, std::string(utf8));
}

void Dataset::writeText(quint32 slot, int field, std::string_view utf8)
{
    Column &c = m_columns[size_t(field)];
    // Offsets and sizes are quint32, so one column's text store holds at most 4 GiB; going past
    // that throws.
    if (c.texts.size() + utf8.size() > std::numeric_limits<quint32>::max())
        throw DatasetError("text storage of a field is full");
    c.cells[slot].text = TextRef{quint32(c.texts.size()), quint32(utf8.size())};
    c.texts.append(utf8);
    c.nulls[slot] = 0;
}

Dataset::TextStore::~TextStore()
{
    std::free(m_data);
}

void Dataset::TextStore::swap(TextStore &other) noexcept
{
    std::swap(m_data, other.m_data);
    std::swap(m_size, other.m_size);
    std::swap(m_capacity, other.m_capacity);
}

void Dataset::TextStore::grow(size_t bytes)
{
    // The new size is the most of three: what is needed, 1.5 times the current capacity, and 256
    // bytes. At size 980 and capacity 1000, adding 100 bytes gives max(1080, 1500, 256) = 1500.
    const size_t capacity = std::max({m_size + bytes, m_capacity + m_capacity / 2, size_t(256)});
    char *grown = static_cast<char *>(std::realloc(m_data, capacity));
    // If realloc fails, the old block is kept as it was, and bad_alloc is thrown.
    if (!grown)
        throw std::bad_alloc();
    m_data = grown;
    m_capacity = capacity;
}

void Dataset::TextStore::append(std::string_view utf8)
{
    if (utf8.empty())
        return;
    std::memcpy(reserveTail(utf8.size()), utf8.data(), utf8.size());
    m_size += utf8.size();
}

bool Dataset::cellIsNull(quint32 slot, int field) const
{
    return m_columns[size_t(field)].nulls[slot] != 0;
}

QString Dataset::cellText(quint32 slot, int field) const
{
    const Column &c = m_columns[size_t(field)];
    if (c.nulls[slot])
        return {};
    const Field &f = *m_fields[size_t(field)];
    if (f.m_type == Field::Type::Text) {
        const TextRef &t = c.cells[slot].text;
        // Text cells are decoded straight from the store, with no intermediate Value.
        return QString::fromUtf8(c.texts.data() + t.offset, qsizetype(t.size));
    }
    return plainText(f, read(slot, field));
}

QString Dataset::plainText(const Field &field, const Value &value)
{
    if (std::holds_alternative<std::monostate>(value))
        return {};
    if (const auto *s = std::get_if<std::string>(&value))
        return QString::fromUtf8(s->data(), qsizetype(s->size()));
    if (const auto *d = std::get_if<double>(&value))
        return floatToStr(*d);
    const qint64 i = std::get<qint64>(value);
    switch (field.m_type) {
    case Field::Type::Boolean:
        // Booleans print as "True" or "False", date-times through dateTimeText, and other integers
        // in decimal.
        return i ? QStringLiteral("True") : QStringLiteral("False");
    case Field::Type::DateTime:
        return dateTimeText(i);
    default:
        return QString::number(i);
    }
}

QString Dataset::formattedText(const Field &field, const Value &value, const QString &format)
{
    if (format.isEmpty() || std::holds_alternative<std::monostate>(value))
        return plainText(field, value);
    switch (field.m_type) {
    case Field::Type::Float:
    case Field::Type::Integer:
        return formatFloat(format, numberOf(field, value));
    case Field::Type::DateTime:
        // Only number and date-time fields use the format: numbers through formatFloat, date-times
        // as a QDateTime pattern. Text and Boolean fields ignore it.
        return fromStoredTime(std::get<qint64>(value)).toString(format);
    default:
        return plainText(field, value);
    }
}

double Dataset::numberOf(const Field &field, const Value &value)
{
    if (const auto *d = std::get_if<double>(&value))
        return *d;
    // Date-time fields give 0, text is parsed with strToFloat or gives 0, and null gives 0.
    if (const auto *i = std::get_if<qint64>(&value))
        return field.m_type == Field::Type::DateTime ? 0 : double(*i);
    if (const auto *s = std::get_if<std::string>(&value))
        return strToFloat(QString::fromUtf8(s->data(), qsizetype(s->size()))).value_or(0);
    return 0;
}

bool Dataset::parseText(const Field &field, QStringView text, Value &out)
{
    switch (field.m_type) {
    case Field::Type::Text:
        // Any text fits a text field, so this case never fails.
        out = toUtf8(text);
        return true;
    case Field::Type::Float:
        if (const auto v = strToFloat(text.toString())) {
            out = *v;
            return true;
        }
        return false;
    case Field::Type::Integer:
        if (const auto v = parseInteger(text)) {
            out = *v;
            return true;
        }
        return false;
    case Field::Type::Boolean:
        if (const auto v = parseBool(text)) {
            // Booleans are stored as the integers 0 and 1.
            out = qint64(*v);
            return true;
        }
        return false;
    case Field::Type::DateTime:
        if (const auto v = parseDateTime(text)) {
            out = *v;
            return true;
        }
        return false;
    }
    return false;
}

bool Dataset::cellFromText(Field::Type type, std::string_view utf8, Cell &cell)
{
    // The plain forms are read from the bytes; the rest takes the road of setText.
    switch (type) {
    case Field::Type::Float: {
        std::optional<double> v = plainDecimal(utf8);
        if (!v)
            v = strToFloat(fromUtf8(utf8));
        // On failure the cell holds 0 and false is returned, and the callers then store null.
        cell.real = v.value_or(0);
        return v.has_value();
    }
    case Field::Type::Integer: {
        std::optional<qint64> v = plainInteger(utf8);
        if (!v)
            v = parseInteger(fromUtf8(utf8));
        cell.integer = v.value_or(0);
        return v.has_value();
    }
    case Field::Type::Boolean: {
        const std::optional<bool> v = parseBool(fromUtf8(utf8));
        // A failed parse gives false, and 0 is stored in the cell.
        cell.integer = v.value_or(false);
        return v.has_value();
    }
    case Field::Type::DateTime: {
        const std::optional<qint64> v = parseDateTime(fromUtf8(utf8));
        cell.integer = v.value_or(0);
        return v.has_value();
    }
    case Field::Type::Text:
        break;
    }
    return false;
}

bool Dataset::cellFromInteger(Field::Type type, qint64 value, Cell &cell)
{
    switch (type) {
    case Field::Type::Float:
        cell.real = double(value);
        return true;
    case Field::Type::Integer:
        cell.integer = value;
        return true;
    case Field::Type::Boolean:
        // Any non-zero integer is stored as 1.
        cell.integer = value != 0;
        return true;
    case Field::Type::Text:
    case Field::Type::DateTime:
        break;
    }
    return false;
}

bool Dataset::cellFromDouble(Field::Type type, double value, Cell &cell)
{
    switch (type) {
    case Field::Type::Float:
        cell.real = value;
        return true;
    case Field::Type::Integer:
        if (!fitsInteger(value))
            return false;
        // Rounded to the nearest integer under the current rounding mode.
        cell.integer = qint64(std::nearbyint(value));
        return true;
    case Field::Type::Boolean:
        cell.integer = value != 0;
        return true;
    case Field::Type::Text:
    case Field::Type::DateTime:
        break;
    }
    return false;
}

void Dataset::setPendingCell(int field, const Cell &cell)
{
    // A Float field stores the real member of the cell; every other type stores the integer
    // member.
    if (m_fields[size_t(field)]->type() == Field::Type::Float)
        setPending(field, cell.real);
    else
        setPending(field, cell.integer);
}

// ---------------------------------------------------------------- rows by position

Dataset::Value Dataset::valueAt(int row, int field) const
{
    // Only the current row while editing sees pending values; every other row reads the store.
    return row == m_row && isEditing() ? currentValue(field) : read(slotAt(row), field);
}

bool Dataset::isNull(int row, int field) const
{
    // A pending null or non-null decides over the stored flag.
    if (row == m_row && isEditing() && m_pending[size_t(field)].set)
        return std::holds_alternative<std::monostate>(m_pending[size_t(field)].value);
    return cellIsNull(slotAt(row), field);
}

QString Dataset::text(int row, int field) const
{
    if (row == m_row && isEditing())
        return plainText(*m_fields[size_t(field)], currentValue(field));
    return cellText(slotAt(row), field);
}

std::string_view Dataset::utf8(int row, int field, std::string &buffer) const
{
    // Rows that are not being edited are read straight from the store. A text cell's view points
    // into the column's store and lasts only until that store grows or is reset.
    if (row != m_row || !isEditing()) {
        const quint32 slot = slotAt(row);
        const Column &c = m_columns[size_t(field)];
        if (c.nulls[slot])
            return {};
        if (m_fields[size_t(field)]->m_type == Field::Type::Text) {
            const TextRef &t = c.cells[slot].text;
            return std::string_view(c.texts.data() + t.offset, t.size);
        }
        // An export asks for every number cell: no QString on the way.
        const Value value = read(slot, field);
        if (const auto *number = std::get_if<double>(&value))
            return floatToUtf8(*number, buffer);
    }
    buffer = text(row, field).toStdString();
    return buffer;
}

QString Dataset::displayText(int row, int field) const
{
    return displayText(row, field, QString());
}

QString Dataset::displayText(int row, int field, const QString &format) const
{
    const Field &f = *m_fields[size_t(field)];
    // An explicit format overrides the field's display format. With neither, the plain text is
    // returned.
    const QString &pattern = format.isEmpty() ? f.m_displayFormat : format;
    if (pattern.isEmpty())
        return text(row, field);
    return formattedText(f, valueAt(row, field), pattern);
}

QString Dataset::editText(int row, int field) const
{
    const Field &f = *m_fields[size_t(field)];
    const QString &format = f.m_editFormat.isEmpty() ? f.m_displayFormat : f.m_editFormat;
    return formattedText(f, valueAt(row, field), format);
}

double Dataset::toDouble(int row, int field) const
{
    // The current row while editing reads its pending value.
    if (row == m_row && isEditing())
        return numberOf(*m_fields[size_t(field)], currentValue(field));
    return cellNumber(slotAt(row), field);
}

double Dataset::postedDouble(int row, int field) const
{
    // Pending edits are ignored: this is the stored value.
    return cellNumber(slotAt(row), field);
}

double Dataset::cellNumber(quint32 slot, int field) const
{
    // Sums read every row: stay off the copying road for number cells.
    const Column &c = m_columns[size_t(field)];
    if (c.nulls[slot])
        return 0;
    // Float, Integer and Boolean cells are read in place. Date-time and text cells go through
    // numberOf, giving 0 or the parsed text.
    switch (m_fields[size_t(field)]->m_type) {
    case Field::Type::Float:
        return c.cells[slot].real;
    case Field::Type::Integer:
    case Field::Type::Boolean:
        return double(c.cells[slot].integer);
    default:
        return numberOf(*m_fields[size_t(field)], read(slot, field));
    }
}

qint64 Dataset::memoryUsed() const
{
    // Counts capacities, not sizes, of the columns and row lists. The Field objects and their
    // names are not counted.
    qint64 bytes = qint64(sizeof(Dataset));
    for (const Column &c : m_columns)
        bytes += qint64(c.cells.capacity() * sizeof(Cell) + c.nulls.capacity() + c.texts.capacity());
    bytes += qint64(
        (m_generations.capacity() + m_freeSlots.capacity() + m_order.capacity() + m_visible.capacity()) *
        sizeof(quint32));
    return bytes;
}

// ---------------------------------------------------------------- DatasetLoader

DatasetLoader::DatasetLoader(Dataset &dataset, int expectedRows)
    : m_dataset(dataset), m_expectedRows(size_t(std::max(expectedRows, 0)))
{
    dataset.requireOpen();
    // The loader fills only a dataset that is open, not editing and has never held a slot.
    if (dataset.isEditing() || !dataset.m_generations.empty())
        throw DatasetError(
            QStringLiteral("%1: a loader fills an empty dataset").arg(dataset.objectName()).toStdString());
    const size_t rows = m_expectedRows;
    // The columns get room for the expected rows at once, with every null flag set.
    growColumns(rows);
    dataset.m_generations.reserve(rows);
    dataset.m_order.reserve(rows);
}

DatasetLoader::~DatasetLoader()
{
    // Cells reserved beyond the rows actually begun are cut off.
    const size_t rows = m_dataset.m_generations.size();
    for (Dataset::Column &c : m_dataset.m_columns) {
        c.cells.resize(rows);
        c.nulls.resize(rows);
        // Give back a large unused reserve; a small one is not worth the copy.
        if (c.cells.capacity() - rows > rows / 8) {
            c.cells.shrink_to_fit();
            c.nulls.shrink_to_fit();
        }
    }
    // On the first row, as after opening a filter: never rows without a current one.
    m_dataset.m_row = m_dataset.isEmpty() ? -1 : 0;
    m_dataset.m_eof = m_dataset.m_bof = true;
}

void DatasetLoader::growColumns(size_t rows)
{
    for (Dataset::Column &c : m_dataset.m_columns) {
        c.cells.resize(rows);
        // New flags start at 1, so a field never set in a row reads as null.
        c.nulls.resize(rows, 1);
    }
    m_capacity = rows;
}

void DatasetLoader::beginRow()
{
    Dataset &ds = m_dataset;
    // Slot numbers must fit in quint32.
    if (ds.m_generations.size() >= std::numeric_limits<quint32>::max())
        throw DatasetError("too many rows");
    m_slot = quint32(ds.m_generations.size());
    // Room doubles when full, with a minimum of 256 slots.
    if (m_slot >= m_capacity)
        growColumns(std::max(m_capacity * 2, size_t(256)));
    // The first rows tell how much text the rest will bring: room for it at once,
    // rather than growing (and copying) the buffers step by step.
    constexpr quint32 kSample = 256;
    // Sampled once, at row 256, and only when more than 512 rows are expected. At 100 text bytes
    // per row and 10000 rows expected, the reserve is 100 × 10000 × 1.02 + 256 = 1020256 bytes.
    if (m_slot == kSample && m_expectedRows > 2 * kSample) {
        for (Dataset::Column &c : ds.m_columns) {
            const double perRow = double(c.texts.size()) / kSample;
            if (perRow > 0)
                c.texts.reserve(size_t(perRow * double(m_expectedRows) * 1.02) + 256);
        }
    }
    // A loaded slot is never reused, so it starts at generation 0 and goes at the end of the
    // order.
    ds.m_generations.push_back(0);
    ds.m_order.push_back(m_slot);
    // Rows added under a filter stay visible, as appended ones do.
    if (ds.m_filter)
        ds.m_visible.push_back(m_slot);
}

void DatasetLoader::endRow()
{
    Dataset &ds = m_dataset;
    if (!ds.m_calculation)
        return;
    // The calculation sees the new row as current, in Insert state, so its field writes go
    // straight into the slot. The state is set directly, so no stateChanged is sent.
    ds.m_row = ds.recordCount() - 1;
    ds.m_state = Dataset::State::Insert;
    try {
        ds.m_calculation(ds);
    } catch (...) {
        // Browse and no current row are restored even when the calculation throws.
        ds.m_state = Dataset::State::Browse;
        ds.m_row = -1;
        throw;
    }
    ds.m_state = Dataset::State::Browse;
    ds.m_row = -1;
}

void DatasetLoader::setInteger(int field, qint64 value)
{
    const Field::Type type = m_dataset.m_fields[size_t(field)]->m_type;
    if (type == Field::Type::Text) {
        // 24 bytes hold the digits and sign of any qint64.
        char digits[24];
        const auto result = std::to_chars(digits, digits + sizeof digits, value);
        m_dataset.writeText(m_slot, field, std::string_view(digits, size_t(result.ptr - digits)));
        return;
    }
    Dataset::Cell cell{};
    // A date-time field cannot take an integer and becomes null.
    if (Dataset::cellFromInteger(type, value, cell))
        setNumber(field, cell);
    else
        setNull(field);
}

void DatasetLoader::setDouble(int field, double value)
{
    const Field::Type type = m_dataset.m_fields[size_t(field)]->m_type;
    if (type == Field::Type::Text) {
        // Text fields get the float's text from floatToStr.
        m_dataset.writeText(m_slot, field, toUtf8(floatToStr(value)));
        return;
    }
    Dataset::Cell cell{};
    if (Dataset::cellFromDouble(type, value, cell))
        setNumber(field, cell);
    else
        setNull(field);
}

void DatasetLoader::setBool(int field, bool value)
{
    switch (m_dataset.m_fields[size_t(field)]->m_type) {
    case Field::Type::Text:
        m_dataset.writeText(m_slot, field, value ? "True" : "False");
        return;
    // A Boolean cannot go into a date-time field and becomes null.
    case Field::Type::DateTime:
        setNull(field);
        return;
    default:
        setInteger(field, value ? 1 : 0);
    }
}

void DatasetLoader::setText(int field, std::string_view utf8)
{
    const Field::Type type = m_dataset.m_fields[size_t(field)]->m_type;
    if (type == Field::Type::Text) {
        m_dataset.writeText(m_slot, field, utf8);
        return;
    }
    Dataset::Cell cell{};
    // Text that does not parse for the field's type becomes null.
    if (Dataset::cellFromText(type, utf8, cell))
        setNumber(field, cell);
    else
        setNull(field);
}

char *DatasetLoader::growText(int field, char *end, size_t bytes)
{
    // Used while text is written straight into the store after m_textStart. The bytes already
    // written are counted into the size before reserveTail, which is called with the size at start
    // + written, so they survive a move. The size is then set back to m_textStart, leaving them
    // uncommitted. The returned pointer is where writing continues in the possibly moved buffer.
    Dataset::TextStore &texts = m_dataset.m_columns[size_t(field)].texts;
    const size_t written = size_t(end - (texts.data() + m_textStart));
    texts.resize(m_textStart + written);
    char *tail = texts.reserveTail(bytes);
    texts.resize(m_textStart);
    return tail;
}
