/*
 * start() runs the service and client fixtures once and logs the demo account in, keeping the
 * token and the settings tree. prepare() loads both into the shared session before each form, with
 * a fresh main window whose named action counts presses. finish() removes that window. stockOf()
 * and documentCount() read the service's database file directly.
 */
#include "documentfixture.h"

#include "clientfixture.h"
#include "servicefixture.h"

#include "database.h"
#include "documents/documentform.h"
#include "platform/widgets/messagebox.h"
#include "u_data.h"

#include <QAbstractButton>
#include <QAction>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

DocumentFixture::DocumentFixture() = default;
DocumentFixture::~DocumentFixture() = default;

bool DocumentFixture::start()
{
    // The service starts first, because the client's product.ini needs its url and CA file.
    m_service = std::make_unique<ServiceFixture>();
    if (!m_service->start()) {
        qWarning() << m_service->errorString();
        return false;
    }
    m_client = std::make_unique<ClientFixture>(m_service->url(), m_service->caFile());
    const QJsonObject login = m_service->post(
        {"s=wkuser.login", "ver=17", "u=demo01", "p=" + ServiceFixture::md5Hex("demo123"), "t=1700000000"});
    const QJsonObject data = login.value("data").toObject();
    // A reply without a token gives an empty string, so start() returns false.
    m_token = data.value("token").toString();
    // Kept as a parsed tree, so each prepare() loads the same settings without another login.
    m_tree = json::parse(QJsonDocument(data.value("jsonset").toObject()).toJson());
    return !m_token.isEmpty();
}

void DocumentFixture::prepare(const char *listItem)
{
    sysmain.url = m_service->url();
    sysmain.token = m_token;
    sysmain.sname = QStringLiteral("演示账号");
    sysmain.suser = QStringLiteral("demo01");
    sysmain.sauth = SplitRights(QStringLiteral("0,1,2,3,4,5,6,7,8,99"));
    LoadJsonset(m_tree);
    SetDisplayFormats();
    PageWidth = 1014;
    PageHeight = 652;
    MessageBox::clearShown();
    resetDocumentDialogs();
    m_main = std::make_unique<QWidget>();
    // A child of m_main, so it is deleted when finish() resets m_main.
    auto *list = new QAction(m_main.get());
    list->setObjectName(QLatin1String(listItem));
    // Reset for each test, so listPresses() counts only presses since this prepare().
    m_listPresses = 0;
    QObject::connect(list, &QAction::triggered, list, [this] { ++m_listPresses; });
    MainWindow = m_main.get();
}

void DocumentFixture::finish()
{
    m_main.reset();
    resetDocumentDialogs();
    CurId.clear();
}

double DocumentFixture::stockOf(const QString &spno) const
{
    Database db(m_service->dbFile().toStdString());
    Statement row = db.query("SELECT b_kunum FROM spbase WHERE b_spno = ?", spno.toStdString());
    // A product that is not found gives -1; strtod gives 0 for text that is not a number.
    return row.next() ? std::strtod(row.text(0).c_str(), nullptr) : -1;
}

int DocumentFixture::documentCount() const
{
    Database db(m_service->dbFile().toStdString());
    Statement row = db.query("SELECT count(*) FROM fstock");
    // count(*) always yields one row, so the result of next() is not checked.
    row.next();
    return int(row.integer(0));
}

QJsonObject DocumentFixture::postSigned(QStringList fields) const
{
    // The token and the fixed time stamp are added to the caller's copy of the fields.
    fields << "token=" + m_token << QStringLiteral("t=1700000000");
    return m_service->post(fields);
}

bool DocumentFixture::waitForSave(const QAbstractButton *save)
{
    const QString saved = QStringLiteral("保存成功！");
    // Waits at most 15000 ms for the message or for the button to be enabled again. It then checks
    // the message itself, so a time-out, or a button back on without the message, gives false.
    return QTest::qWaitFor([&] { return MessageBox::shownTexts().contains(saved) || save->isEnabled(); },
                           15000) &&
           MessageBox::shownTexts().contains(saved);
}
