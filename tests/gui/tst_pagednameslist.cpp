// The paged names list against a small fake service in the transport: the first page,
// lazy further pages, a fast-typed filter and a page that failed.

#include "clientfixture.h"

#include "pagednameslist.h"
#include "platform/widgets/messagebox.h"
#include "xhttp.h"

#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace {

using Fields = QMap<QString, QString>;

// Each test puts a filter box and a list in a 200 by 300 widget, attaches a PagedNamesList for
// ftype rk, and routes xhttp through serve, which records each request's fields and answers with
// one page of the 43 names that contain xlike. settle waits until xhttp reports no running
// requests; tests then compare m_requests and the listed names. touchAndDraw acts as the user
// reaching the end of the list, and m_failPage makes one chosen page throw once. cleanup waits for
// the requests before it deletes the widget and clears the transport.
Fields fieldsOf(const QStringList &signedLines)
{
    Fields fields;
    for (const QString &line : signedLines) {
        // Splits at the first '='; for a line with none, at is -1, so both left and mid return the
        // whole line.
        const qsizetype at = line.indexOf(QLatin1Char('='));
        fields.insert(line.left(at), line.mid(at + 1));
    }
    return fields;
}

} // namespace

class TestPagedNamesList : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void firstPageSendsNoFilter();
    void furtherPageNeedsTheUsersTouch();
    void onePageRequestAtATime();
    void shortPageIsTheLast();
    void fastTypedFilterShowsOnlyItsNames();
    void failedPageIsAskedAgain();
    void choosingANameTellsThePage();
    void nameDrawnAtTheLeftEdgeBelowTheTop();

private:
    // Answers "Wpeople.getListPageNames" from m_names, as the service pages them.
    QByteArray serve(const QStringList &signedLines);
    QStringList listed() const;
    void touchAndDraw();
    static bool settle()
    {
        // qWaitFor gives up after its default timeout and then returns false, which fails the
        // QVERIFY around it.
        return QTest::qWaitFor([] { return xhttp::runningRequests() == 0; });
    }

    ClientFixture m_client;
    QStringList m_names;
    // The fields of each request, in the order serve received them.
    QList<Fields> m_requests;
    // Pages start at 1, so 0 never matches a request.
    int m_failPage = 0;
    std::unique_ptr<QWidget> m_page;
    QLineEdit *m_filter = nullptr;
    QListWidget *m_list = nullptr;
    PagedNamesList *m_paged = nullptr;
};

QByteArray TestPagedNamesList::serve(const QStringList &signedLines)
{
    const Fields fields = fieldsOf(signedLines);
    m_requests << fields;
    const int page = fields.value("page").toInt();
    // Failing once and then resetting lets the same page succeed when it is asked again; the
    // exception is how a failed request reaches the list.
    if (page == m_failPage) {
        m_failPage = 0;
        throw std::runtime_error("connection reset");
    }
    const int perpage = fields.value("perpage").toInt();
    // filter with an empty text matches every name, so a request without xlike gets all 43.
    const QStringList matching = m_names.filter(fields.value("xlike"));
    QStringList items;
    // Page 3 of 18 takes mid(36, 18), which holds only the last 7 names.
    for (const QString &name : matching.mid((page - 1) * perpage, perpage))
        items << QStringLiteral(R"({"pname":"%1"})").arg(name);
    return QStringLiteral(R"({"ret":200,"msg":"","data":{"code":200,"msg":"","items":[%1]}})")
        .arg(items.join(','))
        .toUtf8();
}

void TestPagedNamesList::init()
{
    MessageBox::clearShown();
    m_requests.clear();
    m_failPage = 0;
    m_names.clear();
    // 供应商01 to 供应商40, zero-padded, then three names of which 华 matches three and 华联 two.
    for (int i = 1; i <= 40; ++i)
        m_names << QStringLiteral("供应商%1").arg(i, 2, 10, QChar('0'));
    m_names << QStringLiteral("华联超市") << QStringLiteral("华联便利") << QStringLiteral("华东商贸");
    xhttp::setTransportForTesting([this](const QStringList &lines) { return serve(lines); });

    m_page = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(m_page.get());
    m_filter = new QLineEdit;
    m_list = new QListWidget;
    layout->addWidget(m_filter);
    layout->addWidget(m_list);
    m_page->resize(200, 300);
    m_paged = new PagedNamesList(m_list, QStringLiteral("rk"));
    m_paged->setFilterBox(m_filter);
    m_paged->setItemLook(m_list->font(), 30);
    m_page->show();
}

void TestPagedNamesList::cleanup()
{
    QVERIFY(settle());
    m_page.reset();
    xhttp::setTransportForTesting({});
}

QStringList TestPagedNamesList::listed() const
{
    QStringList names;
    for (int i = 0; i < m_list->count(); ++i)
        names << m_list->item(i)->text();
    return names;
}

