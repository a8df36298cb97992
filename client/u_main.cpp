/*
 * Builds the frameless main window around a navigation table. Each picture, menu item or hidden
 * button maps to a right check, hand-over values, a right-bar choice, and either a pop-up menu or
 * a page factory. The constructor sets up the pictures, panels and timers, builds the four menus,
 * then binds every table row to Navigate. The first show picks the window's size by screen width,
 * scales the controls, records the sizes other forms read, and opens the home page. Only one page
 * at a time lives in PnlMain. Panels are painted through the event filter.
 */
#include "u_main.h"
#include "ui_u_main.h"

#include "documents/u_chuku.h"
#include "documents/u_chuku_list.h"
#include "documents/u_chuku_list_son.h"
#include "documents/u_ruku.h"
#include "documents/u_ruku_list.h"
#include "documents/u_ruku_list_son.h"
#include "masterdata/u_people_sys.h"
#include "masterdata/u_spbase_kh.h"
#include "masterdata/u_spbase_ku.h"
#include "masterdata/u_spbase_log.h"
#include "masterdata/u_spbase_sys.h"
#include "money/u_ysyf_list.h"
#include "money/u_ysyf_son.h"
#include "platform/core/clock.h"
#include "platform/core/productsettings.h"
#include "platform/widgets/fonts.h"
#include "platform/widgets/menustyle.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/pagehost.h"
#include "platform/widgets/urlopener.h"
#include "platform/widgets/windowmover.h"
#include "session/Easysize.h"
#include "session/u_index.h"
#include "session/u_system.h"
#include "session/u_up.h"
#include "statistics/u_tj_chuku.h"
#include "statistics/u_tj_now.h"
#include "statistics/u_tj_ruku.h"
#include "statistics/u_tj_sp.h"
#include "statistics/u_tj_ysyf.h"
#include "statistics/u_tj_ysyfson.h"
#include "u_data.h"

#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

// Set by FormCreate. The destructor clears it only if it still points at this window.
Tf_main *f_main = nullptr;

