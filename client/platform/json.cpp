/*
 * Wraps nlohmann's ordered JSON so that parse errors and missing or mistyped members surface as
 * ReplyError, and converts between std::string and QString through UTF-8. member() is the one
 * lookup that object, array, integer and the named text build on.
 */
#include "json.h"

#include "numberformat.h"

namespace json {

Json parse(const QByteArray &utf8)
{
    try {
        return Json::parse(utf8.constBegin(), utf8.constEnd());
    } catch (const Json::exception &e) {
        // The library's parse error becomes a ReplyError that carries its message.
        throw ReplyError(e.what());
    }
}

Json parse(const QString &text) { return parse(text.toUtf8()); }

QString dump(const Json &value)
{
    // An indent of -1 gives a single line, and invalid UTF-8 in strings is replaced rather than
    // making dump throw.
    return fromStd(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

const Json &member(const Json &object, const char *name)
{
    if (!object.is_object())
        throw ReplyError(std::string("not an object where \"") + name + "\" was read");
    const auto it = object.find(name);
    if (it == object.end())
        throw ReplyError(std::string("member \"") + name + "\" missing");
    return *it;
}

QString text(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::string:
        return fromStd(value.get_ref<const std::string &>());
    case Json::value_t::number_integer:
        // Integers are kept apart from floats, so large ones print in full rather than through a
        // double.
        return QString::number(value.get<qint64>());
    case Json::value_t::number_unsigned:
        return QString::number(value.get<quint64>());
    case Json::value_t::number_float:
        return floatToStr(value.get<double>());
    case Json::value_t::boolean:
        return value.get<bool>() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        throw ReplyError("value cannot be read as text");
    }
}

QString text(const Json &object, const char *name) { return text(member(object, name)); }

const Json &object(const Json &obj, const char *name)
{
    const Json &m = member(obj, name);
    if (!m.is_object())
        throw ReplyError(std::string("member \"") + name + "\" is not an object");
    return m;
}

const Json &array(const Json &obj, const char *name)
{
    const Json &m = member(obj, name);
    if (!m.is_array())
        throw ReplyError(std::string("member \"") + name + "\" is not an array");
    return m;
}

qint64 integer(const Json &obj, const char *name)
{
    const Json &m = member(obj, name);
    // A number written with a fraction or an exponent, such as 3.0, parses as a float and is
    // rejected here.
    if (m.is_number_integer() || m.is_number_unsigned())
        return m.get<qint64>();
    throw ReplyError(std::string("member \"") + name + "\" is not an integer");
}

// The size is passed along, so embedded zero bytes are kept.
QString fromStd(const std::string &s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

std::string toStd(const QString &s)
{
    const QByteArray utf8 = s.toUtf8();
    return std::string(utf8.constData(), size_t(utf8.size()));
}

} // namespace json
