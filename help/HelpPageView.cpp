#include "help/HelpPageView.h"
#include "help/HelpSources.h"

#include <QFile>
#include <QFileInfo>
#include <QTextDocument>

HelpPageView::HelpPageView(QWidget* parent) : QTextBrowser(parent)
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
}

bool HelpPageView::showFile(const QString& file, Kind kind, const QString& html, const QString& fragment)
{
    QString text = html;
    if (text.isEmpty() && (kind == Kind::Text || kind == Kind::Page)) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) {
            emit viewError(qint64(f.error()), f.errorString());
            return false;
        }
        text = QString::fromUtf8(f.readAll());
    }
    m_current = file;
    document()->setBaseUrl(QUrl::fromLocalFile(file));
    const QString link = QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded).toHtmlEscaped();
    switch (kind) {
    case Kind::Text: setPlainText(text); break;
    case Kind::Page: setHtml(text); break;
    case Kind::Picture: setHtml(QStringLiteral("<img src=\"%1\">").arg(link)); break;
    case Kind::Media:
        // Movies and sounds cannot play here: the view names the file.
        setHtml(QStringLiteral("<p>%1</p>").arg(QFileInfo(file).fileName().toHtmlEscaped()));
        break;
    }
    if (!fragment.isEmpty())
        scrollToAnchor(fragment);
    return true;
}

QVariant HelpPageView::loadResource(int, const QUrl& name)
{
    // Refused or unreadable resources are answered with no bytes rather than with nothing: for
    // nothing at all the document would go and read a local file itself.
    const QVariant none = QVariant(QByteArray());
    if (name.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0)
        return QVariant();   // held in the page itself: the document decodes it
    const QUrl url = QUrl::fromLocalFile(m_current).resolved(name);
    if (!url.isLocalFile())
        return none;
    const std::optional<QString> file = HelpSources::insideFolder(m_folder, url.toLocalFile());
    if (!file)
        return none;
    QFile f(*file);
    if (!f.open(QIODevice::ReadOnly))
        return none;
    return f.readAll();
}
