#pragma once

// A picture on a form (TImage): drawn stretched over the widget, or kept in
// proportion and centred. A press reports `clicked`, so a picture can toggle another.

#include <QImage>
#include <QString>
#include <QWidget>

class PictureBox : public QWidget
{
    Q_OBJECT

public:
    explicit PictureBox(QWidget *parent = nullptr);

    QString picture() const { return m_picture; }
    void setPicture(const QString &path);

    // Keep the picture's own proportions inside the widget (default: stretch).
    void setKeepAspect(bool keep);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_picture;
    QImage m_prepared; // drawn ahead at the widget's size (picture::Preparation)
    bool m_keepAspect = false;
};
