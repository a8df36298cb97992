#pragma once

// Holds the one work page of the main window inside its page panel. Opening a
// page closes the one before: it is hidden and closed at once and deleted later,
// because the old page may be the caller (a document presses "mchukulist" from its
// own reply handler, a list presses "chuku_addbtn" from its click handler). Its
// request context dies at once, so a reply that reaches it afterwards is dropped.

#include <QObject>
#include <QPointer>

class QWidget;

class PageHost : public QObject
{
    Q_OBJECT

public:
    // `panel` gets a zero-margin layout in which the page fills it.
    explicit PageHost(QWidget *panel);

    QWidget *panel() const { return m_panel; }
    QWidget *page() const { return m_page; }

    // Embeds `page` without frame, filling the panel, and shows it; the host's panel
    // owns it from now on. Any other page still there is closed first (`page` may
    // have been built inside the panel already).
    void setPage(QWidget *page);

    // Hides, closes and deletes later every page in the panel but `keep`.
    void closePages(QWidget *keep = nullptr);

    // The receiver a page binds its requests to (HttpCallback): it is deleted as
    // soon as the page starts closing, while the page itself lives a little longer.
    static QObject *requestContext(QWidget *page);
    // Whether `page` was closed by a host and waits for its deletion.
    static bool isClosing(const QWidget *page);

private:
    QWidget *m_panel;
    QPointer<QWidget> m_page;
};
