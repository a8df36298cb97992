/*
 * Reads every file in the folder "outbox" beside the service's database, in name order, as UTF-8
 * text; a file that cannot be opened is skipped.
 */
#include "outbox.h"

#include "servicefixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QStringList outboxMails(const ServiceFixture &service)
{
    const QDir folder(QFileInfo(service.dbFile()).dir().filePath(QStringLiteral("outbox")));
    QStringList texts;
    for (const QFileInfo &file : folder.entryInfoList(QDir::Files, QDir::Name)) {
        QFile mail(file.filePath());
        if (mail.open(QIODevice::ReadOnly))
            texts << QString::fromUtf8(mail.readAll());
    }
    return texts;
}
