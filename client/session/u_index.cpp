#include "session/u_index.h"
#include "ui_u_index.h"

#include "platform/core/productsettings.h"
#include "platform/widgets/fonts.h"
#include "platform/widgets/urlopener.h"
#include "session/Easysize.h"
#include "u_data.h"

TF_index::TF_index(QWidget *parent) : FormPage(parent, ScaledFonts), ui(std::make_unique<Ui::TF_index>())
{
    ui->setupUi(this);
    // The steps are laid out in pnl_text, so the resizer does not see them: their
    // fonts follow pnl_text's height ratio the way the resizer's own fonts do.
    for (QWidget *text : ui->pnl_text->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        m_textSizes.append({text, text->font().pointSize()});
    FormResizer1->OnPostResize = [this](TFormResizer *resizer, QWidget *comp, double heightRatio, double) {
        if (comp != ui->pnl_text)
            return;
        for (const auto &[text, size] : std::as_const(m_textSizes)) {
            QFont font = text->font();
            font.setPointSize(
                qBound(resizer->MinFontSize, RoundHalfEven(size * heightRatio), resizer->MaxFontSize));
            text->setFont(font);
        }
    };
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
    applySessionFont();
    scaleForm(formsize::page());
}

// The page follows the page area when the right bar comes and goes, so that its
// pictures are never hidden under the bar.
void TF_index::resizeEvent(QResizeEvent *event)
{
    FormPage::resizeEvent(event);
    if (FormResizer1->isRecorded())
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
