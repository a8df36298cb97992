#pragma once

// The product's settings that the updater needs, read from product.ini in its own folder,
// with the maker's values built in for an installation that sets none.

#include <QByteArray>
#include <QString>

struct ProductSettings
{
    // The address used when the command line names none.
    QString downloadUrl;
    // The one public key whose signature makes a download acceptable. Empty when product.ini
    // names a malformed key: then nothing is trusted rather than something unintended.
    QByteArray updateKey;
    // Extra CA certificates for https downloads (a local service); empty for the system's only.
    QString caFile;

    static ProductSettings read(const QString &appDir);
};
