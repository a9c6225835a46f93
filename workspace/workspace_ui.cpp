/*
 * Shared helpers for the workspace's pages: a white background, Verdana fonts by points or by
 * pixel height, and a title row whose line edit is created, limited to the code page and handed
 * back through a reference parameter, with ShowTitle loading a title into such a box.
 */
#include "workspace/workspace_ui.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "controls/code_page_box.h"
#include "controls/window_style.h"

namespace dovrel {

void PaintWhite(QWidget* widget) { PaintBackground(widget, Qt::white); }

QFont Verdana(int points, bool bold) { return NamedFont(QStringLiteral("Verdana"), points, bold); }

QFont VerdanaPixels(int pixels) {
    // The 8 points are only a base; setPixelSize replaces that size.
    QFont font = Verdana(8);
    font.setPixelSize(pixels);
    return font;
}

QWidget* TitleStrip(QWidget* parent, QLineEdit*& titleBox, const char* boxName) {
    auto* strip = new QWidget(parent);
    strip->setFixedHeight(33);
    auto* row = new QHBoxLayout(strip);
    // With 5-pixel top and bottom margins the 33-pixel strip leaves 23 pixels for the label and
    // box.
    row->setContentsMargins(6, 5, 6, 5);
    auto* caption = new QLabel(QStringLiteral("Title :"), strip);
    caption->setFont(Verdana(8, true));
    caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    caption->setFixedWidth(50);
    titleBox = new QLineEdit(strip);
    titleBox->setObjectName(QString::fromLatin1(boxName));
    LimitToCodePage(titleBox);
    row->addWidget(caption);
    row->addWidget(titleBox, 1);
    return strip;
}

void ShowTitle(QLineEdit* titleBox, const QString& title) {
    titleBox->setText(title);
    // A long title shows its start, not its end.
    titleBox->setCursorPosition(0);
}

}  // namespace dovrel
