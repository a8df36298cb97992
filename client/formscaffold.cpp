/*
 * Gives every form the same creation and show handling. formsize supplies the sizes a form starts
 * at. FormScaffold owns the form's TFormResizer, applies the session font, and scales the controls
 * from their recorded design layout to a new size. FormPage and FormDialog each hold one scaffold.
 * Their showEvent asks runsFormShow whether this show should run FormShow, which is decided by the
 * form's FormShowRule and a shown flag.
 */
#include "formscaffold.h"

#include "platform/widgets/fonts.h"
#include "session/Easysize.h"
#include "u_data.h"

#include <QShowEvent>

namespace formsize {

QSize page()
{
    return QSize(PageWidth, PageHeight);
}

QSize pageOr(const QWidget *form)
{
    return PageWidth > 0 && PageHeight > 0 ? page() : form->size();
}

QSize wideOr(const QWidget *form)
{
    // Requires MainWidth above 10, so the width handed out is always positive.
    return MainWidth > 10 && PageHeight > 0 ? QSize(MainWidth - 10, PageHeight) : form->size();
}

QSize scaled(const QWidget *form)
{
    // Each side is multiplied by ScaleRate: an 800 by 600 form at a rate of 1.25 becomes 1000 by
    // 750.
    return QSize(RoundHalfEven(form->width() * ScaleRate), RoundHalfEven(form->height() * ScaleRate));
}

} // namespace formsize

FormScaffold::FormScaffold(QWidget *form, FormFonts fonts, FormShowRule showRule)
    : m_form(form), m_resizer(new TFormResizer(form)), m_showRule(showRule)
{
    m_resizer->ResizeFonts = fonts.resize;
    m_resizer->MinFontSize = fonts.minSize;
    m_resizer->MaxFontSize = fonts.maxSize;
}

void FormScaffold::applySessionFont()
{
    fonts::applySessionFont(m_form, sysmain.font);
}

void FormScaffold::scale(QSize size)
{
    // The layout must be recorded before the resize, so the scaling starts from the design
    // geometry and not from a resized one.
    m_resizer->RecordControls();
    m_form->resize(size);
    m_resizer->ScaleControls();
}

bool FormScaffold::runsFormShow(const QShowEvent *event)
{
    // A restore from the task bar is the window system's show, not the program's.
    if (event->spontaneous())
        return false;
    // With FirstShow, every show after the first is refused; with EveryShow, only spontaneous
    // shows are.
    if (m_showRule == FormShowRule::FirstShow && m_shown)
        return false;
    m_shown = true;
    return true;
}

FormPage::FormPage(QWidget *parent, FormFonts fonts, FormShowRule showRule)
    : QWidget(parent), m_scaffold(this, fonts, showRule), FormResizer1(m_scaffold.resizer())
{}

FormPage::~FormPage() = default;

void FormPage::showEvent(QShowEvent *event)
{
    // The base class's show handling completes before FormShow runs.
    QWidget::showEvent(event);
    if (m_scaffold.runsFormShow(event))
        FormShow();
}

FormDialog::FormDialog(QWidget *parent, FormFonts fonts, FormShowRule showRule)
    : BorderlessDialog(parent), m_scaffold(this, fonts, showRule), FormResizer1(m_scaffold.resizer())
{}

FormDialog::~FormDialog() = default;

void FormDialog::showEvent(QShowEvent *event)
{
    BorderlessDialog::showEvent(event);
    if (m_scaffold.runsFormShow(event))
        FormShow();
}
