/*
 * Keeps an INI file in memory as a list of lines, each holding its raw text and, when it parses as
 * a header or a key line, its section, key and value. Every public read and write first calls
 * refresh, which reloads the list when the file's existence, modification time or size differ from
 * what remember recorded at the last load or save. Writes edit the list and then save rewrites all
 * line texts, restoring the byte order mark and line ending found at load.
 */
#include "platform/core/inifile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <optional>

namespace {

// The UTF-8 byte order mark; load strips it and sets m_bom so that save writes it back.
const char utf8Bom[] = "\xEF\xBB\xBF";

// Only blanks and tabs surround keys and values; other characters are content.
QString trimBlanks(const QString &text)
{
    qsizetype from = 0, to = text.size();
    while (from < to && (text.at(from) == QLatin1Char(' ') || text.at(from) == QLatin1Char('\t')))
        ++from;
    while (to > from && (text.at(to - 1) == QLatin1Char(' ') || text.at(to - 1) == QLatin1Char('\t')))
        --to;
    return text.mid(from, to - from);
}

// A line break inside a written name or value would start a line of its own
// and so could add keys that nobody wrote.
QString oneLine(QString text)
{
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A missing key reaches here as empty text, which fails to convert and so yields the default;
// "$1F" and "0x1f" both give 31, and text past the int range fails.
std::optional<int> toInteger(const QString &text)
{
    const QString t = trimBlanks(text);
    bool ok = false;
    int value = 0;
    if (t.startsWith(QLatin1Char('$')))
        value = t.mid(1).toInt(&ok, 16);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = t.mid(2).toInt(&ok, 16);
    else
        value = t.toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace

IniFile::IniFile(const QString &fileName) : m_fileName(fileName)
{
    // Loading here records the file's stamps, so later reads reload only if the file changes
    // afterwards.
    load();
}

void IniFile::remember() const
{
    const QFileInfo info(m_fileName);
    m_exists = info.exists();
    // A missing file is stored with a null time and size -1, so refresh notices when it appears.
    m_modified = m_exists ? info.lastModified() : QDateTime();
    m_size = m_exists ? info.size() : -1;
}

void IniFile::refresh() const
{
    if (m_fileName.isEmpty())
        return;
    const QFileInfo info(m_fileName);
    if (info.exists() != m_exists ||
        (m_exists && (info.lastModified() != m_modified || info.size() != m_size)))
        load();
}

void IniFile::load() const
{
    m_lines.clear();
    m_bom = false;
    m_crlf = false;
    // The stamps are taken before reading, so an unreadable or oversized file is not read again
    // until it changes.
    remember();
    QFile file(m_fileName);
    if (m_fileName.isEmpty() || !file.open(QIODevice::ReadOnly))
        return;
    // Reading one byte past the limit tells a file of exactly MaxFileSize bytes from a larger one,
    // which leaves no lines.
    QByteArray bytes = file.read(MaxFileSize + 1);
    if (bytes.size() > MaxFileSize)
        return;
    if (bytes.startsWith(utf8Bom)) {
        m_bom = true;
        bytes.remove(0, 3);
    }
    m_crlf = bytes.contains("\r\n");
    QString section;
    const QStringList texts = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < texts.size(); ++i) {
        QString text = texts.at(i);
        if (text.endsWith(QLatin1Char('\r')))
            text.chop(1);
        // Text ending in a line break splits into a final empty string; "a=1\n" gives "a=1" and
        // "", and dropping the empty one keeps save from adding a blank line each time.
        if (i == texts.size() - 1 && text.isEmpty())
            break; // the break after the last line
        Line line;
        line.text = text;
        const QString t = trimBlanks(text);
        const qsizetype close = t.indexOf(QLatin1Char(']'));
        if (t.startsWith(QLatin1Char('[')) && close > 0) {
            line.isSection = true;
            section = trimBlanks(t.mid(1, close - 1));
            line.section = section;
        } else if (!t.startsWith(QLatin1Char(';')) && !t.startsWith(QLatin1Char('#'))) {
            const qsizetype eq = t.indexOf(QLatin1Char('='));
            if (eq > 0) {
                line.isKey = true;
                // Keys before the first header get an empty section, and since sectionStart
                // matches only header lines, no read finds them.
                line.section = section;
                line.key = trimBlanks(t.left(eq));
                line.value = trimBlanks(t.mid(eq + 1));
            }
        }
        m_lines.append(line);
    }
}

bool IniFile::save()
{
    if (m_fileName.isEmpty())
        return false;
    const QByteArray eol = m_crlf ? "\r\n" : "\n";
    QByteArray bytes;
    if (m_bom)
        bytes += utf8Bom;
    for (const Line &line : std::as_const(m_lines))
        bytes += line.text.toUtf8() + eol;
    QSaveFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return false;
    // Recording the stamps of this write keeps the next refresh from reloading what was just
    // saved; on failure they stay those of the last load or save.
    remember();
    return true;
}

int IniFile::sectionStart(const QString &section) const
{
    // The first header of that name is the section; keys under a later header of the same name are
    // never found.
    for (int i = 0; i < m_lines.size(); ++i)
        if (m_lines.at(i).isSection && sameName(m_lines.at(i).section, section))
            return i;
    return -1;
}

int IniFile::sectionEnd(int start) const
{
    int i = start + 1;
    while (i < m_lines.size() && !m_lines.at(i).isSection)
        ++i;
    return i;
}

int IniFile::keyLine(const QString &section, const QString &key) const
{
    const int start = sectionStart(section);
    if (start < 0)
        return -1;
    const int end = sectionEnd(start);
    for (int i = start + 1; i < end; ++i)
        if (m_lines.at(i).isKey && sameName(m_lines.at(i).key, key))
            return i;
    return -1;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    refresh();
    const int i = keyLine(section, key);
    return i < 0 ? defaultValue : m_lines.at(i).value;
}

int IniFile::readInteger(const QString &section, const QString &key, int defaultValue) const
{
    return toInteger(readString(section, key, QString())).value_or(defaultValue);
}

bool IniFile::readBool(const QString &section, const QString &key, bool defaultValue) const
{
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    refresh();
    const QString sectionName = oneLine(section);
    Line line;
    line.isKey = true;
    // Trimmed as load would read the line back, so keyLine compares the same name.
    line.key = trimBlanks(oneLine(key));
    line.value = trimBlanks(oneLine(value));

    const int existing = keyLine(sectionName, line.key);
    if (existing >= 0) {
        line.key = m_lines.at(existing).key; // keep the spelling already in the file
        line.section = m_lines.at(existing).section;
        // The line's text is rebuilt, so blanks the old line had around '=' are not kept.
        line.text = line.key + QLatin1Char('=') + line.value;
        m_lines[existing] = line;
        return save();
    }

    int start = sectionStart(sectionName);
    if (start < 0) {
        Line header;
        header.isSection = true;
        header.section = sectionName;
        header.text = QLatin1Char('[') + sectionName + QLatin1Char(']');
        m_lines.append(header);
        start = m_lines.size() - 1;
    }
    // After the section's last key, so that blank lines and comments before the
    // next section stay where they are.
    int at = start + 1;
    // Example: with lines "[s]", "a=1", ";c", "[t]", at ends at 2, so the new key goes between
    // "a=1" and ";c".
    for (int i = start + 1; i < sectionEnd(start); ++i)
        if (m_lines.at(i).isKey)
            at = i + 1;
    line.section = m_lines.at(start).section;
    line.text = line.key + QLatin1Char('=') + line.value;
    m_lines.insert(at, line);
    return save();
}

bool IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    return writeString(section, key, QString::number(value));
}

bool IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::eraseSection(const QString &section)
{
    refresh();
    const int start = sectionStart(section);
    if (start < 0)
        return true;
    // Removes the header and every line up to the next header, comments and blank lines included.
    m_lines.remove(start, sectionEnd(start) - start);
    return save();
}

bool IniFile::sectionExists(const QString &section) const
{
    refresh();
    return sectionStart(section) >= 0;
}

QVector<IniFile::Line> IniFile::keyLines(const QString &section) const
{
    refresh();
    QVector<Line> lines;
    const int start = sectionStart(section);
    if (start < 0)
        return lines;
    for (int i = start + 1; i < sectionEnd(start); ++i)
        if (m_lines.at(i).isKey)
            lines.append(m_lines.at(i));
    return lines;
}

QStringList IniFile::readSection(const QString &section) const
{
    QStringList keys;
    for (const Line &line : keyLines(section))
        keys.append(line.key);
    return keys;
}

QStringList IniFile::readSectionValues(const QString &section) const
{
    QStringList values;
    // Rebuilt from the parsed key and value, so the blanks around '=' in the file do not appear.
    for (const Line &line : keyLines(section))
        values.append(line.key + QLatin1Char('=') + line.value);
    return values;
}
