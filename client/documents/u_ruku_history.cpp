#include "documents/u_ruku_history.h"
#include "ui_u_ruku_history.h"

#include "platform/core/dataset.h"
#include "platform/core/fieldcolumn.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/gridcolumns.h"
#include "servicerequest.h"
#include "u_data.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QPushButton>

QString HistorySpno;
QString HistorySupplier;
QString HistoryPrice;

namespace {

// Thirteen rows and the titles fit the grid's design height: no row needs a scroll bar.
constexpr int RowHeight = 30;
constexpr int TitleHeight = 32;

const FieldColumn HistoryFields[] = {
    {"d_date", Field::Type::Text, 10, "日期", 150},
    {"d_spprice", Field::Type::Float, 0, "销售单价", 150},
};

} // namespace

std::optional<QString> pickHistoryPrice(QWidget *parent, const QString &spno, const QString &supplier)
{
    HistorySpno = spno;
    HistorySupplier = supplier;
    return execForm<Tf_ruku_history>(parent, HistoryPrice);
}

Tf_ruku_history::Tf_ruku_history(QWidget *parent)
    : FormDialog(parent, DesignFonts), ui(std::make_unique<Ui::Tf_ruku_history>())
{
    ui->setupUi(this);
    m_rows = new Dataset(this);
    m_rows->setObjectName(QStringLiteral("sql_his"));
    addFields(*m_rows, HistoryFields);
    m_rows->open();

    DataGrid *grid = ui->dbg_his;
    grid->setDataset(m_rows);
    addColumns(*grid, HistoryFields);
    grid->setReadOnly(true);
    grid->setRowSelect(true);
    grid->setRowHeight(RowHeight);
    grid->setTitleHeight(TitleHeight);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->horizontalHeader()->setStretchLastSection(true);

    setupTitleStrip(ui->img_title, ui->l_title, ui->cySkinButton1);
    ui->Image1->setPicture(QStringLiteral(":/zepo/title_strip.svg"));
    addDragHandle(ui->Image1);
    addDragHandle(ui->l_title);

    connect(ui->ck_his, &QCheckBox::toggled, this, &Tf_ruku_history::ck_hisChange);
    connect(ui->BitBtn1, &QAbstractButton::clicked, this, &Tf_ruku_history::BitBtn1Click);
    connect(m_rows, &Dataset::currentRowChanged, this, &Tf_ruku_history::updateChoice);
    FormCreate();
}

Tf_ruku_history::~Tf_ruku_history() = default;

void Tf_ruku_history::FormCreate()
{
    // This dialog takes the session's font size too, not only its name.
    applySessionFont();
    if (sysmain.fontsize > 0) {
        QFont sized = font();
        sized.setPointSize(sysmain.fontsize);
        setFont(sized);
    }
    QFont title = ui->l_title->font();
    title.setBold(true);
    title.setPointSize(font().pointSize() + 1);
    ui->l_title->setFont(title);
    ui->l_title->setText(windowTitle());
    m_rows->field(QStringLiteral("d_spprice")).setDisplayFormat(sysmain.djformat);
    scaleForm(formsize::scaled(this));
    updateChoice();
}

void Tf_ruku_history::FormShow()
{
    loadRows();
}

void Tf_ruku_history::ck_hisChange()
{
    loadRows();
}

void Tf_ruku_history::loadRows()
{
    m_rows->close();
    m_rows->open();
    updateChoice();
    const bool ownSupplier = ui->ck_his->isChecked();
    QStringList fields{QStringLiteral("s=Wstock.gethistory"), QStringLiteral("d_spno=") + HistorySpno,
                       QStringLiteral("isgys=") +
                           (ownSupplier ? QStringLiteral("yes") : QStringLiteral("no"))};
    // The supplier goes only with the flag, so that an empty supplier means "no supplier".
    if (ownSupplier)
        fields << QStringLiteral("d_com=") + HistorySupplier;
    const int query = ++m_query;
    sendRequest(this, fields, [this, query](const CheckedReply &reply) {
        // The box was toggled again meanwhile: the newer query's rows are the ones asked for.
        if (query == m_query)
            HistoryDone(reply);
    });
}

void Tf_ruku_history::HistoryDone(const CheckedReply &reply)
{
    CheckedRows rows = checkRows(*m_rows, reply.rows());
    JsonToDataset(m_rows, std::move(rows));
    updateChoice();
}

// Without a row there is no price to take: the button would hand back an empty one.
void Tf_ruku_history::updateChoice()
{
    ui->BitBtn1->setEnabled(m_rows->row() >= 0);
}

void Tf_ruku_history::BitBtn1Click()
{
    if (m_rows->row() < 0)
        return;
    HistoryPrice = m_rows->field(QStringLiteral("d_spprice")).displayText();
    accept();
}
