#pragma once
// A window's designed controls as text, one line per named control in the order of the widget
// tree, and the focus chain through them: kind, parent, place in the parent, caption, font,
// colours, locks in effect (seen after a resize) and state. Tests compare it with a fixture kept
// beside them, so that a change in how windows are built cannot move, retitle or restyle
// anything unseen. With WQP_WRITE_LAYOUTS=1 in the environment the fixture is written instead.

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>
#include <QWidget>

namespace LayoutDump {

inline QString rectText(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Keeps a text on one line of the dump.
inline QString oneLine(QString text)
{
    return text.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('\n'), QLatin1String("\\n"))
        .replace(QLatin1Char('\r'), QLatin1String("\\r"));
}

inline QString nameOf(const QWidget* w)
{
    const QVariant index = w->property("index");
    return index.isValid() ? QStringLiteral("%1(%2)").arg(w->objectName()).arg(index.toInt()) : w->objectName();
}

inline bool designed(const QWidget* w)
{
    return !w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_"));
}

// The nearest named ancestor below the window, or "window".
inline QString parentName(const QWidget* w, const QWidget* window)
{
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (designed(p))
            return nameOf(p);
    return QStringLiteral("window");
}

inline QString captionOf(const QWidget* w)
{
    if (auto* label = qobject_cast<const QLabel*>(w))
        return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(w))
        return button->text();
    if (auto* field = qobject_cast<const QLineEdit*>(w))
        return field->text();
    if (auto* group = qobject_cast<const QGroupBox*>(w))
        return group->title();
    if (auto* tabs = qobject_cast<const QTabWidget*>(w)) {
        QStringList captions;
        for (int i = 0; i < tabs->count(); ++i)
            captions << tabs->tabText(i);
        return captions.join(QLatin1Char('|'));
    }
    if (auto* list = qobject_cast<const QTreeWidget*>(w)) {
        QStringList headings;
        for (int i = 0; i < list->columnCount(); ++i)
            headings << list->headerItem()->text(i);
        return headings.join(QLatin1Char('|'));
    }
    return QString();
}

inline QString detailsOf(const QWidget* w)
{
    QStringList d;
    if (auto* label = qobject_cast<const QLabel*>(w))
        d << QStringLiteral("align=%1 wrap=%2").arg(int(label->alignment())).arg(label->wordWrap());
    if (auto* field = qobject_cast<const QLineEdit*>(w))
        d << QStringLiteral("align=%1 ro=%2 max=%3 frame=%4")
                 .arg(int(field->alignment()))
                 .arg(field->isReadOnly())
                 .arg(field->maxLength())
                 .arg(field->hasFrame());
    if (auto* area = qobject_cast<const QTextEdit*>(w))
        d << QStringLiteral("ro=%1 wrap=%2 tabs=%3")
                 .arg(area->isReadOnly())
                 .arg(int(area->lineWrapMode()))
                 .arg(area->tabChangesFocus());
    if (auto* area = qobject_cast<const QPlainTextEdit*>(w))
        d << QStringLiteral("ro=%1 wrap=%2 tabs=%3")
                 .arg(area->isReadOnly())
                 .arg(int(area->lineWrapMode()))
                 .arg(area->tabChangesFocus());
    if (auto* area = qobject_cast<const QAbstractScrollArea*>(w))
        d << QStringLiteral("bars=%1/%2")
                 .arg(int(area->horizontalScrollBarPolicy()))
                 .arg(int(area->verticalScrollBarPolicy()));
    if (auto* button = qobject_cast<const QAbstractButton*>(w))
        d << QStringLiteral("checked=%1").arg(button->isChecked());
    return d.join(QLatin1Char(' '));
}

inline void dumpTree(const QWidget* w, const QWidget* window, QStringList& out)
{
    for (QObject* child : w->children()) {
        auto* c = qobject_cast<const QWidget*>(child);
        if (!c || c->isWindow())
            continue;
        if (designed(c)) {
            const QPalette p = c->palette();
            out << QStringLiteral("%1 [%2] in %3 at %4 \"%5\" font=%6 colours=%7/%8/%9 on=%10 hidden=%11 focus=%12 "
                                  "tip=\"%13\" %14")
                       .arg(nameOf(c), QString::fromLatin1(c->metaObject()->className()), parentName(c, window),
                            rectText(c->geometry()), oneLine(captionOf(c)), c->font().toString(),
                            p.color(QPalette::Active, QPalette::WindowText).name(),
                            p.color(QPalette::Active, QPalette::Text).name(),
                            p.color(QPalette::Active, QPalette::Base).name())
                       .arg(!c->testAttribute(Qt::WA_ForceDisabled))
                       .arg(c->isHidden())
                       .arg(int(c->focusPolicy()))
                       .arg(oneLine(c->toolTip()), detailsOf(c));
        }
        dumpTree(c, window, out);
    }
}

// The designed controls of a window and its focus chain.
inline QStringList dump(const QWidget* window)
{
    QStringList out;
    out << QStringLiteral("window %1 min %2x%3")
               .arg(rectText(QRect(QPoint(), window->size())))
               .arg(window->minimumWidth())
               .arg(window->minimumHeight());
    dumpTree(window, window, out);
    QStringList chain;
    const QWidget* w = window->nextInFocusChain();
    for (int guard = 0; w && w != window && guard < 10000; ++guard, w = w->nextInFocusChain())
        if (designed(w) && (w->focusPolicy() & Qt::TabFocus))
            chain << nameOf(w);
    out << QStringLiteral("focus: ") + chain.join(QLatin1Char(' '));
    return out;
}

// The dump at the window's present size, then after the window has grown by `growth` (a window
// of fixed size stays as it is).
inline QStringList dumpDesignedAndGrown(QWidget* window, const QSize& growth = QSize(40, 30))
{
    QStringList lines = dump(window);
    const QSize target = window->size() + growth;
    window->resize(target);
    [[maybe_unused]] const bool grown =
        QTest::qWaitFor([&] { return window->size() == target; }, 200);   // or of fixed size
    QCoreApplication::processEvents();
    lines << dump(window);
    return lines;
}

// Compares lines with the fixture <tests>/<folder>/layouts/<name>.txt, or writes it.
inline bool matchesFixture(const QStringList& lines, const QString& folder, const QString& name)
{
    const QString path = QString::fromLocal8Bit(qgetenv("WQP_SOURCE_DIR")) + QStringLiteral("/tests/") + folder
                         + QStringLiteral("/layouts/") + name + QStringLiteral(".txt");
    if (qEnvironmentVariableIntValue("WQP_WRITE_LAYOUTS")) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        file.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        return true;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("no fixture %s", qPrintable(path));
        return false;
    }
    const QStringList expected = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    bool same = expected.size() == lines.size();
    for (qsizetype i = 0; i < std::max(expected.size(), lines.size()); ++i) {
        const QString want = expected.value(i), got = lines.value(i);
        if (want != got) {
            qWarning("line %lld\n  expected: %s\n  actual:   %s", qlonglong(i + 1), qPrintable(want), qPrintable(got));
            same = false;
            break;
        }
    }
    return same;
}

}   // namespace LayoutDump
