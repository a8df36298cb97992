/*
 * Pages are direct children of the panel; the host tracks the current one in a QPointer and marks
 * retired ones with a dynamic property. requestContext creates a named QObject child of a page on
 * demand, and closePages deletes that child first, so objects bound to it go away while the page
 * itself waits for deleteLater.
 */
#include "platform/widgets/pagehost.h"

#include <QLayout>
#include <QVBoxLayout>
#include <QWidget>

namespace {
const char ContextName[] = "zepo_requestContext";
const char ClosingProperty[] = "zepo_closing";
} // namespace

PageHost::PageHost(QWidget *panel) : QObject(panel), m_panel(panel)
{
    // setPage and closePages reach this layout through m_panel->layout().
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void PageHost::setPage(QWidget *page)
{
    // Runs before reparenting; a page already built inside the panel is spared as `keep`.
    closePages(page);
    if (!page)
        return;
    page->setParent(m_panel, Qt::Widget);
    page->move(0, 0);
    m_panel->layout()->addWidget(page);
    m_page = page;
    page->show();
}

void PageHost::closePages(QWidget *keep)
{
    // A snapshot of direct children only, so nested widgets are never treated as pages.
    const QList<QWidget *> pages = m_panel->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget *page : pages) {
        if (page == keep || isClosing(page))
            continue;
        page->setProperty(ClosingProperty, true);
        delete page->findChild<QObject *>(QLatin1String(ContextName), Qt::FindDirectChildrenOnly);
        m_panel->layout()->removeWidget(page);
        page->hide();
        page->close();
        page->deleteLater();
    }
    // Cleared even when `keep` was the current page; setPage sets it again.
    m_page = nullptr;
}

QObject *PageHost::requestContext(QWidget *page)
{
    if (!page || isClosing(page))
        return nullptr;
    // Reused if it exists, so each page has at most one context.
    if (QObject *context = page->findChild<QObject *>(QLatin1String(ContextName), Qt::FindDirectChildrenOnly))
        return context;
    auto *context = new QObject(page);
    context->setObjectName(QLatin1String(ContextName));
    return context;
}

bool PageHost::isClosing(const QWidget *page)
{
    return page && page->property(ClosingProperty).toBool();
}
