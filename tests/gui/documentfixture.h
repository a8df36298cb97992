#pragma once

// What the document form tests share: the stand-in service with the demo ledger
// signed in, the session a form reads, the main window's list item that a saved
// document presses, and a look into the service's database.
//
//     DocumentFixture m_docs;                                // a member of the test
//     void initTestCase() { QVERIFY(m_docs.start()); }
//     void init() { m_docs.prepare("Mrukulist"); }           // before each form is made
//     void cleanup() { m_docs.finish(); }

#include "platform/core/json.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <memory>

class ClientFixture;
class QAbstractButton;
class QWidget;
class ServiceFixture;

class DocumentFixture
{
public:
    DocumentFixture();
    ~DocumentFixture();

    // Starts the service and signs the demo account in; false (with a warning) when either fails.
    bool start();
    // The demo session with every right, fresh dialogs, and a main window whose item
    // `listItem` counts its presses.
    void prepare(const char *listItem);
    void finish();

    ServiceFixture &service() const { return *m_service; }
    const QString &token() const { return m_token; }
    int listPresses() const { return m_listPresses; }
    double stockOf(const QString &spno) const;
    int documentCount() const;
    // The service's answer to `fields` with the session's token.
    QJsonObject postSigned(QStringList fields) const;

    // Waits for the save's "保存成功！"; false when `save` came back on without it.
    static bool waitForSave(const QAbstractButton *save);

private:
    std::unique_ptr<ServiceFixture> m_service;
    std::unique_ptr<ClientFixture> m_client;
    std::unique_ptr<QWidget> m_main;
    QString m_token;
    Json m_tree;
    int m_listPresses = 0;
};
