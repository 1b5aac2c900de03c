#include "windows/LicenseView.h"
#include "link/Globals.h"
#include "platform/Platform.h"
#include "platformui/Dialogs.h"
#include "windows/ProgressWheel.h"
#include "windows/RtfReader.h"
#include "windows/WindowPlacement.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTextEdit>

namespace {
constexpr int kDesignedWidth = 765;
constexpr int kDesignedHeight = 503;
const QRect kTextArea(13, 14, 739, 438);
const QRect kCloseButton(654, 466, 80, 20);
}

QPointer<LicenseView> LicenseView::s_instance;

LicenseView* LicenseView::instance()
{
    if (!s_instance) {
        LicenseView* viewer = new LicenseView();
        s_instance = viewer;
        viewer->show();
        viewer->Event_Open();   // may close the viewer again, which clears s_instance
    }
    return s_instance;
}

LicenseView* LicenseView::existing() { return s_instance; }

LicenseView::LicenseView()
    : QDialog(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint
                           | Qt::WindowMaximizeButtonHint | Qt::CustomizeWindowHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString());
    setFixedSize(kDesignedWidth, kDesignedHeight);

    m_textArea1 = new QTextEdit(this);
    m_textArea1->setObjectName(QStringLiteral("TextArea1"));
    m_textArea1->setGeometry(kTextArea);
    m_textArea1->setReadOnly(true);
    m_textArea1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_textArea1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_textArea1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_textArea1->setLineWrapMode(QTextEdit::WidgetWidth);
    m_textArea1->setTabChangesFocus(true);
    QPalette palette = m_textArea1->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    m_textArea1->setPalette(palette);

    // The wheel sits on the text area, centred on it.
    m_progressWheel1 = new ProgressWheel(m_textArea1);
    m_progressWheel1->setObjectName(QStringLiteral("ProgressWheel1"));
    m_progressWheel1->setGeometry(366 - kTextArea.left(), 217 - kTextArea.top(), 32, 32);

    m_pushButton1 = new QPushButton(QStringLiteral("Close"), this);
    m_pushButton1->setObjectName(QStringLiteral("PushButton1"));
    m_pushButton1->setGeometry(kCloseButton);
    m_pushButton1->setAutoDefault(false);
    connect(m_pushButton1, &QPushButton::clicked, this, [this] { PushButton1_Action(); });

    WindowPlacement::overParent(this);
}

void LicenseView::Event_Open()
{
    m_progressWheel1->setVisible(true);
    Platform::DoEvents();
    setWindowTitle(QStringLiteral("WQP640 License Agreement"));

    const QString name = Globals::fileToDisplay;
    QString path;
    if (Globals::appHelpFolder && !name.isEmpty())
        path = Globals::appHelpFolder->filePath(name);
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        Platform::MsgBox(QStringLiteral("ERROR: File not found! (") + name + QLatin1Char(')'));
        close();
        return;
    }

    QFile file(path);
    QByteArray contents;
    if (file.open(QIODevice::ReadOnly))
        contents = file.readAll();
    RtfReader::read(contents, m_textArea1->document());
    // Loading pushes the area's insertion point to the end of the text; put it back at the top,
    // where the view is, so that the keys that move through the text start from there.
    m_textArea1->moveCursor(QTextCursor::Start);
    m_progressWheel1->setVisible(false);
    m_textArea1->viewport()->repaint();
}

void LicenseView::PushButton1_Action() { close(); }

void LicenseView::reject() { PushButton1_Action(); }

void LicenseView::resizeEvent(QResizeEvent* e)
{
    // The text area keeps its distance to all four edges, "Close" to the right and bottom
    // edges; the wheel stays where it is on the text area.
    const int dw = width() - kDesignedWidth;
    const int dh = height() - kDesignedHeight;
    m_textArea1->setGeometry(kTextArea.adjusted(0, 0, dw, dh));
    m_pushButton1->move(kCloseButton.left() + dw, kCloseButton.top() + dh);
    QDialog::resizeEvent(e);
}

void LicenseView::closeEvent(QCloseEvent* e)
{
    e->accept();
    if (s_instance == this)
        s_instance = nullptr;
}
