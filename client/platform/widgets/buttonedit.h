#pragma once

// An edit with a built-in button at its right end (TEditButton): the button is
// square (as wide as the edit is high) unless a width is set; the form resizer
// keeps it square after scaling. The inner edit and button carry no object names,
// so the resizer and navigation see only the composite.

#include <QWidget>

class QLineEdit;
class QToolButton;

class ButtonEdit : public QWidget
{
    Q_OBJECT

public:
    explicit ButtonEdit(QWidget *parent = nullptr);

    QLineEdit *lineEdit() const { return m_edit; }
    QToolButton *button() const { return m_button; }

    QString text() const;
    void setText(const QString &text);
    void setReadOnly(bool readOnly);

    // Width of the button; 0 (the default) keeps it as wide as the edit is high.
    int buttonWidth() const;
    void setButtonWidth(int width);
    void setButtonPicture(const QString &path);

    QSize sizeHint() const override;

signals:
    void buttonClicked();
    void textChanged(const QString &text);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void arrange();

    QLineEdit *m_edit;
    QToolButton *m_button;
    int m_buttonWidth = 0;
};
