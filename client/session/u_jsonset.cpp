/*
 * Shows and saves the session's settings tree tab by tab. Each tab except the general one is
 * described by one TabFields row, which maps tree members to a title edit and a visibility check
 * box found by object name. page_setChange loads a row from the session; saveFields writes it back
 * with JsonsetWrite and then send posts the whole tree. The general tab instead moves values
 * between its controls, sysmain and HddSetIni. FormShow chooses the visible tabs while m_showing
 * is set, which keeps currentChanged from loading during that setup, and then loads the chosen tab
 * once.
 */
#include "session/u_jsonset.h"
#include "ui_u_jsonset.h"

#include "platform/widgets/fonts.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/picturebox.h"
#include "platform/widgets/wholetext.h"
#include "servicerequest.h"
#include "u_data.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>
#include <vector>

namespace {

// One custom field of a tab: where it lives in the tree and the boxes that edit it.
// A field without a title edit ("b_spno") has only its visibility edited.
struct TreeField
{
    // These are the tree section and member, followed by the object names of the QLineEdit that
    // edits the title (null when only visibility is edited) and of the QCheckBox that edits
    // visibility.
    const char *section;
    const char *member;
    const char *edit;
    const char *check;
};

// The fields of each tab in the order they are loaded and saved: "ruku" or "chuku"
// before "spbase", which decides where missing sections are added.
const std::vector<TreeField> TabFields[] = {
    {{"spbase", "b_spother1", "b_spother1", "chk_b_spother1"},
     {"spbase", "b_spother2", "b_spother2", "chk_b_spother2"},
     {"spbase", "b_spother3", "b_spother3", "chk_b_spother3"}},
    {},
    {{"ruku", "fother1", "fother1", "chk_fother1"},
     {"ruku", "fother2", "fother2", "chk_fother2"},
     {"ruku", "fother3", "fother3", "chk_fother3"},
     {"spbase", "b_spother1", "fb_spother1", "chk_fb_spother1"},
     {"spbase", "b_spother2", "fb_spother2", "chk_fb_spother2"},
     {"spbase", "b_spother3", "fb_spother3", "chk_fb_spother3"},
     {"spbase", "b_spno", nullptr, "chk_fb_spno"}},
    {{"chuku", "fother1", "ckfother1", "ckchk_fother1"},
     {"chuku", "fother2", "ckfother2", "ckchk_fother2"},
     {"chuku", "fother3", "ckfother3", "ckchk_fother3"},
     {"spbase", "b_spother1", "ckfb_spother1", "ckchk_fb_spother1"},
     {"spbase", "b_spother2", "ckfb_spother2", "ckchk_fb_spother2"},
     {"spbase", "b_spother3", "ckfb_spother3", "ckchk_fb_spother3"},
     {"spbase", "b_spno", nullptr, "ckchk_fb_spno"}},
    {{"money", "mother1", "mother1", "ck_mother1"},
     {"money", "mother2", "mother2", "ck_mother2"},
     {"money", "mother3", "mother3", "ck_mother3"},
     {"money", "mother4", "mother4", "ck_mother4"}},
};
// The general tab's TabFields row is empty; loadGeneral and btn_okClick handle this tab instead.
constexpr int GeneralTab = 1;
// Tabs 2 and 3 ignore what they cannot load; the others say so.
bool quietLoad(int tab)
{
    // For these two tabs, page_setChange stops at a missing member without showing a message.
    return tab == 2 || tab == 3;
}

// This is the HddSetIni section that holds the general tab's display settings.
const QString MySet = QStringLiteral("myset");

// Half-even, as the dialog's size is rounded.
int roundHalfEven(double value)
{
    // In the default rounding mode, 664.5 gives 664.
    return int(std::nearbyint(value));
}

} // namespace

// The first entry is used when the session has no font set.
const QStringList TF_jsonset::FontNames = {QStringLiteral("default"), QStringLiteral("宋体"),
                                           QStringLiteral("新宋体"), QStringLiteral("黑体"),
                                           QStringLiteral("微软雅黑")};