namespace {

// What a navigation row does to the right bar: shows it, hides it, or leaves it as it is.
enum class RightBar
{
    Unchanged,
    Shown,
    Hidden
};

// One row per picture, menu item and hidden button. A row opens its pop-up menu or
// its page; a page that is not built yet has no factory, and its row does nothing.
// A page joins by naming its factory in its row (makePage<TF_chuku>) or through
// Tf_main::SetPageFactory.
struct Navigation
{
    // Object name of the picture, action or button; Navigate looks rows up by it.
    const char *item;
    // Checked through HasRight, so it must match one of the session's codes whole.
    const char *right;   // right code the user must hold, or none
    const char *refusal; // shown when the right is missing
    const char *docType; // hand-over values set before the page opens; none: unchanged
    const char *moneyType;
    // Empties CurId before the page opens, so a document page starts a new document.
    bool clearCurId;
    RightBar rightBar;
    const char *menu; // pop-up menu opened instead of a page
    // Null makes a page row do nothing. SetPageFactory can fill it at run time, which is why the
    // table is not const.
    Tf_main::PageFactory page;
    const char *title;
};

using R = RightBar;
constexpr Tf_main::PageFactory NotBuilt = nullptr;

// Rows are found by a linear search on the item name, and each name appears once. Rows with a menu
// carry no page; Navigate pops the menu up under the picture instead.
Navigation NavigationTable[] = {
    {"Image2", nullptr, nullptr, nullptr, nullptr, false, R::Shown, nullptr, makePage<TF_index>, "我的主页"},
    {"Image3", "0", "您没有【入库权限】，请联系账本管理员。", "rk", nullptr, false, R::Unchanged, "Pop_ruku",
     NotBuilt, nullptr},
    {"Image7", "1", "您没有【出库权限】，请联系账本管理员。", "ck", nullptr, false, R::Unchanged, "Pop_chuku",
     NotBuilt, nullptr},
    {"Image8", "2", "您没有【库存查询权限】，请联系账本管理员。", nullptr, nullptr, false, R::Hidden, nullptr,
     makePage<TF_spbase_ku>, "库存查询"},
    {"Image9", "3", "您没有【应收应付权限】，请联系账本管理员。", nullptr, nullptr, false, R::Unchanged,
     "Pop_ysyf", NotBuilt, nullptr},
    {"Image10", "4", "您没有【客户报价权限】，请联系账本管理员。", nullptr, nullptr, false, R::Hidden,
     nullptr, makePage<TF_spbase_kh>, "客户报价"},
    {"Image16", "5", "您没有【统计分析权限】，请联系账本管理员。", nullptr, nullptr, false, R::Unchanged,
     "Pop_tj", NotBuilt, nullptr},
    {"Image17", nullptr, nullptr, nullptr, nullptr, false, R::Shown, nullptr, makePage<TF_system>,
     "系统设置"},
    {"Mrukuadd", nullptr, nullptr, "rk", nullptr, true, R::Shown, nullptr, makePage<TF_ruku>, "入库开单"},
    {"Mrukulist", nullptr, nullptr, "rk", nullptr, false, R::Hidden, nullptr, makePage<TF_ruku_list>,
     "入库单管理"},
    {"Mrukuson", nullptr, nullptr, "rk", nullptr, false, R::Hidden, nullptr, makePage<TF_ruku_list_son>,
     "入库明细查询"},
    {"Mchukuadd", nullptr, nullptr, "ck", nullptr, true, R::Shown, nullptr, makePage<TF_chuku>, "出库开单"},
    {"Mchukulist", nullptr, nullptr, "ck", nullptr, false, R::Hidden, nullptr, makePage<TF_chuku_list>,
     "出库单管理"},
    {"Mchukuson", nullptr, nullptr, "ck", nullptr, false, R::Hidden, nullptr, makePage<TF_chuku_list_son>,
     "出库明细查询"},
    {"Men_ys_list", nullptr, nullptr, "ck", "ys", false, R::Hidden, nullptr, makePage<TF_ysyf_list>,
     "应收款管理"},
    {"Men_ys_son", nullptr, nullptr, "ck", "ys", false, R::Hidden, nullptr, makePage<TF_ysyf_son>,
     "收款单查询"},
    {"Men_yf_list", nullptr, nullptr, "rk", "yf", false, R::Hidden, nullptr, makePage<TF_ysyf_list>,
     "应付款管理"},
    {"MenuItem1", nullptr, nullptr, "rk", "yf", false, R::Hidden, nullptr, makePage<TF_ysyf_son>,
     "付款单查询"},
    {"Men_ys_list1", nullptr, nullptr, nullptr, nullptr, false, R::Hidden, nullptr, makePage<TF_tj_now>,
     "日月年简表统计"},
    {"MenuItem6", nullptr, nullptr, nullptr, nullptr, false, R::Hidden, nullptr, makePage<TF_tj_sp>,
     "商品出入库统计"},
    {"Men_ys_son1", nullptr, nullptr, nullptr, nullptr, false, R::Hidden, nullptr, makePage<TF_tj_chuku>,
     "出库单统计"},
    {"Men_yf_list1", nullptr, nullptr, nullptr, nullptr, false, R::Hidden, nullptr, makePage<TF_tj_ruku>,
     "入库单统计"},
    {"MenuItem2", nullptr, nullptr, nullptr, "ys", false, R::Hidden, nullptr, makePage<TF_tj_ysyf>,
     "应收款统计"},
    {"MenuItem3", nullptr, nullptr, nullptr, "yf", false, R::Hidden, nullptr, makePage<TF_tj_ysyf>,
     "应付款统计"},
    {"MenuItem4", nullptr, nullptr, nullptr, "ys", false, R::Hidden, nullptr, makePage<TF_tj_ysyfson>,
     "收款单统计"},
    {"MenuItem5", nullptr, nullptr, nullptr, "yf", false, R::Hidden, nullptr, makePage<TF_tj_ysyfson>,
     "付款单统计"},
    {"ruku_addbtn", nullptr, nullptr, nullptr, nullptr, false, R::Shown, nullptr, makePage<TF_ruku>,
     "入库单修改"},
    {"chuku_addbtn", nullptr, nullptr, nullptr, nullptr, false, R::Shown, nullptr, makePage<TF_chuku>,
     "出库单修改"},
    {"spbase_log", nullptr, nullptr, nullptr, nullptr, false, R::Hidden, nullptr, makePage<TF_spbase_log>,
     "库存调整记录"},
};

// The settings hub's buttons whose forms live in the areas above the session area
// (customers, suppliers, products), one row each; the hub's own table has the rest.
const std::initializer_list<TF_system::Registration> HubForms = {
    {"SpeedButton1", openHubForm<TF_people_sys>},
    {"SpeedButton2", openHubForm<TF_people_sys>},
    {"SpeedButton8", openHubForm<TF_spbase_sys>},
};

// The pictures whose handlers also set the program's date formats.
const char *const DateFormatPictures[] = {"Image3", "Image7", "Image9", "Image16", "Image17"};

struct MenuItem
{
    const char *name;
    const char *caption;
};

struct PopupMenu
{
    const char *name;
    std::initializer_list<MenuItem> items;
};

// Each item's name is also a navigation row's item. bindNavigation finds the action by that object
// name and connects it. The caption is only what the menu shows; the page title comes from the
// row.
const PopupMenu PopupMenus[] = {
    {"Pop_ruku", {{"Mrukuadd", "入库开单"}, {"Mrukulist", "入库单管理"}, {"Mrukuson", "入库明细查询"}}},
    {"Pop_chuku",
     {{"Mchukuadd", "商品出库开单"}, {"Mchukulist", "出库单管理"}, {"Mchukuson", "出库明细查询"}}},
    {"Pop_ysyf",
     {{"Men_ys_list", "应收款管理"},
      {"Men_ys_son", "收款单查询"},
      {"Men_yf_list", "应付款管理"},
      {"MenuItem1", "付款单管理 "}}},
    {"Pop_tj",
     {{"Men_ys_list1", "每（日、月、年）简表统计"},
      {"MenuItem6", "商品出入库统计"},
      {"Men_ys_son1", "出库单统计"},
      {"Men_yf_list1", "入库单统计"},
      {"MenuItem2", "应收款统计"},
      {"MenuItem3", "应付款统计"},
      {"MenuItem4", "收款单统计"},
      {"MenuItem5", "付款单统计"}}},
};

struct PictureFace
{
    const char *item;
    const char *picture;
};

// Besides its own picture, every navigation picture gets the shared hover pictures taken from
// img_on and Img_off.
const PictureFace NavigationFaces[] = {
    {"Image2", "nav_home"}, {"Image3", "nav_ruku"},    {"Image7", "nav_chuku"},   {"Image8", "nav_kucun"},
    {"Image9", "nav_ysyf"}, {"Image10", "nav_baojia"}, {"Image16", "nav_tongji"}, {"Image17", "nav_system"},
};

// The window's panels paint their own fill and edge line, so that their colours do
// not pass on to the controls inside them. PnlMain and the help box keep their style
// sheets: the pages inside PnlMain take their fonts by the style-sheet rules when the
// window is scaled, and the help box places its title and marks its list's lines by them.
struct PanelFace
{
    const char *panel;
    QRgb fill;
    Qt::Edge edge = Qt::BottomEdge;
    // 0 means no line; paintPanel stops after the fill. Every listed colour has a full alpha byte,
    // so no real colour equals 0.
    QRgb line = 0; // none
};

// pnl_status is only filled. Pnl_right draws its line on the left edge, and pnl_title draws its
// line at the bottom.
const PanelFace PanelFaces[] = {
    {"pnl_title", 0xFFEEF5F9, Qt::BottomEdge, 0xFFC9DCE6},
    {"pnl_status", 0xFF1B6C8E},
    {"Pnl_right", 0xFFF4F8FB, Qt::LeftEdge, 0xFFD5E3EB},
};

struct CaptionColour
{
    const char *caption;
    QRgb colour;
};

const CaptionColour CaptionColours[] = {
    {"l_title", 0xFF1B5E7A}, {"Lab_hide", 0xFF227C9F},  {"L_info", 0xFFFFFFFF},      {"L_time", 0xFFFFFFFF},
    {"Label1", 0xFFFFFFFF},  {"lab_wxapp", 0xFF4A6272}, {"lab_android", 0xFF4A6272},
};

void paintPanel(QWidget *panel, const PanelFace &face)
{
    QPainter painter(panel);
    // The whole rect is filled first. The line is drawn on the last pixel row (bottom) or the
    // first pixel column (left).
    painter.fillRect(panel->rect(), QColor(face.fill));
    if (!face.line)
        return;
    const QRect r = panel->rect();
    painter.setPen(QColor(face.line));
    if (face.edge == Qt::LeftEdge)
        painter.drawLine(r.topLeft(), r.bottomLeft());
    else
        painter.drawLine(r.bottomLeft(), r.bottomRight());
}

void setCaptionColour(QWidget *caption, const QColor &colour)
{
    // The palette is copied and changed, so its other roles stay as they were.
    QPalette palette = caption->palette();
    palette.setColor(QPalette::WindowText, colour);
    caption->setPalette(palette);
}

QString resource(const char *name)
{
    // Example: "logo" gives ":/zepo/logo.svg" in the resources.
    return QStringLiteral(":/zepo/%1.svg").arg(QLatin1String(name));
}

Navigation *navigationFor(const QString &item)
{
    for (Navigation &row : NavigationTable)
        if (item == QLatin1String(row.item))
            return &row;
    return nullptr;
}

} // namespace

