#pragma once

// The client's surroundings for a form test: a program folder of its own with a
// product.ini (service address and trusted CA), the user's key folder, message
// boxes and web links in test mode, and a fresh data module whose busy window every
// request shows. Ends by letting the running requests finish and putting the shared
// state back.

#include <QString>
#include <QTemporaryDir>

#include <memory>

class Tf_data;

class ClientFixture
{
public:
    // `serviceUrl` and `caFile` go into product.ini; empty ones are left out.
    explicit ClientFixture(const QString &serviceUrl = QString(), const QString &caFile = QString());
    ~ClientFixture();
    ClientFixture(const ClientFixture &) = delete;
    ClientFixture &operator=(const ClientFixture &) = delete;

    QString programFolder() const { return m_folder.path(); }
    QString file(const QString &name) const;

    // A new product.ini and data module (hdd_set.ini is read again).
    void restart(const QString &serviceUrl, const QString &caFile);

private:
    QTemporaryDir m_folder;
    QTemporaryDir m_keys;
    std::unique_ptr<Tf_data> m_data;
};
