/*
 * Runs the help window as a single page view: links are resolved against the page shown, and those
 * that are neither local nor relative go to the desktop. The newest window registers itself as the
 * current one until it closes. Its bounds go to the shared help globals when it is deactivated or
 * closed.
 */
#include "help/RavIdidViewer.h"
#include "help/RavIdidGlobals.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace {
QPointer<RavIdidViewer> g_current;
}

RavIdidViewer::RavIdidViewer() : QWidget(nullptr, Qt::Window), m_view(new QTextBrowser(this))
{
    // Closing deletes the window; the QPointer g_current turns null even if it is destroyed
    // without a close event.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    // Pages of the help folder open here; other links go to the system's browser.
    m_view->setOpenLinks(false);
    connect(m_view, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        if (url.isLocalFile() || url.isRelative())
            m_view->setSource(m_view->source().resolved(url));
        else
            QDesktopServices::openUrl(url);
    });
    g_current = this;
}

RavIdidViewer* RavIdidViewer::current() { return g_current; }

void RavIdidViewer::OpenPage(const QString& pageFile)
{
    // A missing file or a folder leaves the present page showing.
    if (QFileInfo(pageFile).isFile())
        m_view->setSource(QUrl::fromLocalFile(pageFile));
}

void RavIdidViewer::rememberBounds()
{
    const QRect r = geometry();
    RavIdidGlobals::UHelpLeft = r.left();
    RavIdidGlobals::UHelpTop = r.top();
    RavIdidGlobals::UHelpWidth = r.width();
    RavIdidGlobals::UHelpHeight = r.height();
}

void RavIdidViewer::closeEvent(QCloseEvent* event)
{
    rememberBounds();
    // A newer window may have taken over g_current and must keep it.
    if (g_current == this)
        g_current = nullptr;
    RavIdidGlobals::UHClosed();
    event->accept();
}

void RavIdidViewer::changeEvent(QEvent* event)
{
    // ActivationChange also arrives on gaining activation; only the loss records bounds.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible())
        rememberBounds();
    QWidget::changeEvent(event);
}