// Chooses the window's placement from the screen's width only; the three branches are described
// below.
Tf_main::Placement Tf_main::SizeRule(const QRect &screen, const QRect &workArea)
{
    const int w = screen.width();
    const int h = screen.height();
    Placement placement;
    // Wider than 1930: the width is 70% of the screen and the height is 0.628 of that width,
    // centred, with the controls scaled. Example: 2560 gives width 1792 and height 1125 (1792 x
    // 0.628 = 1125.376).
    if (w > 1930) {
        const int width = RoundHalfEven(w * 0.7);
        const int height = RoundHalfEven(width * 0.628);
        placement.geometry =
            QRect(screen.left() + (w - width) / 2, screen.top() + (h - height) / 2, width, height);
        placement.scale = true;
    } else if (w <= 1271 || w == 1930) {
        placement.geometry = workArea;
        placement.hideRightBar = true;
        placement.scale = true;
    } else {
        placement.geometry = QRect(screen.left() + (w - DesignWidth) / 2,
                                   screen.top() + (h - DesignHeight) / 2, DesignWidth, DesignHeight);
    }
    return placement;
}

Tf_main::Tf_main(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), ui(std::make_unique<Ui::Tf_main>())
{
    ui->setupUi(this);
    // Registered before any settings hub opens, so the hub finds these three forms by button name.
    for (const TF_system::Registration &form : HubForms)
        TF_system::SetFormOpener(QLatin1String(form.button), form.open);
    FormResizer1 = new TFormResizer(this);
    FormResizer1->ResizeFonts = true;
    // Keeps the latest width ratio, which alignRegions uses to scale the right-edge distances.
    FormResizer1->OnPostResize = [this](TFormResizer *, QWidget *comp, double, double widthRatio) {
        m_widthRatio = widthRatio;
        // The right bar's contents are laid out, so the resizer does not see them; and
        // under the help box's style sheet its font does not reach the list by itself.
        if (comp == ui->Pnl_right)
            for (QWidget *inner : ui->Pnl_right->findChildren<QWidget *>())
                inner->setFont(ui->Pnl_right->font());
    };
    // The page host places pages inside PnlMain, one at a time.
    m_pages = new PageHost(ui->PnlMain);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Ten seconds is short enough for a clock that shows only minutes.
    Timer1->setInterval(10000);
    connect(Timer1, &QTimer::timeout, this, &Tf_main::Timer1Timer);
    Timer1->start();
    Timer_up = new QTimer(this);
    Timer_up->setObjectName(QStringLiteral("Timer_up"));
    Timer_up->setInterval(1000);
    // Timer_up is started by FormShow, not here, so the update prompt cannot come before the
    // window is shown.
    connect(Timer_up, &QTimer::timeout, this, &Tf_main::Timer_upTimer);

    ui->Image1->setPicture(resource("topbar"));
    ui->Image5->setPicture(resource("logo"));
    ui->Image5->setKeepAspect(true);
    ui->img_on->setPicture(resource("nav_on"));
    ui->Img_off->setPicture(resource("nav_off"));
    for (const PictureFace &face : NavigationFaces) {
        auto *picture = findChild<HotSpotImage *>(QLatin1String(face.item));
        picture->setPicture(resource(face.picture));
        picture->setHoverPictures(ui->img_on->picture(), ui->Img_off->picture());
    }
    ui->Image12->setPicture(resource("win_min"));
    ui->Image12->setHoverPictures(resource("win_hot"), QString());
    ui->Image11->setPicture(resource("win_max"));
    ui->Image11->setHoverPictures(resource("win_hot"), QString());
    ui->Image4->setPicture(resource("win_close"));
    ui->Image4->setHoverPictures(resource("win_close_hot"), QString());
    ui->Image4->addHoverSource(ui->Image11);
    ui->img_wxapp->setPicture(resource("qr_wechat"));
    ui->img_wxapp->setKeepAspect(true);
    ui->img_android->setPicture(resource("qr_android"));
    ui->img_android->setKeepAspect(true);
    // Plain text, so that the user's names and titles are never read as rich text.
    for (QLabel *label : {ui->l_title, ui->Lab_hide, ui->L_info, ui->L_time})
        label->setTextFormat(Qt::PlainText);
    for (const PanelFace &face : PanelFaces)
        findChild<QWidget *>(QLatin1String(face.panel))->installEventFilter(this);
    for (const CaptionColour &caption : CaptionColours)
        setCaptionColour(findChild<QWidget *>(QLatin1String(caption.caption)), QColor(caption.colour));
    ui->List_help->setUniformItemSizes(true);

    // Dragging the top-bar picture, the logo or Image6 moves the frameless window.
    auto *mover = new WindowMover(this);
    for (QWidget *handle : {ui->Image1, ui->Image5, ui->Image6})
        mover->addHandle(handle);
    // Lab_hide works as a switch through its mouse release. The help list re-sizes its lines when
    // it is resized.
    ui->Lab_hide->installEventFilter(this);
    ui->List_help->installEventFilter(this);
    connect(ui->Image4, &QAbstractButton::clicked, this, &Tf_main::Image4Click);
    connect(ui->Image11, &QAbstractButton::clicked, this, &Tf_main::Image11Click);
    connect(ui->Image12, &QAbstractButton::clicked, this, &Tf_main::Image12Click);
    connect(ui->Label1, &LinkLabel::clicked, this, &Tf_main::Label1Click);
    connect(ui->List_help, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { List_helpClick(ui->List_help->row(item)); });

    // Each anchor records its design distance from its parent's right edge: parent width minus
    // right() minus 1. Example: a 20-wide button at x 960 in a 1000-wide panel has right() 979, so
    // it keeps 1000 - 979 - 1 = 20.
    for (QWidget *anchored : {static_cast<QWidget *>(ui->Image12), static_cast<QWidget *>(ui->Image11),
                              static_cast<QWidget *>(ui->Image4), static_cast<QWidget *>(ui->Label1),
                              static_cast<QWidget *>(ui->Lab_hide), static_cast<QWidget *>(ui->L_time)})
        m_anchors.append({anchored, anchored->parentWidget()->width() - anchored->geometry().right() - 1});

    // The menus must exist first, because bindNavigation finds their actions by object name.
    buildMenus();
    bindNavigation();
    FormCreate();
}

