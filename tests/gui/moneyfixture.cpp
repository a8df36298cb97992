/*
 * Sets up and inspects the state the money list tests run against. start brings up the base
 * fixture's service. prepare signs in the demo account and fills the global session a list page
 * reads when it is built (side, document type, date, page size), so it must run before the page is
 * made. addRecord and addReceipt write rows straight into the service's SQLite file through a new
 * Database each call, and paidOn and receiptsOf read them back. The static helpers drive a
 * PagedListPage: they wait for its first page, run a keyword search, move its dataset to a row,
 * and read a field or a grid footer.
 */
#include "moneyfixture.h"

#include "database.h"
#include "money/moneydialogs.h"
#include "pagedlistpage.h"
#include "platform/core/dataset.h"
#include "platform/widgets/buttonedit.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/messagebox.h"
#include "u_data.h"
#include "u_data_handover.h"

#include <QDate>
#include <QLabel>
#include <QTest>

namespace {

// Today's date as yyyy-MM-dd text, the form addRecord and addReceipt write into fdate and mdate.
std::string today()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")).toStdString();
}

// The money columns are REAL: SQLite turns the text into the number.
std::string number(double value)
{
    // Up to 15 significant digits in the shortest form, so 100 gives "100" and 12.5 gives "12.5".
    return QString::number(value, 'g', 15).toStdString();
}

} // namespace

bool MoneyFixture::start()
{
    // Returns true as soon as the base service is up; otherwise its error string goes to the
    // warning log, so a failed initTestCase shows why.
    if (m_base.start())
        return true;
    qWarning("money fixture: %s", qPrintable(m_base.errorString()));
    return false;
}

void MoneyFixture::prepare(const QString &moneyType)
{
    (void)m_base.login(MasterdataFixture::Demo, MasterdataFixture::DemoPassword);
    m_side = moneyType;
    // MoneyType, DocType, sysmain and CurId are globals a list page reads when it is constructed,
    // which is why open calls prepare before make_unique.
    MoneyType = moneyType;
    // Only "yf" maps to "rk"; every other side, "ys" included, maps to "ck".
    DocType = moneyType == QLatin1String("yf") ? QStringLiteral("rk") : QStringLiteral("ck");
    sysmain.xdate = QString::fromStdString(today());
    sysmain.perpage = QStringLiteral("20");
    sysmain.date_set = 2;
    // Clears the record of shown message boxes and resets the money dialogs, so nothing from an
    // earlier test carries over.
    MessageBox::clearShown();
    resetMoneyDialogs();
    CurId.clear();
}

QString MoneyFixture::addRecord(const QString &party, double amount, double paid)
{
    // A new connection to the service's database file on each call; rows go in directly, not
    // through the client.
    Database db(m_base.service().dbFile().toStdString());
    // The SELECT takes ledger and login from the demo user's row, so nothing is inserted when that
    // user is missing. fno starts empty because it is built from the id, which is known only after
    // the insert.
    db.run(
        "INSERT INTO money (ledger, fno, ftype, fdh, fcom, fdate, fmoney, fskmoney, ysyfclass, fuser, fname)"
        " SELECT ledger, '', ?, 'T', ?, ?, ?, ?, '测试', login, '演示账号' FROM users WHERE login = ?",
        m_side.toStdString(), party.toStdString(), today(), number(amount), number(paid),
        MasterdataFixture::Demo.toStdString());
    const std::int64_t id = db.lastInsertId();
    // Both numbers come from the new id: side "ys" and id 42 give fno "ys42" and fdh "T42".
    db.run("UPDATE money SET fno = ftype || id, fdh = 'T' || id WHERE id = ?", id);
    return QString::number(id);
}

QString MoneyFixture::addReceipt(const QString &recordId, double amount)
{
    Database db(m_base.service().dbFile().toStdString());
    // The receipt copies ledger, number, side, party and user from its parent record, and mysyf
    // gets the parent's outstanding fmoney - fskmoney. The parent's fskmoney is not changed by
    // this insert.
    db.run("INSERT INTO moneyson (ledger, parent, mno, mfno, mtype, mcom, mdate, mmoney, mysyf, fuser, fname)"
           " SELECT ledger, id, 'SKT', fno, ftype, fcom, ?, ?, fmoney - fskmoney, fuser, fname FROM money"
           " WHERE id = ?",
           today(), number(amount), std::int64_t(recordId.toLongLong()));
    return QString::number(db.lastInsertId());
}

double MoneyFixture::paidOn(const QString &recordId)
{
    Database db(m_base.service().dbFile().toStdString());
    Statement row = db.query("SELECT fskmoney FROM money WHERE id = ?", std::int64_t(recordId.toLongLong()));
    // fskmoney is read as text and parsed with strtod; -1 is returned when no row matches.
    return row.next() ? std::strtod(row.text(0).c_str(), nullptr) : -1;
}

int MoneyFixture::receiptsOf(const QString &recordId)
{
    Database db(m_base.service().dbFile().toStdString());
    Statement row =
        db.query("SELECT COUNT(*) FROM moneyson WHERE parent = ?", std::int64_t(recordId.toLongLong()));
    // COUNT(*) yields 0 for a record without receipts; -1 appears only if the query returns no row
    // at all.
    return row.next() ? int(row.integer(0)) : -1;
}

bool MoneyFixture::waitForFirstPage(const PagedListPage *page)
{
    // lab_now reads "0" until the first reply fills the page. The lambda waits up to 15 s for
    // that, then for any requests still outstanding.
    return QTest::qWaitFor([page] { return page->lab_now->text() != QLatin1String("0"); }, 15000) &&
           MasterdataFixture::waitForRequests();
}

bool MoneyFixture::search(PagedListPage *page, const QString &key)
{
    page->Edt_key->setText(key);
    page->btn_searchClick();
    return MasterdataFixture::waitForRequests();
}

bool MoneyFixture::selectRow(PagedListPage *page, const QString &id)
{
    Dataset *rows = page->dataset();
    // Walks from the first row and stops on the match, leaving it current. Without a match the
    // cursor ends past the last row.
    for (rows->first(); !rows->eof(); rows->next())
        if (rows->field(QStringLiteral("id")).text() == id)
            return true;
    return false;
}

QString MoneyFixture::field(const PagedListPage *page, const char *field)
{
    // displayText gives the value as the grid shows it, not the stored text.
    return page->dataset()->field(QLatin1String(field)).displayText();
}

QString MoneyFixture::footer(const PagedListPage *page, const char *field)
{
    const DataGrid *grid = page->grid();
    // Finds the column by field name. When none matches, the returned text names the field, so a
    // failing compare shows which field it was.
    for (int column = 0; column < grid->columnCount(); ++column)
        if (grid->column(column).fieldName() == QLatin1String(field))
            return grid->footerText(column);
    return QStringLiteral("(no column %1)").arg(QLatin1String(field));
}
