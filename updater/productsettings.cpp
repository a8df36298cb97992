/*
 * Reads the [product] section of product.ini in the given folder. When an entry is missing or
 * empty, it falls back to the built-in address and key.
 */
#include "productsettings.h"

#include "inireader.h"
#include "updatefiles.h"
#include "updatesignature.h"

#include <QDir>

namespace {
const char defaultDownloadUrl[] = "https://down.zepo.example/down/notejet.fmy";
// The maker's update key; its private half never leaves the maker.
const char defaultUpdateKey[] = "da+1UsKRnCWahq+d5fwHrPinfJAMoer3iRX6S/K4j4U=";
} // namespace

ProductSettings ProductSettings::read(const QString &appDir)
{
    const QDir folder(appDir);
    const IniReader ini(folder.filePath(QLatin1String(updatefiles::productSettings)));
    const auto text = [&ini](const char *key) {
        return ini.value(QStringLiteral("product"), QLatin1String(key));
    };

    ProductSettings settings;
    settings.downloadUrl = text("upurl").value_or(QString());
    if (settings.downloadUrl.isEmpty())
        settings.downloadUrl = QLatin1String(defaultDownloadUrl);

    const QString key = text("updatekey").value_or(QString());
    // A key that is given but malformed decodes to an empty array, not to the built-in key, so no
    // download verifies.
    settings.updateKey =
        updatesignature::publicKeyFromBase64(key.isEmpty() ? QByteArray(defaultUpdateKey) : key.toLatin1());

    const QString caFile = text("cafile").value_or(QString());
    // A relative CA path is resolved from the updater's folder, not from the working directory.
    if (!caFile.isEmpty())
        settings.caFile = folder.absoluteFilePath(caFile);
    return settings;
}
