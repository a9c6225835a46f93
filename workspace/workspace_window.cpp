#include "workspace/workspace_window.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QStackedWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include "controls/skinned_button.h"
#include "controls/skinned_check.h"
#include "controls/window_style.h"
#include "platform/code_page.h"
#include "platform/dialog_service.h"
#include "platform/editor_text.h"
#include "platform/error_report.h"
#include "platform/file_system.h"
#include "resources/bitmaps.h"
#include "store/diary_table.h"
#include "workspace/workspace_host.h"

namespace dovrel {
namespace {

void PaintWhite(QWidget* widget) {
    PaintBackground(widget, Qt::white);
}

QFont Verdana(int pointSize, bool bold = false) {
    return NamedFont(QStringLiteral("Verdana"), pointSize, bold);
}

// A group frame in the window colour whose inside is white.
QWidget* WhiteInside(QGroupBox* group) {
    auto* frame = new QVBoxLayout(group);
    frame->setContentsMargins(6, 6, 6, 6);
    auto* body = new QWidget(group);
    PaintWhite(body);
    frame->addWidget(body);
    return body;
}

}  // namespace

TForm2::TForm2(WorkspaceHost& host, QWidget* parent) : QDialog(parent), host_(host) {
    setObjectName(QStringLiteral("TForm2"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setFont(Verdana(8));
    setWindowIcon(ProgramIcon());
    resize(758, 485);
    setSizeGripEnabled(true);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    splitter->setHandleWidth(4);
    splitter->setChildrenCollapsible(false);
    layout->addWidget(splitter);

    LeftPanel = new QWidget(splitter);
    LeftPanel->setObjectName(QStringLiteral("LeftPanel"));
    PaintWhite(LeftPanel);
    LeftPanel->setMinimumWidth(120);
    splitter->addWidget(LeftPanel);

    PageControl1 = new QStackedWidget(splitter);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    auto addPage = [this](QWidget* page, const char* name) {
        page->setObjectName(QString::fromLatin1(name));
        PageControl1->addWidget(page);
    };
    addPage(BuildMainPage(), "MainPage");
    addPage(new QWidget, "TextPage");
    addPage(new QWidget, "ImagePage");
    addPage(BuildSettingsPage(), "SettingsPage");
    addPage(new QWidget, "EntryPage");
    splitter->addWidget(PageControl1);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({180, 574});
    PageControl1->setCurrentIndex(MainPage);
}

TForm2::~TForm2() = default;

QWidget* TForm2::BuildMainPage() {
    auto* page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(6, 6, 6, 6);

    DiaryDetails = new QGroupBox(QStringLiteral("Diary Details"), page);
    DiaryDetails->setObjectName(QStringLiteral("GroupBox1"));
    QWidget* body = WhiteInside(DiaryDetails);
    auto* details = new QVBoxLayout(body);
    details->setContentsMargins(8, 6, 8, 8);

    Edit3 = new QLineEdit(body);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    Edit3->setFrame(false);
    QFont titleFont = Verdana(8);
    titleFont.setPixelSize(20);
    Edit3->setFont(titleFont);
    details->addWidget(Edit3);

    auto* createdRow = new QHBoxLayout;
    auto* createdCaption = new QLabel(QStringLiteral("Created on : "), body);
    createdCaption->setFont(Verdana(8, true));
    createdCaption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    createdCaption->setFixedWidth(90);
    Label10 = new QLabel(body);
    Label10->setObjectName(QStringLiteral("Label10"));
    createdRow->addWidget(createdCaption);
    createdRow->addWidget(Label10, 1);
    details->addLayout(createdRow);

    auto* notesRow = new QHBoxLayout;
    auto* notesCaption = new QLabel(QStringLiteral("Notes : "), body);
    notesCaption->setFont(Verdana(8, true));
    notesCaption->setAlignment(Qt::AlignRight | Qt::AlignTop);
    notesCaption->setFixedWidth(90);
    RichEdit2 = new QTextEdit(body);
    RichEdit2->setObjectName(QStringLiteral("RichEdit2"));
    RichEdit2->setFrameShape(QFrame::NoFrame);
    RichEdit2->setAcceptRichText(false);
    notesRow->addWidget(notesCaption, 0, Qt::AlignTop);
    notesRow->addWidget(RichEdit2, 1);
    details->addLayout(notesRow, 1);

    auto* buttonRow = new QHBoxLayout;
    Button2 = new TbrButtonV2(QStringLiteral("Save"), body);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setFont(Verdana(8));
    Button2->setFixedWidth(75);
    buttonRow->addStretch(1);
    buttonRow->addWidget(Button2);
    details->addLayout(buttonRow);
    connect(Button2, &TbrButtonV2::OnClick, this,
            [this] { RunReported(host_.Dialogs(), this, [this] { Button2Click(); }); });

    pageLayout->addWidget(DiaryDetails, 1);
    return page;
}

QWidget* TForm2::BuildSettingsPage() {
    auto* page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(6, 6, 6, 6);

    PasswordGroup = new QGroupBox(QStringLiteral("Password"), page);
    PasswordGroup->setObjectName(QStringLiteral("GroupBox3"));
    PasswordGroup->setFixedHeight(44);
    QWidget* body = WhiteInside(PasswordGroup);
    checkbox2 = new TbrCheckV2(QStringLiteral("Enable password protection"), body);
    checkbox2->setObjectName(QStringLiteral("checkbox2"));
    checkbox2->setFont(Verdana(8));
    checkbox2->setGeometry(8, 1, 220, checkbox2->height());

    pageLayout->addWidget(PasswordGroup);
    pageLayout->addStretch(1);
    return page;
}

void TForm2::Button2Click() {
    DiaryTable& table = host_.Table();
    table.SetFilter("Type = 0");
    table.SetFiltered(true);
    table.StartEdit();
    table.StoreText("Title", ToCodePage(Edit3->text()));
    table.StoreText("Description", ToCodePage(PlainTextWithCrLf(*RichEdit2->document())));
    setWindowTitle(Edit3->text());
    table.PostRecord();
    table.SetFiltered(false);
    SaveDiaryFile();
}

void TForm2::SaveDiaryFile() {
    DiaryTable& table = host_.Table();
    if (table.State() != EditState::Browsing) {
        table.PostRecord();
    }
    table.MergeChanges();
    table.WriteToFile(PathBytes(FDiaryPath));
}

void TForm2::FormClose() {
    if (closed_) {
        return;
    }
    closed_ = true;
    host_.WorkspaceClosing(FDiaryTitle + u'\\' + FDiaryPath);
}

void TForm2::done(int result) {
    FormClose();
    QDialog::done(result);
}

void TForm2::keyPressEvent(QKeyEvent* event) {
    // Escape does not close the workspace: the user closes it on purpose.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TForm2::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!centred_) {
        centred_ = true;
        CentreOnScreen(this);
    }
}

}  // namespace dovrel
