/*
 * Gives the windows their shared look: fonts by name, a solid background colour, the setup of
 * fixed-size dialogs and centring a window on its screen.
 */
#include "controls/window_style.h"

#include <QDialog>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QWidget>

namespace dovrel {

QFont NamedFont(const QString& family, int points, bool bold) {
    QFont font(family);
    font.setPointSize(points);
    font.setBold(bold);
    return font;
}

QFont WindowFont() { return NamedFont(QStringLiteral("Verdana"), 8); }

void PaintBackground(QWidget* widget, const QColor& colour) {
    // Both the window and base roles take the colour, so plain widgets and input areas alike show
    // it; auto-fill makes the widget paint it itself.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::Base, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

void SetUpFixedDialog(QDialog* dialog, const char* name, const QString& title, QSize size) {
    dialog->setObjectName(QString::fromLatin1(name));
    dialog->setWindowTitle(title);
    dialog->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint);
    dialog->setFont(WindowFont());
    dialog->setFixedSize(size);
}

void CentreOnScreen(QWidget* window) {
    // Falls back to the primary screen before the window has one; with neither, the window stays
    // where it is.
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        return;
    }
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

}  // namespace dovrel
