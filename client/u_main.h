#pragma once

// Unit u_main: the main window. A borderless window with the navigation pictures
// along the top, the page title, the page panel PnlMain holding exactly one work
// page, a right bar with the phone-client pictures and help links, and a status
// bar. It checks the user's right before it opens a page, hands values to the page
// (CurId, DocType, MoneyType), offers an update once per run, and lets other forms
// navigate by pressing its menu items and hidden buttons by name.

#include <QRect>
#include <QWidget>

#include <memory>

class PageHost;
class QMenu;
class QTimer;
class TFormResizer;

namespace Ui {
class Tf_main;
}

class Tf_main : public QWidget
{
    Q_OBJECT

public:
    // Builds a work page inside `parent` (PnlMain).
    using PageFactory = QWidget *(*)(QWidget *parent);

    // Where the window goes on a screen: the design size in the middle, 70 % of a
    // large screen, or the whole work area of a small one without the right bar.
    struct Placement
    {
        QRect geometry;
        bool hideRightBar = false;
        bool scale = false;
    };
    static constexpr int DesignWidth = 1274;
    static constexpr int DesignHeight = 800;
    static Placement SizeRule(const QRect &screen, const QRect &workArea);

    explicit Tf_main(QWidget *parent = nullptr);
    ~Tf_main() override;

    void FormCreate();
    void FormShow();
    // Closes the current page and embeds the one `page` builds, titled `title`; a page
    // that fails to build leaves the page area empty and the title as it was.
    void ShowChild(PageFactory page, const QString &title);
    void CloseChildren();
    QWidget *currentPage() const;

    // Runs the navigation of the picture, menu item or hidden button `item`.
    void Navigate(const QString &item);
    // The pictures, menu items and hidden buttons that open a page built so far.
    static QStringList PageItems();
    // Makes `item` open the page `page` builds; false for an item that opens no page.
    static bool SetPageFactory(const QString &item, PageFactory page);
    void Image4Click();
    void Image11Click();
    void Image12Click();
    void Label1Click();
    void Lab_hideClick();
    void List_helpClick(int row);
    void Timer1Timer();
    void Timer_upTimer();
    void Pop_rukuPopup();

    TFormResizer *FormResizer1;
    QTimer *Timer1;
    QTimer *Timer_up;
    QMenu *Pop_ruku;
    QMenu *Pop_chuku;
    QMenu *Pop_ysyf;
    QMenu *Pop_tj;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Anchor
    {
        QWidget *widget;
        int rightMargin; // at design size
    };

    void buildMenus();
    void bindNavigation();
    void alignRegions();
    void fillHelpList();
    void sizeHelpItems();
    void refreshClock();
    QSize menuItemSize() const;

    std::unique_ptr<Ui::Tf_main> ui;
    PageHost *m_pages;
    QList<Anchor> m_anchors;
    double m_widthRatio = 1.0;
    bool m_shown = false;
};

extern Tf_main *f_main;

// A page factory for the navigation table: makePage<TF_chuku>.
template <class Page> QWidget *makePage(QWidget *parent)
{
    return new Page(parent);
}
