/*
 * Builds the settings hub page from the HubButtons table. Each row names a designed button, its
 * icon, an optional right with its refusal text, values to hand over, and an opener. The
 * constructor finds each button by name, sets its look and sends its click through ButtonClick,
 * which looks the row up again by name. SetFormOpener and formOpener read and change that same
 * static table, so an opener set there applies to every hub page.
 */
#include "session/u_system.h"
#include "ui_u_system.h"

#include "accounts/u_sys_pwd.h"
#include "accounts/u_system_son.h"
#include "platform/widgets/messagebox.h"
#include "session/u_jsonset.h"
#include "session/u_up.h"
#include "u_data.h"

#include <QIcon>
#include <QMessageBox>
#include <QToolButton>

namespace {

// Declared ahead so the table below can name it.
void forcedUpdate(QWidget *hub);

// The buttons in flow order. Hand-over values are written before the form is made.
struct HubButton
{
    // This must be the object name of a QToolButton in the designed form, because the constructor
    // uses the result of findChild directly.
    const char *button;
    // The base name of an SVG resource under :/zepo/.
    const char *picture;
    const char *right;   // right code the user must hold, or none
    const char *refusal; // shown when the right is missing
    // Written to PeopleType just before the form opens. Null leaves PeopleType as it is.
    const char *peopleType;
    int jsonsetPage; // -1: unchanged
    // Null means the button does nothing once its right has been checked.
    TF_system::FormOpener open;
};

constexpr TF_system::FormOpener NotBuilt = nullptr;

// Not const: SetFormOpener writes the open field while the program runs.
HubButton HubButtons[] = {
    {"SpeedButton1", "hub_customer", "6", "您没有【客户管理权限】，请联系账本管理员。", "ck", -1,
     NotBuilt /* TF_people_sys */},
    {"SpeedButton2", "hub_supplier", "7", "您没有【供应商管理权限】，请联系账本管理员。", "rk", -1,
     NotBuilt /* TF_people_sys */},
    {"SpeedButton8", "hub_product", "8", "您没有【商品资料管理权限】，请联系账本管理员。", nullptr, -1,
     NotBuilt /* TF_spbase_sys */},
    {"SpeedButton7", "hub_settings", nullptr, nullptr, nullptr, 1, openHubForm<TF_jsonset>},
    {"SpeedButton5", "hub_password", "99",
     "只有管理员账号有该权限，子账号没有权限，子账号密码，请联系管理员修改", nullptr, -1,
     openHubForm<TF_sys_pwd>},
    {"SpeedButton3", "hub_accounts", "99", "只有管理员账号有该权限，子账号没有权限", nullptr, -1,
     openHubForm<TF_system_son>},
    {"SpeedButton9", "hub_update", nullptr, nullptr, nullptr, -1, forcedUpdate},
};

// A linear search that returns the first row with this name, or null for an unknown name.
HubButton *buttonFor(const QString &button)
{
    for (HubButton &row : HubButtons)
        if (button == QLatin1String(row.button))
            return &row;
    return nullptr;
}

// Starts the updater with the session's update address whether or not a new version
// was announced; the client ends only once the updater has started.
void forcedUpdate(QWidget *hub)
{
    // Ok is the default, so Enter starts the update.
    const auto answer = MessageBox::information(hub, QStringLiteral("是否强制升级修复软件？"),
                                                QStringLiteral("除非出现特别异常情况，才需要强制升级修复"),
                                                QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok);
    if (answer == QMessageBox::Ok)
        StartUpdater(hub);
}

} // namespace

TF_system::TF_system(QWidget *parent) : FormPage(parent, ScaledFonts), ui(std::make_unique<Ui::TF_system>())
{
    ui->setupUi(this);
    for (const HubButton &row : HubButtons) {
        auto *button = findChild<QToolButton *>(QLatin1String(row.button));
        // For example, picture "hub_update" becomes ":/zepo/hub_update.svg".
        button->setIcon(QIcon(QStringLiteral(":/zepo/%1.svg").arg(QLatin1String(row.picture))));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setCursor(Qt::PointingHandCursor);
        const QString name = button->objectName();
        // The click carries the button's name, so every button goes through the same table lookup.
        connect(button, &QToolButton::clicked, this, [this, name] { ButtonClick(name); });
        m_buttons.append(button);
    }
    FormCreate();
}

TF_system::~TF_system() = default;

void TF_system::FormCreate()
{
    applySessionFont();
    scaleForm(formsize::pageOr(this));
}

// The pictures follow the buttons, which the resizer scales.
void TF_system::resizeEvent(QResizeEvent *event)
{
    FormPage::resizeEvent(event);
    for (QToolButton *button : std::as_const(m_buttons)) {
        // The icon side is 45% of the button's height, at least 16 px. An 80 px button gets 36 px;
        // a 30 px button would get 13, so it gets 16.
        const int side = qMax(16, button->height() * 9 / 20);
        button->setIconSize(QSize(side, side));
    }
}

void TF_system::ButtonClick(const QString &button)
{
    const HubButton *row = buttonFor(button);
    if (!row)
        return;
    // The right is checked before the opener, so a button whose form is not built still refuses an
    // account without the right.
    if (row->right && !HasRight(QLatin1String(row->right))) {
        MessageBox::show(QString::fromUtf8(row->refusal), this);
        return;
    }
    if (!row->open)
        return; // the form comes with a later part of the program
    // Hand-over values are written only after the right check passes, and before open makes the
    // form that reads them.
    if (row->peopleType)
        PeopleType = QLatin1String(row->peopleType);
    // Only the settings row sets a page (1); the other rows use -1 and leave JsonsetPage alone.
    if (row->jsonsetPage >= 0)
        JsonsetPage = row->jsonsetPage;
    row->open(this);
}

// Takes the same path as a click, with its confirmation question.
void TF_system::SpeedButton9Click()
{
    ButtonClick(QStringLiteral("SpeedButton9"));
}

bool TF_system::SetFormOpener(const QString &button, FormOpener open)
{
    HubButton *row = buttonFor(button);
    if (!row)
        return false;
    // The table is shared, so this changes the button on every hub page, including ones already
    // made.
    row->open = open;
    return true;
}

TF_system::FormOpener TF_system::formOpener(const QString &button)
{
    const HubButton *row = buttonFor(button);
    // Null both for an unknown button and for a row with no opener.
    return row ? row->open : nullptr;
}