// What a user does to reach the end of the list: scroll to it and turn the wheel.
void TestPagedNamesList::touchAndDraw()
{
    // Scrolling, a mouse move over the viewport and a forced paint together make the touch;
    // processEvents delivers what they queued.
    m_list->scrollToBottom();
    QMouseEvent move(QEvent::MouseMove, QPointF(20, 22), m_list->viewport()->mapToGlobal(QPointF(20, 22)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_list->viewport(), &move);
    m_list->viewport()->grab();
    QCoreApplication::processEvents();
}

void TestPagedNamesList::firstPageSendsNoFilter()
{
    m_paged->start();
    QVERIFY(settle());
    QCOMPARE(m_requests.size(), 1);
    const Fields sent = m_requests.first();
    QCOMPARE(sent.value("s"), QString("Wpeople.getListPageNames"));
    QCOMPARE(sent.value("ftype"), QString("rk"));
    QCOMPARE(sent.value("page"), QString("1"));
    // 18 names a page, and the first request carries no xlike at all.
    QCOMPARE(sent.value("perpage"), QString("18"));
    QVERIFY(!sent.contains("xlike"));
    QCOMPARE(listed(), m_names.mid(0, 18));
    QCOMPARE(m_paged->page(), 1);
    QVERIFY(m_paged->hasMore());
}

void TestPagedNamesList::furtherPageNeedsTheUsersTouch()
{
    m_paged->start();
    QVERIFY(settle());
    // Drawing the last names without the user asks nothing.
    m_list->scrollToBottom();
    m_list->viewport()->grab();
    QCoreApplication::processEvents();
    QVERIFY(settle());
    QCOMPARE(m_requests.size(), 1);

    touchAndDraw();
    QVERIFY(settle());
    QCOMPARE(m_requests.size(), 2);
    QCOMPARE(m_requests.last().value("page"), QString("2"));
    // Later pages send xlike even when it is empty, unlike the first.
    QCOMPARE(m_requests.last().value("xlike"), QString(""));
    QCOMPARE(listed(), m_names.mid(0, 36));
    QCOMPARE(m_paged->page(), 2);
}

void TestPagedNamesList::onePageRequestAtATime()
{
    m_paged->start();
    QVERIFY(settle());
    // Three touches while page 2 is still running must give one request only.
    touchAndDraw();
    touchAndDraw();
    touchAndDraw();
    QVERIFY(settle());
    QCOMPARE(m_requests.size(), 2);
    QCOMPARE(listed(), m_names.mid(0, 36));
}

void TestPagedNamesList::shortPageIsTheLast()
{
    m_paged->start();
    QVERIFY(settle());
    for (int i = 0; i < 4; ++i) {
        touchAndDraw();
        QVERIFY(settle());
    }
    // Pages of 18, 18 and 7: the third ends the list, nothing more is asked.
    QCOMPARE(m_requests.size(), 3);
    QCOMPARE(listed(), m_names);
    QVERIFY(!m_paged->hasMore());
}

void TestPagedNamesList::fastTypedFilterShowsOnlyItsNames()
{
    m_paged->start();
    // Typed before any reply came: the first page and the "华" page are out of date.
    m_filter->insert(QStringLiteral("华"));
    m_filter->insert(QStringLiteral("联"));
    QVERIFY(settle());
    QCOMPARE(m_requests.size(), 3);
    QStringList filters;
    // "(none)" marks a request without xlike; sorting makes the check independent of the order the
    // requests arrived in.
    for (const Fields &sent : m_requests)
        filters << sent.value("xlike", "(none)") + '/' + sent.value("page");
    filters.sort();
    QCOMPARE(filters, (QStringList{"(none)/1", "华/1", "华联/1"}));
    // Whatever order the replies came in, only the last filter's names are listed.
    QCOMPARE(listed(), (QStringList{"华联超市", "华联便利"}));
    // Two names are fewer than 18, so the list has no more pages.
    QVERIFY(!m_paged->hasMore());
}

void TestPagedNamesList::failedPageIsAskedAgain()
{
    m_paged->start();
    QVERIFY(settle());
    // Page 2 fails: the page stays at 1 and a message is shown; the next touch asks for page 2
    // again.
    m_failPage = 2;
    touchAndDraw();
    QVERIFY(settle());
    QCOMPARE(m_paged->page(), 1);
    QVERIFY(!MessageBox::shownTexts().isEmpty());
    touchAndDraw();
    QVERIFY(settle());
    QCOMPARE(m_requests.last().value("page"), QString("2"));
    QCOMPARE(listed(), m_names.mid(0, 36));
}

void TestPagedNamesList::choosingANameTellsThePage()
{
    m_paged->start();
    QVERIFY(settle());
    QStringList chosen;
    connect(m_paged, &PagedNamesList::nameChosen, this, [&chosen](const QString &name) { chosen << name; });
    // Choosing row 2 reports the third name; the restart below must not report another.
    m_list->setCurrentRow(2);
    // A restart empties the list without choosing anything.
    m_filter->setText(QStringLiteral("华"));
    QVERIFY(settle());
    QCOMPARE(chosen, QStringList{m_names.at(2)});
}

void TestPagedNamesList::nameDrawnAtTheLeftEdgeBelowTheTop()
{
    m_paged->start();
    QVERIFY(settle());
    QVERIFY(m_list->count() > 0);
    // White base and black text let the gray threshold of 128 find only the name's ink; clearing
    // the selection removes any highlight.
    QPalette palette = m_list->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    m_list->setPalette(palette);
    m_list->clearSelection();
    const QRect item = m_list->visualItemRect(m_list->item(0));
    const QImage drawn = m_list->viewport()->grab(item).toImage();
    // The first column and row that the name's ink reaches.
    int left = drawn.width();
    int top = drawn.height();
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            if (qGray(drawn.pixel(x, y)) < 128) {
                left = std::min(left, x);
                top = std::min(top, y);
            }
    // The ink must start within 2 pixels of the left edge and at least 5 pixels below the item's
    // top.
    QVERIFY2(left <= 2, qPrintable(QString::number(left)));
    QVERIFY2(top >= 5, qPrintable(QString::number(top)));
}

QTEST_MAIN(TestPagedNamesList)
#include "tst_pagednameslist.moc"
