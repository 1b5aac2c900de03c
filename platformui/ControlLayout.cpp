/*
 * Places controls from designed rectangles given in content coordinates. A resize of the content
 * area reaches the event filter, which runs the placing pass: each rectangle is moved or stretched
 * by the change from the designed size, recorded as current and converted to its parent's
 * coordinates. Each pass starts from the designed rectangles, so clamping does not build up over
 * resizes. A separate function chains the keyboard focus through designed controls.
 */
#include "platformui/ControlLayout.h"

#include "platformui/TabPanel.h"

#include <QEvent>
#include <QGroupBox>
#include <QWidget>

#include <algorithm>
#include <functional>

QRect lockedRect(const QRect& designed, unsigned locks, const QSize& delta)
{
    int left = designed.left();
    int width = designed.width();
    // With a delta of 50, a control at left 10 and 100 wide becomes 150 wide when locked on both
    // sides, or moves to left 60 when locked only on the right.
    if ((locks & Lock::Left) && (locks & Lock::Right))
        width += delta.width();
    else if (locks & Lock::Right)
        left += delta.width();

    int top = designed.top();
    int height = designed.height();
    if ((locks & Lock::Top) && (locks & Lock::Bottom))
        height += delta.height();
    else if (locks & Lock::Bottom)
        top += delta.height();

    return QRect(left, top, width, height);
}

void setDesignedTabOrder(QWidget* content, const QList<QPair<QWidget*, int>>& controls)
{
    QHash<const QWidget*, int> order;
    QHash<const QWidget*, QVector<QWidget*>> children;
    for (const auto& [w, tabOrder] : controls) {
        order.insert(w, tabOrder);
        children[w->parentWidget()].append(w);
    }
    QVector<QWidget*> chain;
    // Walks one container at a time. A group box is entered without joining the chain itself, and
    // controls of equal order keep their sequence from the list.
    std::function<void(const QWidget*)> visit = [&](const QWidget* container) {
        QVector<QWidget*> list = children.value(container);
        std::stable_sort(list.begin(), list.end(),
                         [&](QWidget* a, QWidget* b) { return order.value(a) < order.value(b); });
        for (QWidget* w : list) {
            if (qobject_cast<QGroupBox*>(w)) {
                visit(w);
            } else if (auto* panel = qobject_cast<TabPanel*>(w)) {
                chain.append(panel);
                for (int i = 0; i < panel->count(); ++i)
                    visit(panel->page(i));
            } else if (w->focusPolicy() & Qt::TabFocus) {
                chain.append(w);
            }
        }
    };
    visit(content);
    for (qsizetype i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

ControlLayout::ControlLayout(QWidget* content, const QSize& designedSize)
    : QObject(content), m_content(content), m_designedSize(designedSize)
{
    content->installEventFilter(this);
}

void ControlLayout::setOriginProvider(std::function<QPoint(const QWidget*)> provider)
{
    m_originProvider = std::move(provider);
}

void ControlLayout::add(QWidget* control, const QRect& designed, unsigned locks)
{
    // The index is taken before the append; entries are never removed, so it stays valid.
    m_index.insert(control, int(m_entries.size()));
    m_entries.append(Entry{control, designed, locks});
}

void ControlLayout::setDesignedRect(const QWidget* control, const QRect& designed)
{
    const int i = m_index.value(control, -1);
    if (i >= 0)
        m_entries[i].designed = designed;
}

void ControlLayout::setPresentRect(const QWidget* control, const QRect& present)
{
    const QSize size = m_content->size();
    // The reverse of the delta that apply() uses. With a content area designed 400 wide and now
    // 500, a right-locked control put at left 350 is stored at 250, and the next pass adds the 100
    // back.
    const QSize back(m_designedSize.width() - size.width(), m_designedSize.height() - size.height());
    setDesignedRect(control, lockedRect(present, locks(control), back));
}

QPoint ControlLayout::originOf(const QWidget* parent) const
{
    if (!parent || parent == m_content)
        return QPoint(0, 0);
    // A managed parent already has this pass's rectangle here, provided it was added before its
    // children.
    auto it = m_current.constFind(parent);
    if (it != m_current.constEnd())
        return it->topLeft();
    if (m_originProvider)
        return m_originProvider(parent);
    return parent->mapTo(m_content, QPoint(0, 0));
}

void ControlLayout::apply()
{
    const QSize size = m_content->size();
    const QSize delta(size.width() - m_designedSize.width(), size.height() - m_designedSize.height());
    // Entries are in creation order, so a parent is placed before the controls inside it.
    for (const Entry& e : m_entries) {
        QRect r = lockedRect(e.designed, e.locks, delta);
        // A width of 80 stretched by -100 gives -20, which becomes 0. The designed width stays 80,
        // so widening the window brings the control back.
        r.setSize(r.size().expandedTo(QSize(0, 0)));   // squeezed to nothing at the most
        m_current.insert(e.control, r);
        // A control at (120, 80) in a group box at (100, 50) is placed at (20, 30).
        e.control->setGeometry(r.translated(-originOf(e.control->parentWidget())));
    }
}

QRect ControlLayout::designedRect(const QWidget* control) const
{
    const int i = m_index.value(control, -1);
    return i < 0 ? QRect() : m_entries[i].designed;
}

unsigned ControlLayout::locks(const QWidget* control) const
{
    const int i = m_index.value(control, -1);
    return i < 0 ? Lock::None : m_entries[i].locks;
}

QRect ControlLayout::currentRect(const QWidget* control) const { return m_current.value(control); }

bool ControlLayout::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_content && event->type() == QEvent::Resize)
        apply();
    return QObject::eventFilter(watched, event);
}
