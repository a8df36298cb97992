#pragma once

// Unit u_pop: the busy window shown while a request runs. One instance, held in
// PopForm and reused; the state callback HttpState (u_data_ui.h) shows and hides it.

#include <QWidget>

class QTimer;

// The looping busy animation that fills the window: a ring of dots whose bright
// head goes round. A click on it is a click on the busy window.
class BusyAnimation : public QWidget
{
    Q_OBJECT

public:
    explicit BusyAnimation(QWidget *parent = nullptr);

    int frame() const { return m_frame; }
    static constexpr int frameCount = 12;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QTimer *m_timer;
    int m_frame = 0;
};

class TF_pop : public QWidget
{
    Q_OBJECT

public:
    explicit TF_pop(QWidget *parent = nullptr);

    BusyAnimation *GIFViewer1;

    void FormCreate();
    void GIFViewer1Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void centreOnMainForm();
};