Tf_main::~Tf_main()
{
    if (f_main == this)
        f_main = nullptr;
}

void Tf_main::buildMenus()
{
    // One look for the four menus: items as large as Lab_hide and 9 pixels, in its font size.
    auto *look = new MenuStyle([this](const QString &, const QSize &) { return menuItemSize(); },
                               [this] { return ui->Lab_hide->font().pointSize(); });
    // Parented to the window, so the shared style lives as long as the menus; setStyle does not
    // take ownership.
    look->setParent(this);
    for (const PopupMenu &popup : PopupMenus) {
        // Each menu is a child of the window, so findChild finds it by name. The members are
        // looked up only after all four are built.
        auto *menu = new QMenu(this);
        menu->setObjectName(QLatin1String(popup.name));
        for (const MenuItem &item : popup.items)
            menu->addAction(QString::fromUtf8(item.caption))->setObjectName(QLatin1String(item.name));
        menu->setStyle(look);
    }
    Pop_ruku = findChild<QMenu *>(QStringLiteral("Pop_ruku"));
    Pop_chuku = findChild<QMenu *>(QStringLiteral("Pop_chuku"));
    Pop_ysyf = findChild<QMenu *>(QStringLiteral("Pop_ysyf"));
    Pop_tj = findChild<QMenu *>(QStringLiteral("Pop_tj"));
    // Only Pop_ruku checks its right again as it opens.
    connect(Pop_ruku, &QMenu::aboutToShow, this, &Tf_main::Pop_rukuPopup);
}