TF_jsonset::TF_jsonset(QWidget *popupParent)
    : FormDialog(popupParent, ScaledFonts), ui(std::make_unique<Ui::TF_jsonset>())
{
    ui->setupUi(this);
    setupTitleStrip(ui->img_title, ui->l_title, ui->cySkinButton1);
    ui->Image1->setPicture(QStringLiteral(":/zepo/title_strip.svg"));
    addDragHandle(ui->Image1);
    // The whole group is enabled only for a user with the right "99".
    ui->Group_allset->setEnabled(HasRight(QStringLiteral("99")));

    // Every change of the current tab reloads that tab from the session.
    connect(ui->page_set, &QTabWidget::currentChanged, this, &TF_jsonset::page_setChange);
    connect(ui->btn_ok1, &QAbstractButton::clicked, this, &TF_jsonset::btn_ok1Click);
    connect(ui->btn_ok, &QAbstractButton::clicked, this, &TF_jsonset::btn_okClick);
    connect(ui->btn_ok2, &QAbstractButton::clicked, this, &TF_jsonset::btn_ok2Click);
    connect(ui->btn_ok3, &QAbstractButton::clicked, this, &TF_jsonset::btn_ok3Click);
    connect(ui->btn_money, &QAbstractButton::clicked, this, &TF_jsonset::btn_moneyClick);
    FormCreate();
}

TF_jsonset::~TF_jsonset() = default;

void TF_jsonset::FormCreate()
{
    // The dialog keeps its design font until a save of the general tab changes it.
    const int width = roundHalfEven(PageWidth > 0 ? PageWidth / 3.0 + 140 : this->width());
    scaleForm(QSize(width, roundHalfEven(width * 1.23)));
}

void TF_jsonset::FormShow()
{
    // JsonsetPage is clamped into the tab range: 7 with five tabs gives 4.
    const int chosen = qBound(0, JsonsetPage, ui->page_set->count() - 1);
    QTabWidget *tabs = ui->page_set;
    // setCurrentIndex and setTabVisible can emit currentChanged; m_showing makes page_setChange
    // ignore those emissions, so the tab is loaded exactly once, below.
    m_showing = true;
    // Only the tab that was current before this call and the chosen tab stay visible.
    for (int i = 0; i < tabs->count(); ++i)
        tabs->setTabVisible(i, i == tabs->currentIndex());
    tabs->setTabVisible(chosen, true);
    tabs->setCurrentIndex(chosen);
    m_showing = false;
    setWindowTitle(tabs->tabText(chosen));
    ui->l_title->setText(windowTitle());
    page_setChange(chosen);
}

void TF_jsonset::page_setChange(int index)
{
    // A negative index comes from a tab widget with no current tab.
    if (m_showing || index < 0)
        return;
    if (index == GeneralTab) {
        loadGeneral();
        return;
    }
    for (const TreeField &field : TabFields[index]) {
        // A tab loads only the sections the tree has.
        if (!JsonsetHasSection(QLatin1String(field.section)))
            continue;
        // A missing member stops the whole load: the fields before it are loaded, and the later
        // ones keep whatever their boxes held.
        if (!JsonsetHasMember(QLatin1String(field.section), QLatin1String(field.member))) {
            if (!quietLoad(index))
                MessageBox::show(QStringLiteral("设置内容不完整，缺少【%1.%2】")
                                     .arg(QLatin1String(field.section), QLatin1String(field.member)),
                                 this);
            return;
        }
        // The check box is set for every field, with hidden as the default; only fields that have
        // a title edit get a title.
        if (field.edit)
            assignText(findChild<QLineEdit *>(QLatin1String(field.edit)),
                       JsonsetTitle(QLatin1String(field.section), QLatin1String(field.member)));
        findChild<QCheckBox *>(QLatin1String(field.check))
            ->setChecked(JsonsetVisible(QLatin1String(field.section), QLatin1String(field.member), false));
    }
}

