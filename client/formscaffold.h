#pragma once

// The creation ritual every form repeats, made once: the form resizer with the
// form's font rule, the session font, the size the form takes before the resizer
// scales it, and FormShow when the form is shown. A form keeps its FormCreate and
// calls these steps from it, in its own order; what it does between them stays its own.
//
//     void TF_people_sel::FormCreate()
//     {
//         applySessionFont();
//         scaleForm(formsize::pageOr(this));
//     }

#include "platform/widgets/borderlessdialog.h"

#include <QSize>
#include <QWidget>

#include <optional>

class QShowEvent;
class TFormResizer;

// How a form's resizer treats its fonts.
struct FormFonts
{
    bool resize;
    int minSize;
    int maxSize;
};
// Fonts follow the form's height, between 8 and 48 points.
inline constexpr FormFonts ScaledFonts{true, 8, 48};
// The same, down to 6 points (the party forms).
inline constexpr FormFonts SmallScaledFonts{true, 6, 48};
// Fonts keep their design size.
inline constexpr FormFonts DesignFonts{false, 8, 48};

// When FormShow runs.
enum class FormShowRule
{
    FirstShow, // once, on the form's first show
    EveryShow, // on every show the program makes (not when restored from the task bar)
};

// The sizes a form takes when it is made.
namespace formsize {
// The main window's page area.
QSize page();
// The page area; the form's design size while there is none (no main window yet).
QSize pageOr(const QWidget *form);
// The design size times the screen's ScaleRate.
QSize scaled(const QWidget *form);
// The main window's width less 10 by the page area's height, for the pages that span the
// main window; the form's design size while there is none.
QSize wideOr(const QWidget *form);
} // namespace formsize

// What the page and the dialog base share; one per form.
class FormScaffold
{
public:
    FormScaffold(QWidget *form, FormFonts fonts, FormShowRule showRule);

    TFormResizer *resizer() const { return m_resizer; }
    void applySessionFont();
    // Records the design layout, gives the form `size` and scales the controls to it.
    void scale(QSize size);
    // Whether `event` is a show that runs FormShow.
    bool runsFormShow(const QShowEvent *event);

private:
    QWidget *m_form;
    TFormResizer *m_resizer;
    FormShowRule m_showRule;
    bool m_shown = false;
};

// The open functions' common end: makes a Dialog over `parent`, lets `prepare` set
// it up, shows it modally and hands back `result` as the dialog left it when it
// closed with OK; nothing after any other end.
template <class Dialog, class Result, class Prepare>
std::optional<Result> execForm(QWidget *parent, const Result &result, Prepare prepare)
{
    Dialog dialog(parent);
    prepare(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return result;
}
template <class Dialog, class Result> std::optional<Result> execForm(QWidget *parent, const Result &result)
{
    return execForm<Dialog>(parent, result, [](Dialog &) {});
}

// Base of the pages embedded in the main window.
class FormPage : public QWidget
{
    Q_OBJECT
    FormScaffold m_scaffold; // made before FormResizer1, which is its resizer

public:
    ~FormPage() override;

    virtual void FormShow() {}

    TFormResizer *const FormResizer1;

protected:
    explicit FormPage(QWidget *parent, FormFonts fonts = ScaledFonts,
                      FormShowRule showRule = FormShowRule::FirstShow);

    void applySessionFont() { m_scaffold.applySessionFont(); }
    void scaleForm(QSize size) { m_scaffold.scale(size); }
    void showEvent(QShowEvent *event) override;
};

// Base of the modal dialogs.
class FormDialog : public BorderlessDialog
{
    Q_OBJECT
    FormScaffold m_scaffold; // made before FormResizer1, which is its resizer

public:
    ~FormDialog() override;

    virtual void FormShow() {}

    TFormResizer *const FormResizer1;

protected:
    explicit FormDialog(QWidget *parent, FormFonts fonts = ScaledFonts,
                        FormShowRule showRule = FormShowRule::FirstShow);

    void applySessionFont() { m_scaffold.applySessionFont(); }
    void scaleForm(QSize size) { m_scaffold.scale(size); }
    void showEvent(QShowEvent *event) override;
};
