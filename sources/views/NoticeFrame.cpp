#include "views/NoticeFrame.h"

#include "settings/GNUGetTextUtils.h"

#include <QLabel>
#include <QVBoxLayout>

TNoticeFrame::TNoticeFrame(QWidget* Owner, QSize DesignSize) : TViewFrame(Owner)
{
    resize(DesignSize);
    ViewNoticeLabel = new QLabel(this);
    ViewNoticeLabel->setObjectName(QStringLiteral("ViewNoticeLabel"));
    ViewNoticeLabel->setAlignment(Qt::AlignCenter);
    ViewNoticeLabel->setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ViewNoticeLabel);
}

void TNoticeFrame::RetranslateEvent(QObject*)
{
    const QString text = QStringLiteral("<P align=\"center\"><FONT  size=\"12\" face=\"Roboto Black\"><B>%1</FONT></B></P>")
                             .arg(gettext(QStringLiteral("FUNCTIONALITY NOT YET SUPPORTED")));
    if (ViewNoticeLabel->text().trimmed() != text.trimmed())
        ViewNoticeLabel->setText(text);
    UpdateConfiguration();
}