void Tf_main::bindNavigation()
{
    for (const Navigation &row : NavigationTable) {
        const QString item = QLatin1String(row.item);
        QObject *source = findChild<QObject *>(item);
        // Menu items are actions and hidden buttons are buttons. A name that matches neither stays
        // unbound, so its row is never navigated from a click.
        if (auto *action = qobject_cast<QAction *>(source))
            connect(action, &QAction::triggered, this, [this, item] { Navigate(item); });
        else if (auto *button = qobject_cast<QAbstractButton *>(source))
            connect(button, &QAbstractButton::clicked, this, [this, item] { Navigate(item); });
    }
}

QSize Tf_main::menuItemSize() const
{
    return {ui->Lab_hide->width() + 9, ui->Lab_hide->height() + 9};
}

void Tf_main::FormCreate()
{
    fonts::applySessionFont(this, sysmain.font);
    // From here on, other forms reach the window through MainWindow and f_main.
    MainWindow = this;
    f_main = this;
    setWindowTitle(QStringLiteral("Zepo销售出库单打印管理软件"));
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    // Called last, once the session font and position are set.
    FormResizer1->RecordControls();
}

void Tf_main::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show runs FormShow. Showing the window again after minimising does not redo
    // the layout or reopen the home page.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void Tf_main::FormShow()
{
    refreshClock();
    ui->L_info->setText(QStringLiteral("当前登陆用户：") + sysmain.suser + QLatin1Char('-') + sysmain.sname);
    fillHelpList();
    Timer_up->start();

    // The window's own screen when one is known, else the primary screen.
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const Placement placement = SizeRule(screen->geometry(), screen->availableGeometry());
    // The bar is hidden before the geometry changes, so alignRegions gives the page column the
    // full width.
    if (placement.hideRightBar)
        ui->Pnl_right->hide();
    setGeometry(placement.geometry);
    if (placement.scale)
        FormResizer1->ScaleControls();
    alignRegions();

    // Recorded after scaling and alignment, so forms opened later read the final sizes.
    // Image11Click also returns to MainWidth and MainHeight. ScaleRate is 1 at the design width.
    MainWidth = width();
    MainHeight = height();
    PageWidth = ui->PnlMain->width();
    PageHeight = ui->PnlMain->height();
    ScaleRate = width() / double(DesignWidth);
    // Opens the home page the same way a click does, which also shows the right bar.
    Navigate(QStringLiteral("Image2"));
}