void TF_jsonset::loadGeneral()
{
    // A font this list does not offer stays what it is rather than becoming empty.
    const QString font = sysmain.font.isEmpty() ? FontNames.first() : sysmain.font;
    if (ui->box_font->findText(font) < 0)
        ui->box_font->addItem(font);
    ui->box_font->setCurrentIndex(ui->box_font->findText(font));
    ui->Spin_danjia->setValue(sysmain.num_dj);
    ui->Spin_shuliang->setValue(sysmain.num_sl);
    ui->Spin_fontsize->setValue(sysmain.fontsize);
    ui->ck_frmbig->setChecked(sysmain.frmbig);
    bool whole = false;
    // The text is trimmed first, so " 20 " gives 20, while "20a" fails.
    const int perpage = sysmain.perpage.trimmed().toInt(&whole);
    // On failure only Spin_perpage keeps its previous value; every other control is already
    // loaded.
    if (!whole) {
        MessageBox::show(QStringLiteral("分页时每页显示条数不是整数：") + sysmain.perpage, this);
        return;
    }
    ui->Spin_perpage->setValue(perpage);
}

void TF_jsonset::saveFields(int tab)
{
    for (const TreeField &field : TabFields[tab]) {
        const QString section = QLatin1String(field.section);
        const QString member = QLatin1String(field.member);
        // The section is added if it is missing, before the member is written.
        JsonsetAddMissing(section);
        const bool visible = findChild<QCheckBox *>(QLatin1String(field.check))->isChecked();
        if (field.edit)
            JsonsetWrite(section, member, findChild<QLineEdit *>(QLatin1String(field.edit))->text(), visible);
        else // only the visibility: the title stays, or is the default of a missing member
            JsonsetWrite(section, member,
                         JsonsetHasMember(section, member) ? JsonsetTitle(section, member)
                                                           : QStringLiteral("货号"),
                         visible);
    }
    // One request carries all the fields of the tab.
    send();
}

void TF_jsonset::btn_ok1Click()
{
    // Row 0 is the product tab, 2 and 3 are the inbound and outbound tabs, and 4 is the receipt
    // tab.
    saveFields(0);
}

void TF_jsonset::btn_ok2Click()
{
    saveFields(2);
}

void TF_jsonset::btn_ok3Click()
{
    saveFields(3);
}

void TF_jsonset::btn_moneyClick()
{
    saveFields(4);
}

void TF_jsonset::btn_okClick()
{
    sysmain.num_dj = ui->Spin_danjia->value();
    // perpage is stored as text, which is the form loadGeneral parses back.
    sysmain.perpage = QString::number(ui->Spin_perpage->value());
    sysmain.num_sl = ui->Spin_shuliang->value();
    sysmain.fontsize = ui->Spin_fontsize->value();
    sysmain.frmbig = ui->ck_frmbig->isChecked();
    // The dialog's own font, at the new point size, is the base that sessionFont receives together
    // with the chosen font name.
    QFont own = font();
    own.setPointSize(sysmain.fontsize);
    sysmain.font = ui->box_font->currentText();
    setFont(fonts::sessionFont(sysmain.font, own));
    // These values go into this computer's ini file; the decimal places are not written to it.
    HddSetIni.writeString(MySet, QStringLiteral("font"), sysmain.font);
    HddSetIni.writeInteger(MySet, QStringLiteral("fontsize"), sysmain.fontsize);
    HddSetIni.writeString(MySet, QStringLiteral("perpage"), sysmain.perpage);
    HddSetIni.writeBool(MySet, QStringLiteral("frmbig"), sysmain.frmbig);
    SetDisplayFormats();
    // The main settings are put into the tree before it is sent.
    JsonsetReplaceMainset();
    send();
}

void TF_jsonset::send()
{
    // Every save button stays off from the request to its reply.
    const QList<QPushButton *> saves{ui->btn_ok1, ui->btn_ok, ui->btn_ok2, ui->btn_ok3, ui->btn_money};
    for (QPushButton *save : saves)
        save->setEnabled(false);
    // The whole tree as it stands; the request layer adds "token=" and "t=".
    sendRequest(
        this, {QStringLiteral("s=wkuser.jsonset"), QStringLiteral("jsonstr=") + json::dump(sysmain.jsonset)},
        &TF_jsonset::SaveDone, RequestOptions().beforeRule([saves] {
            for (QPushButton *save : saves)
                save->setEnabled(true);
        }));
}

void TF_jsonset::SaveDone(const CheckedReply &)
{
    // accept() ends exec() with Accepted, so the dialog closes after the first save of any tab
    // that the service accepts.
    MessageBox::show(QStringLiteral("设置成功"), this);
    accept();
}
