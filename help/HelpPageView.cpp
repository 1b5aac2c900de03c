#include "help/HelpPageView.h"
#include "help/HelpSources.h"

#include <QAbstractTextDocumentLayout>
#include <QCache>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

namespace {

constexpr int kLinesAboveMark = 2;   // lines of text shown above a search's first mark

}   // namespace

HelpPageView::HelpPageView(QWidget* parent) : QTextBrowser(parent)
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
    guardPictures();
    connect(document(), &QTextDocument::documentLayoutChanged, this, &HelpPageView::guardPictures);
    // The user's own scrolling ends what the view keeps in sight.
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] { m_keptInView = nullptr; });
}

void HelpPageView::keepInView(std::function<void()> scroll)
{
    m_keptInView = std::move(scroll);
    m_keptInView();
}

void HelpPageView::resizeEvent(QResizeEvent* event)
{
    QTextBrowser::resizeEvent(event);
    if (m_keptInView)
        m_keptInView();
}

void HelpPageView::scrollToSection(const QString& anchor)
{
    keepInView([this, anchor] { scrollToAnchor(anchor); });
}

bool HelpPageView::scrollToFirstMarked(const QColor& background)
{
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.background().style() == Qt::NoBrush || format.background().color() != background)
                continue;
            const int position = it.fragment().position();
            keepInView([this, position] {
                QTextCursor at(document());
                at.setPosition(position);
                const int lines = kLinesAboveMark * fontMetrics().lineSpacing();
                QScrollBar* bar = verticalScrollBar();
                bar->setValue(bar->value() + cursorRect(at).top() - lines);
            });
            return true;
        }
    }
    return false;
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
    m_keptInView = nullptr;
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
        scrollToSection(fragment);
    return true;
}

namespace {

constexpr int kMarkSize = 16;                              // pixels, each side of the broken-picture mark
constexpr qint64 kScaledPictureBytes = 32 * 1024 * 1024;   // the smaller pictures kept for repaints

// Empty bytes that are not a null array: the document takes a null answer for none at all.
QByteArray noBytes() { return QByteArray(""); }

// The bytes a "data:" address holds in itself.
std::optional<QByteArray> dataBytes(const QUrl& url)
{
    const QByteArray text = url.path(QUrl::FullyEncoded).toLatin1();
    const qsizetype comma = text.indexOf(',');
    if (comma < 0)
        return std::nullopt;
    const QByteArray payload = QByteArray::fromPercentEncoding(text.mid(comma + 1));
    if (text.left(comma).toLower().endsWith(";base64"))
        return QByteArray::fromBase64(payload);
    return payload;
}

// Draws the pictures of a page through the document's own picture drawer, but only from what
// the view's loadResource gave: for an answer that is no picture the drawer would load the name
// itself. The document keeps one answer per name for every kind of resource, so a name first
// read as a style sheet may hold bytes: those that are a picture answer as that picture from then
// on.
//
// A picture the page may not or cannot show is drawn here as the broken-picture mark, and the
// mark is never handed to the document: the document keeps what it is given beyond the page, and
// would answer a later background of that name with the mark, tiled behind the text.
//
// A picture wider than the page's text is shown at the text's width, smoothly scaled, so that
// it is seen whole and the page never scrolls sideways; the view's width gives the picture its
// full size again.
class PictureGuard : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    PictureGuard(QTextObjectInterface* drawer, QObject* parent) : QObject(parent), m_drawer(drawer) { }

    QSizeF intrinsicSize(QTextDocument* document, int position, const QTextFormat& format) override
    {
        const QSizeF natural = pictureOf(document, format).isNull()
                                   ? markSize(format.toImageFormat())
                                   : m_drawer->intrinsicSize(document, position, format);
        const qreal room = document->textWidth() - 2 * document->documentMargin();
        if (room <= 0 || natural.width() <= room)
            return natural;
        return natural * (room / natural.width());
    }
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int position,
                    const QTextFormat& format) override
    {
        const QImage picture = pictureOf(document, format);
        if (picture.isNull()) {
            painter->drawImage(rect, HelpPageView::brokenPicture());
            return;
        }
        const QSize size = rect.size().toSize();
        if (size.width() >= picture.width() || size.isEmpty()) {
            m_drawer->drawObject(painter, rect, document, position, format);
            return;
        }
        painter->drawImage(rect.topLeft(), scaledCopy(picture, size));
    }

