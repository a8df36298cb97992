#pragma once

// The stand-in's mail: the messages it wrote to the folder "outbox" beside its
// database, oldest first (the file names start with the time they were written).

#include <QStringList>

class ServiceFixture;

QStringList outboxMails(const ServiceFixture &service);
