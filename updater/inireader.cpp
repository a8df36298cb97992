/*
 * Parses the whole file once, in the constructor, into a table of lower-cased section and key
 * names that value searches with lower-cased arguments. A file that cannot be opened or is too
 * large leaves the table empty.
 */
#include "inireader.h"

#include <QFile>

IniReader::IniReader(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // Reading one byte past the limit tells an oversized file from one exactly at the limit.
    const QByteArray bytes = file.read(MaxFileSize + 1);
    file.close();
    if (bytes.size() > MaxFileSize)
        return;
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    QString section;
    bool inSection = false;
    // Splitting on newline alone also handles CRLF files, because trimming drops the carriage
    // return.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &rawLine : lines) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            const QString name = line.mid(1, line.size() - 2).trimmed().toLower();
            // A repeated section adds nothing: its keys were already taken from the first one.
            inSection = !m_sections.contains(name);
            section = name;
            if (inSection)
                m_sections.insert(name, {});
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Skips keys before any section, keys in a repeated section and lines without a name
        // before '='.
        if (!inSection || equals <= 0)
            continue;
        QHash<QString, QString> &keys = m_sections[section];
        const QString key = line.left(equals).trimmed().toLower();
        // The first value of a key wins: 'UpUrl=a' followed by 'upurl=b' gives a.
        if (!keys.contains(key))
            keys.insert(key, line.mid(equals + 1).trimmed());
    }
}

std::optional<QString> IniReader::value(const QString &section, const QString &key) const
{
    const auto s = m_sections.constFind(section.toLower());
    if (s == m_sections.constEnd())
        return std::nullopt;
    const auto k = s->constFind(key.toLower());
    if (k == s->constEnd())
        return std::nullopt;
    return *k;
}
