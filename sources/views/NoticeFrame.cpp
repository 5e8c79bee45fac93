/*
 * Builds the placeholder page: one translucent HTML label filling the frame through a margin-free
 * layout. Its text is set in the current language each time a retranslation reaches
 * RetranslateEvent.
 */
#include "views/NoticeFrame.h"

#include "controls/HTMLUtils.h"
#include "controls/SVGImagesRepository.h"
#include "settings/GNUGetTextUtils.h"

#include <QVBoxLayout>

TNoticeFrame::TNoticeFrame(QWidget* Owner, QSize DesignSize) : TViewFrame(Owner)
{
    resize(DesignSize);
    ViewNoticeLabel = new THTMLLabel(this);
    // The image list is attached only when the global repository exists.
    if (SVGImagesRepository)
        ViewNoticeLabel->SetImages(&SVGImagesRepository->SVGWorkOrderVirtualImages);
    ViewNoticeLabel->setObjectName(QStringLiteral("ViewNoticeLabel"));
    ViewNoticeLabel->setAlignment(Qt::AlignCenter);
    ViewNoticeLabel->setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ViewNoticeLabel);
}

void TNoticeFrame::RetranslateEvent(QObject*)
{
    const QString text =
        QStringLiteral("<P align=\"center\"><FONT  size=\"12\" face=\"Roboto Black\"><B>%1</FONT></B></P>")
            .arg(gettext(QStringLiteral("FUNCTIONALITY NOT YET SUPPORTED")));
    // After the text is set, the whole refresh chain runs so the page reflects the new language.
    SetHTMLLabelText(text, ViewNoticeLabel, false);
    UpdateConfiguration();
}
