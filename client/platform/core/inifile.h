#pragma once

// A plain INI file: "[section]" lines and "key=value" lines, sections and keys
// found ignoring case. Every write goes to disk at once; the file is created by
// the first write, never by opening or reading. Existing lines, comments and
// their order are kept; keys are written as given, nothing is escaped.
//
// The file is read again when it changed on disk since it was last read or
// written, so two objects on the same file see each other's writes.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

class IniFile
{
public:
    // A settings file is a few kB. A larger one (a link to a device, say) is no settings
    // file: it reads as one that cannot be opened, empty.
    static constexpr qint64 MaxFileSize = 4 << 20;

    IniFile() = default;
    explicit IniFile(const QString &fileName);

    QString fileName() const { return m_fileName; }

    QString readString(const QString &section, const QString &key, const QString &defaultValue) const;
    // The value as a whole number (decimal, or hexadecimal with "$" or "0x");
    // anything else gives the default.
    int readInteger(const QString &section, const QString &key, int defaultValue) const;
    // Read as an integer: non-zero is true; text that is not a number gives the default.
    bool readBool(const QString &section, const QString &key, bool defaultValue) const;

    // Each write saves the file; false when it could not be saved.
    bool writeString(const QString &section, const QString &key, const QString &value);
    bool writeInteger(const QString &section, const QString &key, int value);
    bool writeBool(const QString &section, const QString &key, bool value);
    bool eraseSection(const QString &section);

    bool sectionExists(const QString &section) const;
    // The keys of a section in file order.
    QStringList readSection(const QString &section) const;
    // The "key=value" lines of a section in file order.
    QStringList readSectionValues(const QString &section) const;

private:
    struct Line
    {
        QString text;
        QString section; // set on a "[section]" line
        QString key;     // set on a "key=value" line
        QString value;
        bool isSection = false;
        bool isKey = false;
    };

    void refresh() const;
    void load() const;
    bool save();
    void remember() const;
    int sectionStart(const QString &section) const; // index of the header line, -1 when missing
    int sectionEnd(int start) const;                // index after the section's last line
    int keyLine(const QString &section, const QString &key) const;
    QVector<Line> keyLines(const QString &section) const;

    QString m_fileName;
    mutable QVector<Line> m_lines;
    mutable bool m_bom = false;
    mutable bool m_crlf = false;
    mutable bool m_exists = false;
    mutable QDateTime m_modified;
    mutable qint64 m_size = -1;
};
