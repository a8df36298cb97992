#include "money/moneylist.h"

#include "pagednameslist.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/pagehost.h"
#include "servicerequest.h"
#include "u_data_handover.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

namespace {

constexpr int PanelWidth = 170;

} // namespace

MoneyList::MoneyList(PagedListOptions options, QWidget *parent)
    : PagedListPage(std::move(options), parent), m_moneyType(MoneyType), m_docType(DocType)
{
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("Pnl_left"));
    const int height = grid()->height();
    Label2 = new QLabel(QStringLiteral("筛选："), panel);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(6, 6, 44, 28);
    Edit_kh = new QLineEdit(panel);
    Edit_kh->setObjectName(QStringLiteral("Edit_kh"));
    Edit_kh->setPlaceholderText(QStringLiteral("客户名称关键字筛选"));
    Edit_kh->setGeometry(50, 6, PanelWidth - 56, 28);
    List_fenlei = new QListWidget(panel);
    List_fenlei->setObjectName(QStringLiteral("List_fenlei"));
    List_fenlei->setGeometry(6, 40, PanelWidth - 12, height - 46);
    List_fenlei->setStyleSheet(QStringLiteral("QListWidget { border: 1px solid #B9CDD6; outline: none; }"));
    setLeftPanel(panel, PanelWidth);
    Names = new PagedNamesList(List_fenlei, m_docType);
}

MoneyList::~MoneyList() = default;

QString MoneyList::current(const char *field) const
{
    return dataset()->field(QLatin1String(field)).text();
}

bool MoneyList::hasRow() const
{
    return !dataset()->isEmpty() && dataset()->row() >= 0;
}

void MoneyList::createWithNames()
{
    FormCreate();
    Names->start();
    Names->setItemLook(Label2->font(), Label2->height());
}

void MoneyList::confirmDelete(const QString &detail, const QStringList &fields)
{
    if (MessageBox::confirm(this, QStringLiteral("删除提醒"), QStringLiteral("是否确认删除所选记录？"),
                            detail) != QMessageBox::Ok)
        return;
    QObject *context = PageHost::requestContext(this);
    if (!context)
        return;
    const RowHandle row = dataset()->currentHandle();
    sendRequest(context, fields, [this, row](const CheckedReply &reply) { DeleteDone(reply, row); });
}

void MoneyList::DeleteDone(const CheckedReply &reply, RowHandle row)
{
    if (reply.text("msg") != QLatin1String("del"))
        return;
    Dataset *rows = dataset();
    const RowHandle current = rows->currentHandle();
    // The user may have moved on meanwhile: the row that goes is the one the delete was for.
    if (rows->locate(row)) {
        rows->remove();
        if (current != row)
            rows->locate(current);
    }
    if (rows->isEmpty()) {
        rows->close();
        rows->open();
    }
    MessageBox::show(QStringLiteral("删除成功"), this);
}
