/*
 * A dialog that adds or edits one sub-account. Showing it asks the service for its list of rights.
 * AuthsDone loads that list into RightsModel, ticks the rights given in SystemAddRights and only
 * then enables saving. Saving checks the boxes, turns the ticked rights into SystemAddSauth
 * (indices) and SystemAddXauths (names) and sends an add or an edit chosen by CurId. The reply
 * closes the dialog as accepted. The caller sets CurId and SystemAddRights before exec and reads
 * the two result globals, loginName and displayName after it returns Accepted. WholeCellCheck lets
 * a click anywhere in a cell toggle its right.
 */
#include "accounts/u_system_add.h"
#include "ui_u_system_add.h"

#include "accounts/accountdialogs.h"
#include "platform/core/blanks.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/wholetext.h"
#include "servicerequest.h"
#include "u_data.h"

#include <QAbstractTableModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QTableView>

QString SystemAddRights;
QString SystemAddSauth;
QString SystemAddXauths;

// The service's rights in its order, two to a row, each with its check: one model and one
// view, not a widget per right, whatever number of rights the service lists.
class RightsModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Starts a fresh list: every check is cleared and the check list is made the same length as
    // the names, so one index addresses both. Five names give three rows.
    void setNames(QStringList names)
    {
        beginResetModel();
        m_names = std::move(names);
        m_checked = QList<bool>(m_names.size(), false);
        endResetModel();
    }
    int count() const { return int(m_names.size()); }
    const QString &name(int right) const { return m_names.at(right); }
    bool isChecked(int right) const { return m_checked.at(right); }
    // The caller keeps right within 0 to count()-1; AuthsDone checks its indices before calling.
    // Right 5 lands in cell (2, 1), and only that cell's check role is reported as changed.
    void setChecked(int right, bool checked)
    {
        m_checked[right] = checked;
        const QModelIndex at = index(right / 2, right % 2);
        emit dataChanged(at, at, {Qt::CheckStateRole});
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // A flat table: the odd right out takes half a row. Five rights give (5+1)/2 = 3 rows,
        // four give 2 and none gives 0.
        return parent.isValid() ? 0 : (count() + 1) / 2;
    }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex &at, int role) const override
    {
        const int right = rightAt(at);
        if (right < 0)
            return {};
        if (role == Qt::DisplayRole)
            return m_names.at(right);
        if (role == Qt::CheckStateRole)
            return m_checked.at(right) ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    bool setData(const QModelIndex &at, const QVariant &value, int role) override
    {
        const int right = rightAt(at);
        if (right < 0 || role != Qt::CheckStateRole)
            return false;
        // Any state other than Checked, PartiallyChecked included, stores false.
        setChecked(right, value.value<Qt::CheckState>() == Qt::Checked);
        return true;
    }
    Qt::ItemFlags flags(const QModelIndex &at) const override
    {
        // The empty trailing cell gets no flags, so neither the view nor WholeCellCheck can tick
        // it. Real rights are checkable but not selectable, which matches the view's NoSelection.
        return rightAt(at) < 0 ? Qt::NoItemFlags : Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
    }

private:
    // The right in the cell, -1 for the empty cell after an odd number of rights.
    int rightAt(const QModelIndex &at) const
    {
        // With five rights, cell (2, 1) gives 5. That is not below count(), so it maps to -1.
        const int right = at.row() * 2 + at.column();
        return at.isValid() && right < count() ? right : -1;
    }

    QStringList m_names;
    QList<bool> m_checked;
};

namespace {

// A click anywhere on a right toggles it, as on a check box's caption.
class WholeCellCheck : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Only a left-button release inside the cell of a checkable index counts. The empty cell
        // and all other events go to the base class.
        if (event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton &&
            option.rect.contains(mouse->position().toPoint()) && (index.flags() & Qt::ItemIsUserCheckable)) {
            const bool checked = index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
            // The release is consumed here, so the base class never sees it and a click on the box
            // itself toggles once, not twice.
            return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }
};

} // namespace

TF_system_add::TF_system_add(QWidget *popupParent)
    : FormDialog(popupParent, ScaledFonts), ui(std::make_unique<Ui::TF_system_add>()),
      m_rights(new RightsModel(this))
{
    ui->setupUi(this);
    setupAccountTitle(this, ui->img_title, ui->Image1, ui->l_title, ui->cySkinButton1);
    auto *grid = new QGridLayout(ui->ck_auth);
    grid->setContentsMargins(18, 26, 12, 12);
    auto *view = new QTableView(ui->ck_auth);
    view->setObjectName(QStringLiteral("lst_auth"));
    view->setModel(m_rights);
    view->setItemDelegate(new WholeCellCheck(view));
    view->horizontalHeader()->hide();
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    view->verticalHeader()->hide();
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->setShowGrid(false);
    view->setFrameShape(QFrame::NoFrame);
    // With no selection and no edit triggers, a mouse click changes a check only through
    // WholeCellCheck.
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setWordWrap(false);
    // The viewport does not paint its background, so the ck_auth box shows through behind the
    // rights.
    view->viewport()->setAutoFillBackground(false);
    grid->addWidget(view, 0, 0);
    // Saving before the service has listed the rights would take every right away.
    ui->BitBtn1->setEnabled(false);
    connect(ui->BitBtn1, &QAbstractButton::clicked, this, &TF_system_add::BitBtn1Click);
    FormCreate();
    // A row holds a line of the font the form scaled to, with room for the check and below it.
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 13);
}

