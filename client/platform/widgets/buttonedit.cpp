/*
 * Lays out a line edit and a tool button side by side inside one widget. arrange() does the
 * geometry on each resize and show, and it takes the button's width from buttonWidth(). Focus goes
 * through to the edit, and the edit's text and the button's clicks come out as the composite's own
 * signals.
 */
#include "platform/widgets/buttonedit.h"

#include "platform/widgets/picture.h"
#include "platform/widgets/wholetext.h"

#include <QIcon>
#include <QLineEdit>
#include <QToolButton>

ButtonEdit::ButtonEdit(QWidget *parent)
    : QWidget(parent), m_edit(new QLineEdit(this)), m_button(new QToolButton(this))
{
    m_button->setText(QStringLiteral("…"));
    m_button->setCursor(Qt::PointingHandCursor);
    // The button takes no focus, so Tab moves through the edit alone.
    m_button->setFocusPolicy(Qt::NoFocus);
    setFocusProxy(m_edit);
    setFocusPolicy(Qt::StrongFocus);
    connect(m_button, &QToolButton::clicked, this, &ButtonEdit::buttonClicked);
    connect(m_edit, &QLineEdit::textChanged, this, &ButtonEdit::textChanged);
    arrange();
}

QString ButtonEdit::text() const
{
    return m_edit->text();
}

void ButtonEdit::setText(const QString &text)
{
    assignText(m_edit, text);
}

void ButtonEdit::setReadOnly(bool readOnly)
{
    m_edit->setReadOnly(readOnly);
}

int ButtonEdit::buttonWidth() const
{
    // A set width is clamped to the widget's width; with none, the button is square. For example,
    // a 200x24 widget gives 24, leaving 176 for the edit.
    return m_buttonWidth > 0 ? qMin(m_buttonWidth, width()) : qMin(height(), width());
}

void ButtonEdit::setButtonWidth(int width)
{
    m_buttonWidth = qMax(0, width);
    arrange();
}

void ButtonEdit::setButtonPicture(const QString &path)
{
    const QPixmap face = picture::pixmap(path, QSize(32, 32), devicePixelRatioF());
    m_button->setIcon(QIcon(face));
    // When the picture cannot be loaded, the "…" caption comes back so that the button is not
    // blank.
    m_button->setText(face.isNull() ? QStringLiteral("…") : QString());
}

QSize ButtonEdit::sizeHint() const
{
    const QSize edit = m_edit->sizeHint();
    // A square button as high as the edit is added to the edit's own width.
    return {edit.width() + edit.height(), edit.height()};
}

void ButtonEdit::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void ButtonEdit::showEvent(QShowEvent *event)
{
    // The layout is redone before showing, so geometry set while hidden is in place.
    arrange();
    QWidget::showEvent(event);
}

void ButtonEdit::arrange()
{
    const int side = buttonWidth();
    m_edit->setGeometry(0, 0, width() - side, height());
    m_button->setGeometry(width() - side, 0, side, height());
    // The icon fills 60% of the button in each direction.
    m_button->setIconSize(QSize(side, height()) * 0.6);
}
