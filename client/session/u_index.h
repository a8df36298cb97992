#pragma once

// Unit u_index: the home page "我的主页", the first page of the main window: the
// quick-start steps, the way to more help on the maker's web site and to its
// support chat.

#include "formscaffold.h"

#include <QList>
#include <QPair>

#include <memory>

namespace Ui {
class TF_index;
}

class TF_index : public FormPage
{
    Q_OBJECT

public:
    explicit TF_index(QWidget *parent = nullptr);
    ~TF_index() override;

    void FormCreate();
    void Button1Click();
    void Image1Click();
    void Image2Click();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    std::unique_ptr<Ui::TF_index> ui;
    QList<QPair<QWidget *, int>> m_textSizes;
};
