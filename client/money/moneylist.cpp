/*
 * Builds the left filter panel and the shared options of the two money list pages on top of
 * PagedListPage. The constructor copies the globals MoneyType and DocType into const members, so
 * later changes to those globals do not move a page that is already open. It lays out a keyword
 * box above a names list and hands the list to a PagedNamesList. Subclasses add their own fields
 * and columns and then call createWithNames.
 */
#include "money/moneylist.h"

#include "pagednameslist.h"
#include "platform/widgets/datagrid.h"
#include "session/Easysize.h"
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
    // The grid's height is read before setLeftPanel, so the list is sized to the grid as it stands
    // now: a 400-pixel grid gives a list 354 high (40 from the top, 6 spare at the bottom).
    const int height = grid()->height();
    Label2 = new QLabel(QStringLiteral("筛选："), panel);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(6, 6, 44, 28);
    Edit_kh = new QLineEdit(panel);
    Edit_kh->setObjectName(QStringLiteral("Edit_kh"));
    Edit_kh->setPlaceholderText(QStringLiteral("客户名称关键字筛选"));
    // 170 - 56 = 114 wide from x 50, which leaves the same 6-pixel margin on the right as on the
    // left.
    Edit_kh->setGeometry(50, 6, PanelWidth - 56, 28);
    List_fenlei = new QListWidget(panel);
    List_fenlei->setObjectName(QStringLiteral("List_fenlei"));
    List_fenlei->setGeometry(6, 40, PanelWidth - 12, height - 46);
    List_fenlei->setStyleSheet(QStringLiteral("QListWidget { border: 1px solid #B9CDD6; outline: none; }"));
    setLeftPanel(panel, PanelWidth);
    Names = new PagedNamesList(List_fenlei, m_docType);
}

MoneyList::~MoneyList() = default;

PagedListOptions MoneyList::moneyOptions(const char *method, const char *gridName, const char *receivables,
                                         const char *payables, int menuWidth)
{
    PagedListOptions options;
    options.queryMethod = method;
    options.advancedMethod = method;
    options.gridName = gridName;
    // Only "ys" picks the receivables name; any other MoneyType exports under the payables name.
    options.exportName = MoneyType == QLatin1String("ys") ? receivables : payables;
    options.fieldMapOnShow = true;
    // These pages show the page count and the total of every page, not only of the first.
    options.labelsFromEveryReply = true;
    options.menuItemSize = [menuWidth] {
        // The size is computed each time the lambda runs, from ScaleRate at that moment. For
        // example, menuWidth 155 at ScaleRate 1.2 gives 186 by 46 (45.6 rounded).
        return QSize(RoundHalfEven(menuWidth * ScaleRate), RoundHalfEven(38 * ScaleRate));
    };
    return options;
}

void MoneyList::createWithNames()
{
    FormCreate();
    Names->start();
    Names->setItemLook(Label2->font(), Label2->height());
}
