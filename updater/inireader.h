#pragma once

// Reads an INI file the way the client reads its settings files: section and key names ignore
// case, lines are plain key=value with the blanks around name and value trimmed, lines starting
// with ';' are comments, and the first occurrence of a section or key wins.
// The file is read whole in the constructor and closed again at once.

#include <QHash>
#include <QString>

#include <optional>

class IniReader
{
public:
    // A larger file (a link to a device, say) is no settings file: it reads as a missing one.
    static constexpr qint64 MaxFileSize = 4 << 20;

    explicit IniReader(const QString &path);

    // The value when the key is present (even when it is empty), else nothing.
    std::optional<QString> value(const QString &section, const QString &key) const;

private:
    QHash<QString, QHash<QString, QString>> m_sections;
};