void Tf_main::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Every resize re-places the regions, maximising and scaling included.
    alignRegions();
}

// The regions stick to the window's edges as the design has them: top bar, title
// bar and status bar across, the right bar at the right, the page column in the
// rest. The window buttons, the web-site link, the right-bar switch and the clock
// keep their distance from the right edge.
void Tf_main::alignRegions()
{
    const int w = width();
    const int h = height();
    QWidget *top = ui->pnl_top;
    QWidget *title = ui->pnl_title;
    QWidget *status = ui->pnl_status;
    top->setGeometry(0, 0, w, top->height());
    title->setGeometry(0, top->height(), w, title->height());
    status->setGeometry(0, h - status->height(), w, status->height());
    const int pageTop = title->geometry().bottom() + 1;
    // The page column runs from under the title bar down to the status bar; its height is clamped
    // at 0.
    const int pageHeight = qMax(0, status->y() - pageTop);
    // isHidden does not depend on whether the window itself is shown yet, unlike isVisible.
    const bool rightBar = !ui->Pnl_right->isHidden();
    if (rightBar)
        ui->Pnl_right->setGeometry(w - ui->Pnl_right->width(), pageTop, ui->Pnl_right->width(), pageHeight);
    ui->pnl_left->setGeometry(0, pageTop, w - (rightBar ? ui->Pnl_right->width() : 0), pageHeight);
    ui->Image1->setGeometry(top->rect());
    for (const Anchor &anchor : std::as_const(m_anchors)) {
        const int right =
            anchor.widget->parentWidget()->width() - RoundHalfEven(anchor.rightMargin * m_widthRatio);
        anchor.widget->move(right - anchor.widget->width(), anchor.widget->y());
    }
    // Image6 reaches from its left edge up to the minimise button, so the drag handle does not
    // cover the window buttons.
    ui->Image6->setGeometry(ui->Image6->x(), 0, qMax(0, ui->Image12->x() - ui->Image6->x()), top->height());
    // The left column's layout is applied at once, so its children fit the new geometry without
    // waiting for a later layout pass.
    ui->pnl_left->layout()->activate();
}

