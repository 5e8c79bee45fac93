#pragma once

#include <QColor>
#include <QLabel>
#include <QString>

class TSVGVirtualImageList;

// The colour as six upper-case hexadecimal digits, red first, without a prefix ("FF0000").
QString ColorToHTMLHex(const QColor& Color);

// Turns the program's label HTML into Qt rich text: <FONT size> in points, face and color; <IMG src="idx:N">
// from the image list (dropped without one); <IND x="N"> as an N pixel indent; <P align>, <B>, <I>, <U>, <BR>.
// Crossed closing tags ("</FONT></B>") are closed in a properly nested order.
QString HTMLToQtRichText(const QString& HTML, const TSVGVirtualImageList* Images);

// Label showing the program's HTML text. The text is kept exactly as given (pages compare it) and converted
// only when handed to Qt.
class THTMLLabel : public QLabel
{
    Q_OBJECT

public:
    explicit THTMLLabel(QWidget* Parent = nullptr);

    QString HTMLText() const { return FHTMLText; }
    void SetHTMLText(const QString& Value);

    // Pictures for <IMG src="idx:N">; not owned.
    const TSVGVirtualImageList* Images() const { return FImages; }
    void SetImages(const TSVGVirtualImageList* Value);

    // Width of the rendered text, wrapped at WrapWidth, in the label's current font.
    int MeasureHTMLWidth(int WrapWidth) const;

private:
    QString FHTMLText;
    const TSVGVirtualImageList* FImages = nullptr;
};

// Replaces the label's text unless it differs only by surrounding blanks, so refreshing an unchanged notice
// does not flicker; Repaint paints at once.
void SetHTMLLabelText(const QString& Text, THTMLLabel* Label, bool Repaint);

// As SetHTMLLabelText; when the text changed, also picks the largest point size from MaxFontSize down to
// MinFontSize whose rendered width fits the label (the smallest when none does).
void SetHTMLLabelTextFit(const QString& Text, THTMLLabel* Label, int MaxFontSize, int MinFontSize, bool Repaint);