private:
    // The picture a format names; a null picture when the page may not or cannot show it.
    static QImage pictureOf(QTextDocument* document, const QTextFormat& format)
    {
        const QUrl name(format.toImageFormat().name());
        const QVariant answer = document->resource(QTextDocument::ImageResource, name);
        if (answer.userType() == QMetaType::QImage)
            return answer.value<QImage>();
        if (answer.userType() == QMetaType::QPixmap)
            return answer.value<QPixmap>().toImage();
        QImage picture;
        if (answer.userType() == QMetaType::QByteArray && picture.loadFromData(answer.toByteArray()))
            document->addResource(QTextDocument::ImageResource, document->baseUrl().resolved(name), picture);
        return picture;
    }

    // The size the page gives a picture it cannot show, as for any picture (one side given: a
    // square), else the mark's own.
    static QSizeF markSize(const QTextImageFormat& format)
    {
        const bool hasWidth = format.hasProperty(QTextFormat::ImageWidth);
        const bool hasHeight = format.hasProperty(QTextFormat::ImageHeight);
        if (!hasWidth && !hasHeight)
            return HelpPageView::brokenPicture().size();
        return QSizeF(hasWidth ? format.width() : format.height(), hasHeight ? format.height() : format.width());
    }

    // The picture smoothly scaled to `size`: the filter is too slow to run again on every paint,
    // so copies are kept, at the size each was last drawn, by the picture's cache key, in a cache
    // bounded in bytes. A copy larger than the whole cache is one the cache deletes the moment it
    // is inserted: the view keeps that one itself (the last such copy only). What is drawn is
    // always a copy the caller holds, never the cache's own object, which a later insert may
    // delete.
    QImage scaledCopy(const QImage& picture, const QSize& size)
    {
        const qint64 key = picture.cacheKey();
        if (const QImage* kept = m_scaled.object(key); kept && kept->size() == size)
            return *kept;
        if (m_large.key == key && m_large.copy.size() == size)
            return m_large.copy;
        const QImage copy = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (m_scaled.insert(key, new QImage(copy), copy.sizeInBytes())) {
            if (m_large.key == key)
                m_large = {};
        } else {
            m_large = {key, copy};
        }
        return copy;
    }

    QCache<qint64, QImage> m_scaled{kScaledPictureBytes};
    struct LargeCopy {
        qint64 key = 0;
        QImage copy;
    };
    LargeCopy m_large;

    QTextObjectInterface* m_drawer;
};

}   // namespace

void HelpPageView::guardPictures()
{
    QAbstractTextDocumentLayout* layout = document()->documentLayout();
    QTextObjectInterface* drawer = layout->handlerForObject(QTextFormat::ImageObject);
    if (drawer && !dynamic_cast<PictureGuard*>(drawer))
        layout->registerHandler(QTextFormat::ImageObject, new PictureGuard(drawer, layout));
}

QImage HelpPageView::brokenPicture()
{
    static const QImage mark = [] {
        QImage image(kMarkSize, kMarkSize, QImage::Format_ARGB32);
        image.fill(QColor(0xF0, 0xF0, 0xF0));
        QPainter painter(&image);
        painter.setPen(QColor(0x80, 0x80, 0x80));
        painter.drawRect(0, 0, kMarkSize - 1, kMarkSize - 1);
        painter.setPen(QPen(QColor(0xC0, 0x20, 0x20), 2));
        painter.drawLine(4, 4, kMarkSize - 5, kMarkSize - 5);
        painter.drawLine(4, kMarkSize - 5, kMarkSize - 5, 4);
        return image;
    }();
    return mark;
}

std::optional<QByteArray> HelpPageView::resourceBytes(const QUrl& name) const
{
    if (name.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0)
        return dataBytes(name);
    const QUrl url = QUrl::fromLocalFile(m_current).resolved(name);
    if (!url.isLocalFile())
        return std::nullopt;
    const std::optional<QString> file = HelpSources::insideFolder(m_folder, url.toLocalFile());
    if (!file)
        return std::nullopt;
    QFile f(*file);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return f.readAll();
}

QVariant HelpPageView::loadResource(int type, const QUrl& name)
{
    // Every answer here is a value: for no value at all the document would go and read the
    // name itself, from wherever it points or from the folder the program was started in. The
    // document keeps one answer per name, whatever kind of resource it was asked for, so a
    // refused name is empty bytes for every kind: no text as a style sheet, no background
    // behind a table or a page, and, through the picture guard, a broken-picture mark where
    // the page shows it as a picture.
    const std::optional<QByteArray> bytes = resourceBytes(name);
    if (!bytes)
        return noBytes();
    if (type != QTextDocument::ImageResource)
        return *bytes;
    // A picture is decoded here, because for bytes that are no picture the document would
    // also load the name itself.
    QImage picture;
    if (!picture.loadFromData(*bytes))
        return noBytes();
    return picture;
}

#include "HelpPageView.moc"