void Tf_main::fillHelpList()
{
    ui->List_help->clear();
    for (const QString &line : std::as_const(HelpList))
        new QListWidgetItem(line.section(QLatin1Char('='), 0, 0), ui->List_help);
    sizeHelpItems();
}

// Every line is as high as Lab_hide and ten pixels, so the list grows with the window.
void Tf_main::sizeHelpItems()
{
    for (int row = 0; row < ui->List_help->count(); ++row)
        ui->List_help->item(row)->setSizeHint(QSize(0, ui->Lab_hide->height() + 10));
}

void Tf_main::refreshClock()
{
    ui->L_time->setText(QStringLiteral("电脑时间:") +
                        Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm")) + QLatin1Char(' '));
}

void Tf_main::Navigate(const QString &item)
{
    const Navigation *row = navigationFor(item);
    if (!row)
        return;
    // A row with a right code the user lacks shows its refusal, and nothing else changes.
    if (row->right && !HasRight(QLatin1String(row->right))) {
        MessageBox::show(QString::fromUtf8(row->refusal), this);
        return;
    }
    QMenu *menu = row->menu ? findChild<QMenu *>(QLatin1String(row->menu)) : nullptr;
    // Returning here also leaves the hand-over values and the right bar untouched.
    if (!menu && !row->page)
        return; // the page comes with a later part of the program
    // The date formats are set before any hand-over value, menu or page.
    for (const char *picture : DateFormatPictures)
        if (item == QLatin1String(picture))
            SetDateFormats();
    // Hand-over values are written before the page is built, because the page reads them as it is
    // created.
    if (row->clearCurId)
        CurId.clear();
    if (row->docType)
        DocType = QLatin1String(row->docType);
    if (row->moneyType)
        MoneyType = QLatin1String(row->moneyType);
    if (row->rightBar != RightBar::Unchanged) {
        ui->Pnl_right->setVisible(row->rightBar == RightBar::Shown);
        alignRegions();
    }
    if (menu) {
        const QWidget *picture = findChild<QWidget *>(item);
        // The menu opens under the picture's bottom-left corner, in screen coordinates.
        menu->popup(picture->mapToGlobal(QPoint(0, picture->height())));
        return;
    }
    ShowChild(row->page, QString::fromUtf8(row->title));
}

bool Tf_main::SetPageFactory(const QString &item, PageFactory page)
{
    Navigation *row = navigationFor(item);
    // Menu rows keep their menu and refuse a factory. A null factory makes a page row do nothing
    // again.
    if (!row || row->menu)
        return false;
    row->page = page;
    return true;
}

QStringList Tf_main::PageItems()
{
    QStringList items;
    for (const Navigation &row : NavigationTable)
        if (row.page)
            items.append(QLatin1String(row.item));
    return items;
}

void Tf_main::ShowChild(PageFactory page, const QString &title)
{
    // The old page closes before the new one is built. A failed build leaves the page area empty
    // and the previous title in place.
    CloseChildren();
    QWidget *built = nullptr;
    try {
        built = page(ui->PnlMain);
    } catch (const std::exception &) {
        return; // a page that cannot be built leaves the page area empty
    }
    if (!built)
        return;
    m_pages->setPage(built);
    ui->l_title->setText(title);
}

void Tf_main::CloseChildren()
{
    m_pages->closePages();
}

QWidget *Tf_main::currentPage() const
{
    return m_pages->page();
}

void Tf_main::Pop_rukuPopup()
{
    // Runs as Pop_ruku is about to show. With right "0" nothing happens; without it, a warning is
    // shown and the home page opens.
    if (HasRight(QStringLiteral("0")))
        return;
    MessageBox::show(QStringLiteral("没有【入库权限】请联系你的管理员！"), this);
    Navigate(QStringLiteral("Image2"));
}

void Tf_main::Image4Click()
{
    close();
}

void Tf_main::Image12Click()
{
    showMinimized();
}

void Tf_main::Image11Click()
{
    // Maximising works only when the session allows it.
    if (!sysmain.frmbig) {
        MessageBox::show(QStringLiteral("请在系统设置里面，设置允许最大化"), this);
        return;
    }
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // A window as wide as the full screen counts as maximised. It goes back to the size FormShow
    // recorded, centred on the screen; any other width makes it fill the work area.
    if (width() == screen->geometry().width()) {
        resize(MainWidth, MainHeight);
        move(screen->geometry().center() - rect().center());
    } else {
        setGeometry(screen->availableGeometry());
    }
    alignRegions();
}

void Tf_main::Label1Click()
{
    urlopener::open(productsettings::current().website);
}

void Tf_main::Lab_hideClick()
{
    // Switches the right bar and sets the label's caption to the opposite action.
    const bool hide = !ui->Pnl_right->isHidden();
    ui->Pnl_right->setVisible(!hide);
    ui->Lab_hide->setText(hide ? QStringLiteral("显示右边栏") : QStringLiteral("隐藏右边栏"));
    alignRegions();
}

void Tf_main::List_helpClick(int row)
{
    // Only a chosen line that has an address opens; the address must be a web address.
    if (row < 0 || row >= HelpList.size())
        return;
    const QString &line = HelpList.at(row);
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    // The address is everything after the first '=', so an address that contains '=' stays whole.
    // A line without '=' opens nothing.
    if (equals >= 0)
        urlopener::open(line.mid(equals + 1));
}

void Tf_main::Timer1Timer()
{
    refreshClock();
}

void Tf_main::Timer_upTimer()
{
    // "0" means no update is waiting; any other text opens the prompt.
    if (sysmain.svermsg == QLatin1String("0"))
        return;
    // Stopped before the prompt's own loop runs: the timer would fire inside it.
    Timer_up->stop();
    TF_up prompt(this);
    // Only FormShow starts the timer, and FormShow runs once, so the prompt shows at most once per
    // run.
    prompt.exec();
}

bool Tf_main::eventFilter(QObject *watched, QEvent *event)
{
    // A panel's paint event is painted here and then still passed on.
    if (event->type() == QEvent::Paint) {
        for (const PanelFace &face : PanelFaces)
            if (watched->objectName() == QLatin1String(face.panel))
                paintPanel(static_cast<QWidget *>(watched), face);
    }
    // Only a left-button release on Lab_hide switches the right bar.
    if (watched == ui->Lab_hide && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
        Lab_hideClick();
    else if (watched == ui->List_help && event->type() == QEvent::Resize)
        sizeHelpItems();
    // The base filter's result is returned for every event, so no event is stopped here.
    return QWidget::eventFilter(watched, event);
}
