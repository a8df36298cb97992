#pragma once

// A transparent hot spot over a drawn background (navigation pictures, window
// buttons, picture buttons). While the pointer is over it, it shows its highlight
// picture, otherwise its blank one; its face (icon) and caption are drawn on top:
// the icon above the caption when it has both, the caption centred when it has no
// icon, the icon filling the spot when it has no caption. A button, so that
// navigation by name can click it.

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>

class HotSpotImage : public QAbstractButton
{
    Q_OBJECT

public:
    explicit HotSpotImage(QWidget *parent = nullptr);

    void setPicture(const QString &path);
    QString picture() const { return m_face; }
    void setHoverPictures(const QString &highlight, const QString &blank);
    void setCaptionColor(const QColor &color);

    // Also highlight while the pointer is over `other` (the close picture lights
    // up over the maximise picture too).
    void addHoverSource(QWidget *other);

    bool isHighlighted() const { return m_hoverCount > 0; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void changeHover(int delta);

    QString m_face;
    QString m_highlight;
    QString m_blank;
    QColor m_captionColor = Qt::white;
    QList<QPointer<QWidget>> m_hoverSources;
    int m_hoverCount = 0;
};
