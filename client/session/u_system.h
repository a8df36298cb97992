#pragma once

// Unit u_system: the work page "系统设置", a row of large buttons that each check one
// right of the signed-in account and open a management form or dialog, plus the
// forced update of the client.
//
// The buttons live in one table in u_system.cpp. A form of this library or one below
// it names its opener in its row there. A form of an area above the session area
// (customers, suppliers, products) joins by one row of HubForms in u_main.cpp:
//
//     {"SpeedButton8", openHubForm<TF_spbase_sys>},
//
// A button whose form is not built yet does nothing once its right has been checked.

#include "formscaffold.h"

#include <QList>

#include <memory>

namespace Ui {
class TF_system;
}

class QToolButton;

class TF_system : public FormPage
{
    Q_OBJECT

public:
    // Opens one button's form, made new for this opening, modally over `hub`.
    using FormOpener = void (*)(QWidget *hub);
    struct Registration
    {
        const char *button;
        FormOpener open;
    };

    explicit TF_system(QWidget *parent = nullptr);
    ~TF_system() override;

    void FormCreate();
    // Checks the button's right, sets its hand-over values and opens its form.
    void ButtonClick(const QString &button);
    void SpeedButton9Click();

    // Makes `button` open what `open` opens; false for a button the hub does not have.
    static bool SetFormOpener(const QString &button, FormOpener open);
    static FormOpener formOpener(const QString &button);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    std::unique_ptr<Ui::TF_system> ui;
    QList<QToolButton *> m_buttons;
};

// An opener for the hub's table: the form made over the hub, shown modally, its
// result left alone.
template <class Form> void openHubForm(QWidget *hub)
{
    Form form(hub);
    form.exec();
}
