/*
 * Shows one picture alone over a whole screen, in a borderless window that stays above other
 * windows. The constructor builds a top strip with a close button at each end and the title
 * centred between them, puts the picture below it, and routes every child widget's key presses
 * through the window so that Esc closes it from anywhere. The window takes the full geometry of
 * its screen once when built and again each time it is shown. Both buttons and Esc all end in
 * close().
 */
#include "workspace/full_screen_window.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "controls/window_style.h"
#include "resources/bitmaps.h"
#include "workspace/picture_view.h"
#include "workspace/workspace_ui.h"

namespace dovrel {
namespace {

constexpr int kBarHeight = 22;

// A small flat toolbar with one close button; the separator sits on the
// bar's inner side.
QToolBar* CloseBar(QWidget* parent, QToolButton*& button, const char* name, bool separatorFirst) {
    auto* bar = new QToolBar(parent);
    bar->setIconSize(QSize(16, 16));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setFixedHeight(kBarHeight);
    bar->setStyleSheet(QStringLiteral("QToolBar { border: 0; padding: 0; spacing: 2px; background: transparent; }"));
    button = new QToolButton(bar);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(ImageToolIcon(QStringLiteral("image_close")));
    button->setToolTip(QStringLiteral("Close"));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(kBarHeight, kBarHeight);
    if (separatorFirst) {
        bar->addSeparator();
        bar->addWidget(button);
    } else {
        bar->addWidget(button);
        bar->addSeparator();
    }
    return bar;
}

}  // namespace

TForm4::TForm4(const QImage& picture, const QString& title, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TForm4"));
    setWindowTitle(QStringLiteral("Full Screen"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_DeleteOnClose, false);
    PaintWhite(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("Panel1"));
    bar->setFixedHeight(kBarHeight);
    PaintBackground(bar, bar->palette().color(QPalette::Midlight));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(CloseBar(bar, ToolButton1, "ToolButton1", false));
    Label1 = new QLabel(title, bar);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setTextFormat(Qt::PlainText);
    Label1->setFont(Verdana(8, true));
    row->addWidget(Label1, 1);
    row->addWidget(CloseBar(bar, ToolButton2, "ToolButton2", true));
    layout->addWidget(bar);

    Image1 = new PictureView(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->SetPicture(picture);
    layout->addWidget(Image1, 1);

    connect(ToolButton1, &QToolButton::clicked, this, &TForm4::ToolButton1Click);
    connect(ToolButton2, &QToolButton::clicked, this, &TForm4::ToolButton1Click);
    // Key presses go to whichever child has focus, so without a filter on each child, Esc would
    // reach keyPressEvent only when the dialog itself had focus.
    for (QWidget* child : findChildren<QWidget*>()) {
        child->installEventFilter(this);
    }
    FitToScreen();
}

void TForm4::FitToScreen() {
    // Uses the parent's screen so the picture covers the monitor the page is on, and the primary
    // screen without a parent; with no screen at all the geometry is left unchanged.
    QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        setGeometry(screen->geometry());
    }
}

void TForm4::ToolButton1Click() { close(); }

bool TForm4::FormKeyDown(int key) {
    if (key == Qt::Key_Escape) {
        close();
        return true;
    }
    return false;
}

bool TForm4::eventFilter(QObject* watched, QEvent* event) {
    // Returning true consumes Esc before the child sees it; every other key goes on to the base
    // filter.
    if (event->type() == QEvent::KeyPress && FormKeyDown(static_cast<QKeyEvent*>(event)->key())) {
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TForm4::keyPressEvent(QKeyEvent* event) {
    if (FormKeyDown(event->key())) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TForm4::showEvent(QShowEvent* event) {
    // Fitted again here because the screen, or its size, may have changed since the constructor
    // ran. Activating the window and taking focus afterwards lets a frameless window receive Esc
    // at once.
    FitToScreen();
    QDialog::showEvent(event);
    activateWindow();
    setFocus();
}

}  // namespace dovrel
