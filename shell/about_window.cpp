/*
 * Builds the fixed-size About dialog: a white band on the left with the program picture, then
 * version and build labels, a link to the product page, a note asking for bug reports, and a Close
 * button. Clicking the link asks the DialogService to open the product page outside the program.
 * Close simply closes the dialog.
 */
#include "shell/about_window.h"

#include <QLabel>
#include <QUrl>

#include "controls/skinned_button.h"
#include "controls/window_style.h"
#include "platform/dialog_service.h"
#include "resources/bitmaps.h"
#include "shell/link_label.h"

namespace dovrel {

// The dialog keeps dialogs_ as a reference, so the DialogService must outlive it.
TForm6::TForm6(DialogService& dialogs, QWidget* parent) : QDialog(parent), dialogs_(dialogs) {
    SetUpFixedDialog(this, "TForm6", QStringLiteral("About Dovrel"), QSize(463, 209));

    auto* band = new QWidget(this);
    band->setObjectName(QStringLiteral("Panel1"));
    band->setGeometry(0, 0, 113, 209);
    PaintBackground(band, Qt::white);
    auto* picture = new QLabel(band);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setPixmap(ProgramPicture());
    picture->setAlignment(Qt::AlignCenter);
    // The label spans the band's full 113-pixel width and centres the pixmap in it.
    picture->setGeometry(0, 12, 113, 100);

    auto* version = new QLabel(QStringLiteral("Version : 1.21"), this);
    version->setGeometry(128, 18, 320, 16);
    auto* build = new QLabel(QStringLiteral("Build : 16th February 2003 11:51 pm"), this);
    build->setGeometry(128, 38, 320, 16);

    Label9 = new LinkLabel(QString::fromLatin1(kProductPage), Qt::blue, this);
    Label9->setObjectName(QStringLiteral("Label9"));
    Label9->move(128, 66);
    // The link has no fixed geometry, so it is sized to fit its text after being placed.
    Label9->adjustSize();
    connect(Label9, &LinkLabel::clicked, this, &TForm6::Label9Click);

    auto* bugs =
        new QLabel(QStringLiteral("Please report all bugs and email/ICQ me with your ideas and opinions"), this);
    bugs->setObjectName(QStringLiteral("Label5"));
    bugs->setWordWrap(true);
    bugs->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    bugs->setGeometry(128, 96, 241, 57);

    Button1 = MakeCommandButton(QStringLiteral("Close"), "Button1", this);
    Button1->move(376, 175);
    connect(Button1, &TbrButtonV2::OnClick, this, &TForm6::Button1Click);
}

void TForm6::Label9Click() { dialogs_.OpenExternal(QUrl(QString::fromLatin1(kProductPage))); }

void TForm6::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The dialog is centred each time it is shown, after the base show handling.
    CentreOnScreen(this);
}

}  // namespace dovrel
