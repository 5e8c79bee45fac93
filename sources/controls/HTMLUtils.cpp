/*
 * Translates a small HTML-like markup into rich text that QLabel renders, and shows it in
 * THTMLLabel. HTMLToQtRichText walks the tags with a regular expression and keeps a stack of open
 * FONT, P, B, I, U and S tags. It escapes angle brackets in the text between tags, and turns IND
 * tags and "idx:" image sources into PNG data URLs. THTMLLabel keeps the source markup and
 * translates it again when the text or image list changes. The free functions skip the work when
 * the trimmed text is unchanged, and can shrink the font until the text fits.
 */
#include "controls/HTMLUtils.h"

#include "controls/SVGImagesRepository.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QTextDocument>

namespace {

// Encodes the image as PNG in memory, so rich text can show it without a file.
QString PNGDataURL(const QImage& Image)
{
    QByteArray PNG;
    QBuffer Buffer(&PNG);
    Buffer.open(QIODevice::WriteOnly);
    Image.save(&Buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(PNG.toBase64());
}

// A transparent pixel stretched to the indent's width.
const QString& IndentPixelURL()
{
    // Built once on first use and shared by every IND tag.
    static const QString URL = [] {
        QImage Pixel(1, 1, QImage::Format_ARGB32);
        Pixel.fill(Qt::transparent);
        return PNGDataURL(Pixel);
    }();
    return URL;
}

QHash<QString, QString> ParseAttributes(const QString& Text)
{
    // Values may be double-quoted (group 2), single-quoted (group 3) or bare (group 4). Names are
    // lower-cased, and a repeated name keeps its last value.
    static const QRegularExpression Attribute(
        QStringLiteral(R"re(([A-Za-z_-]+)\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s"'>]+)))re"));
    QHash<QString, QString> Result;
    for (const QRegularExpressionMatch& Match : Attribute.globalMatch(Text)) {
        QString Value = Match.captured(2);
        if (Match.capturedStart(3) >= 0)
            Value = Match.captured(3);
        else if (Match.capturedStart(4) >= 0)
            Value = Match.captured(4);
        Result.insert(Match.captured(1).toLower(), Value);
    }
    return Result;
}

QString FontStyle(const QHash<QString, QString>& Attributes)
{
    QStringList Style;
    bool Ok = false;
    // The size is used as points directly: size="12" gives font-size:12pt. Zero, negative or
    // non-numeric sizes are dropped.
    const int Size = Attributes.value(QStringLiteral("size")).toInt(&Ok);
    if (Ok && Size > 0)
        Style << QStringLiteral("font-size:%1pt").arg(Size);
    const QString Face = Attributes.value(QStringLiteral("face")).trimmed();
    if (!Face.isEmpty())
        Style << QStringLiteral("font-family:'%1'").arg(Face.toHtmlEscaped());
    // An unparsable colour is left out; a valid one is written as #rrggbb.
    const QColor Colour = QColor::fromString(Attributes.value(QStringLiteral("color")).trimmed());
    if (Colour.isValid())
        Style << QStringLiteral("color:%1").arg(Colour.name());
    // Empty when no attribute is usable; the span is still written so its close tag pairs up.
    return Style.join(QLatin1Char(';'));
}

// Angle brackets that start no tag ("< Unnamed >") are text; Qt's parser would take them for markup.
QString EscapeBrackets(QString Text)
{
    Text.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    Text.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return Text;
}

// A stack entry: the upper-case name for matching close tags, plus the exact open and close
// markup, so the tag can be reopened identically.
struct TOpenTag
{
    QString Name;
    QString Open;
    QString Close;
};

} // namespace

QString ColorToHTMLHex(const QColor& Color)
{
    const QRgb Rgb = Color.rgb();
    // Upper-case hex without '#', with alpha dropped: opaque red gives "FF0000".
    return QString::asprintf("%.2X%.2X%.2X", qRed(Rgb), qGreen(Rgb), qBlue(Rgb));
}

QString HTMLToQtRichText(const QString& HTML, const TSVGVirtualImageList* Images)
{
    // Only names made of letters match, so "a < b" stays text and is escaped.
    static const QRegularExpression Tag(QStringLiteral(R"(<(/?)([A-Za-z]+)([^>]*)>)"));
    QString Result;
    QList<TOpenTag> Open;
    qsizetype Pos = 0;
    for (const QRegularExpressionMatch& Match : Tag.globalMatch(HTML)) {
        Result += EscapeBrackets(HTML.mid(Pos, Match.capturedStart() - Pos));
        Pos = Match.capturedEnd();
        const bool Closing = !Match.captured(1).isEmpty();
        const QString Name = Match.captured(2).toUpper();
        const QHash<QString, QString> Attributes = ParseAttributes(Match.captured(3));

        if (Closing) {
            qsizetype Index = Open.size() - 1;
            while (Index >= 0 && Open.at(Index).Name != Name)
                --Index;
            // A close tag without an opener is dropped for the mapped tags and passed through for
            // any other name.
            if (Index < 0) {
                if (Name != QLatin1String("P") && Name != QLatin1String("B") && Name != QLatin1String("FONT") &&
                    Name != QLatin1String("I") && Name != QLatin1String("U") && Name != QLatin1String("S"))
                    Result += Match.captured(0);
                continue;
            }
            // Close what was opened inside, close the tag, then reopen the inner ones: crossed tags nest again.
            const QList<TOpenTag> Inner = Open.mid(Index + 1);
            for (qsizetype I = Open.size() - 1; I >= Index; --I)
                Result += Open.at(I).Close;
            Open.resize(Index);
            for (const TOpenTag& Reopen : Inner) {
                Result += Reopen.Open;
                Open.append(Reopen);
            }
            continue;
        }

        if (Name == QLatin1String("BR")) {
            Result += QStringLiteral("<br>");
        } else if (Name == QLatin1String("IND")) {
            // IND x="20" becomes a 20×1 transparent image, an inline gap of 20 pixels. A missing
            // or non-positive width writes nothing.
            bool Ok = false;
            const int Width = Attributes.value(QStringLiteral("x")).toInt(&Ok);
            if (Ok && Width > 0)
                Result += QStringLiteral("<img src=\"%1\" width=\"%2\" height=\"1\">").arg(IndentPixelURL()).arg(Width);
        } else if (Name == QLatin1String("IMG")) {
            const QString Source = Attributes.value(QStringLiteral("src"));
            // idx:N shows image N at the list's size. Without a list, or with N out of range,
            // nothing is written.
            if (Source.startsWith(QLatin1String("idx:"), Qt::CaseInsensitive)) {
                bool Ok = false;
                const int Index = Source.mid(4).toInt(&Ok);
                if (Ok && Images != nullptr && Index >= 0 && Index < Images->Count())
                    Result += QStringLiteral("<img src=\"%1\" width=\"%2\" height=\"%3\">")
                                  .arg(PNGDataURL(Images->Image(Index)))
                                  .arg(Images->Width())
                                  .arg(Images->Height());
            } else {
                Result += Match.captured(0);
            }
        } else if (Name == QLatin1String("FONT")) {
            const TOpenTag Font{Name, QStringLiteral("<span style=\"%1\">").arg(FontStyle(Attributes)),
                                QStringLiteral("</span>")};
            Result += Font.Open;
            Open.append(Font);
        } else if (Name == QLatin1String("P")) {
            const QString Align = Attributes.value(QStringLiteral("align")).toLower();
            const TOpenTag Paragraph{
                Name, Align.isEmpty() ? QStringLiteral("<p>") : QStringLiteral("<p align=\"%1\">").arg(Align),
                QStringLiteral("</p>")};
            Result += Paragraph.Open;
            Open.append(Paragraph);
        } else if (Name == QLatin1String("B") || Name == QLatin1String("I") || Name == QLatin1String("U") ||
                   Name == QLatin1String("S")) {
            // B, I, U and S map to the same lower-case tags.
            const QString Lower = Name.toLower();
            const TOpenTag Style{Name, QStringLiteral("<%1>").arg(Lower), QStringLiteral("</%1>").arg(Lower)};
            Result += Style.Open;
            Open.append(Style);
        } else {
            // Other tags pass through unchanged for Qt's own parser.
            Result += Match.captured(0);
        }
    }
    Result += EscapeBrackets(HTML.mid(Pos));
    // Tags never closed are closed in reverse order.
    for (qsizetype I = Open.size() - 1; I >= 0; --I)
        Result += Open.at(I).Close;
    return Result;
}

THTMLLabel::THTMLLabel(QWidget* Parent) : QLabel(Parent)
{
    setTextFormat(Qt::RichText);
}

void THTMLLabel::SetHTMLText(const QString& Value)
{
    FHTMLText = Value;
    // FHTMLText keeps the source so that SetImages can translate it again.
    setText(HTMLToQtRichText(FHTMLText, FImages));
}

void THTMLLabel::SetImages(const TSVGVirtualImageList* Value)
{
    if (FImages == Value)
        return;
    FImages = Value;
    setText(HTMLToQtRichText(FHTMLText, FImages));
}

int THTMLLabel::MeasureHTMLWidth(int WrapWidth) const
{
    // Lays out the label's translated text with its font and no margin. idealWidth is the widest
    // line after wrapping at WrapWidth, rounded up.
    QTextDocument Document;
    Document.setDocumentMargin(0);
    Document.setDefaultFont(font());
    Document.setHtml(text());
    Document.setTextWidth(WrapWidth);
    return qCeil(Document.idealWidth());
}

void SetHTMLLabelText(const QString& Text, THTMLLabel* Label, bool Repaint)
{
    // Texts that differ only in leading or trailing whitespace count as equal and leave the label
    // untouched.
    if (Label->HTMLText().trimmed() == Text.trimmed())
        return;
    Label->SetHTMLText(Text);
    if (Repaint)
        Label->repaint();
}

void SetHTMLLabelTextFit(const QString& Text, THTMLLabel* Label, int MaxFontSize, int MinFontSize, bool Repaint)
{
    if (Label->HTMLText().trimmed() == Text.trimmed())
        return;
    Label->SetHTMLText(Text);
    // Fitting needs Max above Min and both positive; otherwise the font is left as it is.
    if (MaxFontSize > 0 && MinFontSize > 0 && MaxFontSize > MinFontSize) {
        const int ClientWidth = Label->contentsRect().width();
        QFont Font = Label->font();
        // Tries sizes from largest down and keeps the first that fits, or MinFontSize if none
        // fits. For example, with Max 14, Min 12 and a client width of 200: 14 measures 260, 13
        // measures 240, and 12 measures 195, so 12 is kept.
        for (int Size = MaxFontSize; Size >= MinFontSize; --Size) {
            Font.setPointSize(Size);
            Label->setFont(Font);
            // The wrap width is at least 1920, so lines wider than the label are not wrapped to
            // fit and show up as too wide.
            if (Label->MeasureHTMLWidth(std::max(ClientWidth, 1920)) <= ClientWidth)
                break;
        }
    }
    if (Repaint)
        Label->repaint();
}
