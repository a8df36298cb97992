#include "u_index.h"
#include "ui_u_index.h"

#include "Easysize.h"
#include "fonts.h"
#include "productsettings.h"
#include "u_data.h"
#include "urlopener.h"

TF_index::TF_index(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui::TF_index>())
{
    ui->setupUi(this);
    FormResizer1 = new TFormResizer(this);
    FormResizer1->ResizeFonts = true;
    ui->Image1->setPicture(QStringLiteral(":/zepo/home_wx.svg"));
    ui->Image2->setPicture(QStringLiteral(":/zepo/home_chat.svg"));
    const QString chatPicture = productsettings::filePath(productsettings::current().chatPicture);
    ui->img_wx->setPicture(chatPicture.isEmpty() ? QStringLiteral(":/zepo/qr_chat.svg") : chatPicture);
    ui->img_wx->setKeepAspect(true);
    connect(ui->Button1, &QPushButton::clicked, this, &TF_index::Button1Click);
    connect(ui->Image1, &PictureBox::clicked, this, &TF_index::Image1Click);
    connect(ui->Image2, &PictureBox::clicked, this, &TF_index::Image2Click);
    FormCreate();
}

TF_index::~TF_index() = default;

void TF_index::FormCreate()
{
    fonts::applySessionFont(this, sysmain.font);
    FormResizer1->RecordControls();
    resize(PageWidth, PageHeight);
    FormResizer1->ScaleControls();
}

void TF_index::Button1Click()
{
    urlopener::open(productsettings::current().website);
}

void TF_index::Image1Click()
{
    ui->img_wx->setVisible(!ui->img_wx->isVisible());
}

void TF_index::Image2Click()
{
    urlopener::open(productsettings::current().chat);
}