TF_system_add::~TF_system_add() = default;

void TF_system_add::FormCreate()
{
    applySessionFont();
    scaleForm(pageShare(this, 2, 1));
}

void TF_system_add::FormShow()
{
    // Sent on each showing. The reply reaches AuthsDone, which refills the list from scratch.
    sendRequest(this, {QStringLiteral("s=wkuser.getauths"), QStringLiteral("qd=") + sysmain.qd},
                &TF_system_add::AuthsDone);
}

void TF_system_add::setAccount(const QString &login, const QString &name)
{
    assignText(ui->edt_suser, login);
    ui->edt_suser->setEnabled(false);
    assignText(ui->edt_sname, name);
    // The same marker sits in both boxes, so the "passwords differ" check passes unless the user
    // changes one of them. If both are left alone, the marker itself goes out as p=.
    ui->edt_spwd->setText(QLatin1String(UnchangedPassword));
    ui->edt_pwd2->setText(QLatin1String(UnchangedPassword));
}

QString TF_system_add::loginName() const
{
    return ui->edt_suser->text();
}

QString TF_system_add::displayName() const
{
    return ui->edt_sname->text();
}

int TF_system_add::rightCount() const
{
    // Zero until AuthsDone has loaded a list.
    return m_rights->count();
}

QString TF_system_add::rightName(int right) const
{
    return m_rights->name(right);
}

bool TF_system_add::isRightChecked(int right) const
{
    return m_rights->isChecked(right);
}

void TF_system_add::setRightChecked(int right, bool checked)
{
    m_rights->setChecked(right, checked);
}

void TF_system_add::AuthsDone(const CheckedReply &reply)
{
    // The rows must be a JSON array of strings. Any other shape shows the network message and
    // returns: the model keeps its old list and saving stays disabled.
    QStringList names;
    try {
        const Json items = json::parse(QString::fromUtf8(reply.rows().text()));
        if (!items.is_array())
            throw ReplyError("the rights are not a list");
        for (const Json &item : items) {
            if (!item.is_string())
                throw ReplyError("a right that is not a name");
            names << json::fromStd(item.get<std::string>());
        }
    } catch (const ReplyError &) {
        MessageBox::show(QStringLiteral("网络开小差啦，请检测网络！"), this);
        return;
    }
    m_rights->setNames(std::move(names));
    // Ticks the rights named by index in the caller's sauth. "0,3" ticks rights 0 and 3. "x", an
    // empty string and out-of-range numbers do not parse to a valid index and tick nothing.
    for (const QString &part : SystemAddRights.split(QLatin1Char(','))) {
        bool number = false;
        const int index = part.toInt(&number);
        if (number && index >= 0 && index < m_rights->count())
            m_rights->setChecked(index, true);
    }
    ui->BitBtn1->setEnabled(true);
}

void TF_system_add::BitBtn1Click()
{
    const QString login = ui->edt_suser->text();
    const QString password = ui->edt_spwd->text();
    // Each entry pairs a failing condition with its message and the box it concerns. Emptiness and
    // length are judged on trimmed text, while the two password boxes are compared as typed.
    const bool passes = passesChecks(
        this,
        {
            {[&] { return trimBlanks(login).isEmpty(); }, "用户登陆名不能为空，请重新输入", ui->edt_suser},
            {[&] { return trimBlanks(password).isEmpty(); }, "用户密码不能为空，请重新输入", ui->edt_spwd},
            {[&] { return password != ui->edt_pwd2->text(); }, "两次密码输入不一致，请重新输入",
             ui->edt_spwd},
            {[&] { return trimBlanks(login).size() < 6; }, "用户名太短啦，至少要有6位！", ui->edt_suser},
            {[&] { return trimBlanks(password).size() < 6; }, "密码，太短啦，至少要有6位！", ui->edt_spwd},
        });
    if (!passes)
        return;
    SystemAddXauths.clear();
    SystemAddSauth = QStringLiteral("x");
    // Ticking rights 0 and 3 builds "x,0,3" and "[name0][name3]"; the prefix is dropped below and
    // leaves "0,3".
    for (int i = 0; i < m_rights->count(); ++i) {
        if (m_rights->isChecked(i)) {
            SystemAddSauth += QLatin1Char(',') + QString::number(i);
            SystemAddXauths += QLatin1Char('[') + m_rights->name(i) + QLatin1Char(']');
        }
    }
    // The "x" stands alone only when no right was chosen.
    if (SystemAddSauth.startsWith(QLatin1String("x,")))
        SystemAddSauth.remove(0, 2);
    // Disabled while the request is out so a second click cannot send twice. The beforeRule option
    // turns it back on if the reply stops before SaveDone.
    ui->BitBtn1->setEnabled(false);
    sendRequest(
        this,
        {CurId == QLatin1String("0") ? QStringLiteral("s=wkuser.useradd")
                                     : QStringLiteral("s=wkuser.useredit"),
         QStringLiteral("sid=") + CurId, QStringLiteral("u=") + login, QStringLiteral("a=") + SystemAddSauth,
         QStringLiteral("n=") + ui->edt_sname->text(), QStringLiteral("p=") + password},
        &TF_system_add::SaveDone, RequestOptions().beforeRule([this] { ui->BitBtn1->setEnabled(true); }));
}

void TF_system_add::SaveDone(const CheckedReply &reply)
{
    // The service's own words, on success too.
    MessageBox::show(reply.text("msg"), this);
    // Accepting is what makes the caller copy the login, name and rights globals into its list.
    accept();
}
