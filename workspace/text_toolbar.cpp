/*
 * Builds the Text page's formatting toolbar and the arrows beside its font size box. SizeArrows
 * watches the size box for Up and Down keys and for loss of focus, and keeps a last good number
 * between 0 and 100 to step from. TextToolBar adds its controls in a fixed order through AddButton
 * and AddGap, makes the three alignment actions exclusive, and puts spell checking at the end. Its
 * event filter on the toolbar's overflow button adds a language submenu when the language box is
 * hidden. That submenu is filled from the box's items each time it opens.
 */
#include "workspace/text_toolbar.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "resources/bitmaps.h"

namespace dovrel {

namespace {

// "abc" over a red wave, drawn for the spell-checking button.
QIcon SpellingIcon() {
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = painter.font();
    font.setPixelSize(9);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(40, 40, 40));
    // The text sits in the top 11 rows, leaving rows 13 to 15 free for the wave below it.
    painter.drawText(QRect(0, 0, 16, 11), Qt::AlignCenter, QStringLiteral("abc"));
    QPainterPath wave(QPointF(1, 13));
    // x runs 1, 3, …, 13, so there are seven segments from (1,13). (x / 2) % 2 alternates the
    // height: x=1 gives (2,15), x=3 gives (4,13), x=5 gives (6,15), ending at (14,15).
    for (int x = 1; x < 15; x += 2) wave.lineTo(x + 1, (x / 2) % 2 ? 13 : 15);
    painter.setPen(QPen(Qt::red, 1.2));
    painter.drawPath(wave);
    return QIcon(picture);
}

}  // namespace

SizeArrows::SizeArrows(QLineEdit* box, QWidget* parent) : QWidget(parent), box_(box) {
    setObjectName(QStringLiteral("UpDown1"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Captures `layout` by reference; it is called only during this constructor.
    auto arrow = [&](Qt::ArrowType type, const char* name, int delta) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(name));
        button->setArrowType(type);
        button->setFixedSize(15, 11);
        // Holding an arrow down repeats the step.
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QToolButton::clicked, this, [this, delta] { Step(delta); });
        layout->addWidget(button);
    };
    arrow(Qt::UpArrow, "UpDown1Up", 1);
    arrow(Qt::DownArrow, "UpDown1Down", -1);
    // Routes the box's key presses and focus loss to eventFilter below.
    box_->installEventFilter(this);
}

void SizeArrows::Step(int delta) {
    bool number = false;
    const int typed = box_->text().trimmed().toInt(&number);
    // A box that holds no number falls back to position_. For example, "120" clamps to 100 and
    // stepping up stays at 100. "abc" with position_ at 12 steps up to 13.
    const int from = number ? std::clamp(typed, kMinimum, kMaximum) : position_;
    position_ = std::clamp(from + delta, kMinimum, kMaximum);
    // As typing does, the new text reaches the page's size command.
    box_->setText(QString::number(position_));
}

bool SizeArrows::eventFilter(QObject* watched, QEvent* event) {
    if (watched == box_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            Step(key == Qt::Key_Up ? 1 : -1);
            // Consumed, so the line edit never sees the arrow key.
            return true;
        }
    }
    // On leaving the box, a typed number becomes the base for later steps. Text that is not a
    // number keeps the old base.
    if (watched == box_ && event->type() == QEvent::FocusOut) {
        bool number = false;
        const int typed = box_->text().trimmed().toInt(&number);
        if (number) {
            position_ = std::clamp(typed, kMinimum, kMaximum);
        }
    }
    return QWidget::eventFilter(watched, event);
}

TextToolBar::TextToolBar(QWidget* parent) : QToolBar(parent) {
    setObjectName(QStringLiteral("ToolBar2"));
    setMovable(false);
    setFloatable(false);
    setIconSize(QSize(16, 16));
    // Right-clicking the toolbar shows no menu, and the click is not passed on to the parent.
    setContextMenuPolicy(Qt::PreventContextMenu);
    // Flat and tight, so that every control fits beside the tree at the
    // window's first size.
    setStyleSheet(
        QStringLiteral("QToolBar#ToolBar2 { spacing: 0px; padding: 0px 1px; border: none; }"
                       "QToolBar#ToolBar2::separator { width: 5px; }"));

    ToolButton1 = AddButton("ToolButton1", "edit_clear", "Clear Document");
    OpenButton = AddButton("OpenButton", "edit_import", "Import Document");
    SaveButton = AddButton("SaveButton", "edit_export", "Export Document to File");
    PrintButton = AddButton("PrintButton", "edit_print", "Print Document");
    addSeparator();
    CutButton = AddButton("CutButton", "edit_cut", "Cut");
    CopyButton = AddButton("CopyButton", "edit_copy", "Copy");
    PasteButton = AddButton("PasteButton", "edit_paste", "Paste");
    UndoButton = AddButton("UndoButton", "edit_undo", "Undo");
    AddGap();

    FontName = new QComboBox(this);
    FontName->setObjectName(QStringLiteral("FontName"));
    FontName->setEditable(true);
    // Names typed into the box are never added to the list.
    FontName->setInsertPolicy(QComboBox::NoInsert);
    FontName->setFixedWidth(145);
    FontName->setMaxVisibleItems(10);
    FontName->setToolTip(QStringLiteral("Font Name"));
    FontName->setStatusTip(QStringLiteral("Select font name"));
    addWidget(FontName);
    AddGap();

    // The box starts at "0". SizeArrows' position_ also starts at 0, so both agree before the
    // first refresh.
    FontSize = new QLineEdit(QStringLiteral("0"), this);
    FontSize->setObjectName(QStringLiteral("FontSize"));
    FontSize->setFixedWidth(26);
    FontSize->setToolTip(QStringLiteral("Font Size"));
    FontSize->setStatusTip(QStringLiteral("Select font size"));
    addWidget(FontSize);
    // The arrows are given the box so they can filter its keys and write their steps into it.
    UpDown1 = new SizeArrows(FontSize, this);
    addWidget(UpDown1);
    AddGap();

    BoldButton = AddButton("BoldButton", "edit_bold", "Bold", true);
    ItalicButton = AddButton("ItalicButton", "edit_italic", "Italic", true);
    UnderlineButton = AddButton("UnderlineButton", "edit_underline", "Underline", true);
    addSeparator();
    LeftAlign = AddButton("LeftAlign", "edit_align_left", "Align Left", true);
    CenterAlign = AddButton("CenterAlign", "edit_align_center", "Center", true);
    RightAlign = AddButton("RightAlign", "edit_align_right", "Align Right", true);
    // None is down until the first choice or the first refresh; then
    // exactly one.
    auto* alignment = new QActionGroup(this);
    alignment->setObjectName(QStringLiteral("AlignmentGroup"));
    // Checking one alignment unchecks the other two.
    alignment->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    for (QAction* action : {LeftAlign, CenterAlign, RightAlign}) {
        alignment->addAction(action);
    }
    addSeparator();
    BulletsButton = AddButton("BulletsButton", "edit_bullets", "Bullets", true);
    BulletsButton->setStatusTip(QStringLiteral("Enter bullet mode"));
    // The colour button has no tooltip; screen readers still get a name.
    ToolButton19 = AddButton("ToolButton19", "edit_colour", "");
    // The name goes on the action's button, since the action carries no text.
    widgetForAction(ToolButton19)->setAccessibleName(QStringLiteral("Text Colour"));
    // Spell checking comes last: on a narrow window it is what moves into
    // the toolbar's overflow menu, never the formatting commands.
    addSeparator()->setObjectName(QStringLiteral("SpellDivider"));
    SpellCheck = AddButton("SpellCheck", nullptr, "Check Spelling", true);
    SpellCheck->setIcon(SpellingIcon());
    SpellLanguage = new QComboBox(this);
    SpellLanguage->setObjectName(QStringLiteral("SpellLanguage"));
    SpellLanguage->setToolTip(QStringLiteral("Spelling Language"));
    SpellLanguage->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    SpellLanguage->setMinimumContentsLength(6);
    SpellLanguage->setFocusPolicy(Qt::NoFocus);
    // The action addWidget returns is named so the chooser's place in the toolbar can be found by
    // name.
    addWidget(SpellLanguage)->setObjectName(QStringLiteral("SpellLanguageAction"));
    // Where the toolbar has no room for the chooser, its overflow menu (which
    // takes buttons only) offers the languages as a submenu that chooses as
    // the box does.
    SpellLanguageItem = new QAction(QStringLiteral("Spelling Language"), this);
    SpellLanguageItem->setObjectName(QStringLiteral("SpellLanguageItem"));
    auto* languages = new QMenu(this);
    languages->setObjectName(QStringLiteral("SpellLanguageMenu"));
    SpellLanguageItem->setMenu(languages);
    // If Qt's extension button is not found under this name, nothing is filtered and the language
    // submenu never appears.
    if (auto* overflow = findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"))) {
        overflow->installEventFilter(this);
    }
    // The submenu is rebuilt at each opening, so it always matches the box's current items and
    // selection.
    connect(languages, &QMenu::aboutToShow, this, [this, languages] {
        languages->clear();
        for (int i = 0; i < SpellLanguage->count(); ++i) {
            QAction* item = languages->addAction(SpellLanguage->itemText(i));
            item->setCheckable(true);
            item->setChecked(i == SpellLanguage->currentIndex());
            // The connection's context is the box, so the items act only while the box exists.
            connect(item, &QAction::triggered, SpellLanguage, [this, i] {
                SpellLanguage->setCurrentIndex(i);
                // activated is emitted by hand because setCurrentIndex alone does not emit it.
                // Handlers that listen only for user choices then run as they would for a pick in
                // the box.
                Q_EMIT SpellLanguage->activated(i);
            });
        }
    });
}

bool TextToolBar::eventFilter(QObject* watched, QEvent* event) {
    // The overflow menu opens on a press; it is filled anew at each layout.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress) {
        // Only the overflow button is filtered here; its menu can be null before the first layout
        // that overflows.
        if (auto* overflow = qobject_cast<QToolButton*>(watched); overflow && overflow->menu()) {
            QMenu* menu = overflow->menu();
            // Removing first keeps repeated presses from adding the item twice. The item is added
            // back only while the box is hidden, that is, moved out of the visible toolbar.
            menu->removeAction(SpellLanguageItem);
            if (!SpellLanguage->isVisible()) menu->addAction(SpellLanguageItem);
        }
    }
    return QToolBar::eventFilter(watched, event);
}

QAction* TextToolBar::AddButton(const char* name, const char* icon, const char* tip, bool toggle) {
    const QString text = QString::fromLatin1(tip);
    // A null icon gives a text-only action; the spelling button sets its drawn icon afterwards.
    QAction* action = icon != nullptr ? addAction(WorkspaceIcon(QString::fromLatin1(icon)), text) : addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(text);
    action->setCheckable(toggle);
    if (QWidget* button = widgetForAction(action)) {
        // The button gets the action's name plus "Widget", e.g. "BoldButtonWidget".
        button->setObjectName(QString::fromLatin1(name) + QStringLiteral("Widget"));
        button->setFocusPolicy(Qt::NoFocus);
        // 22 by 22 pixels leaves a 3-pixel border around each 16-pixel icon.
        button->setFixedSize(22, 22);
    }
    return action;
}

// A plain gap between groups of controls; the dividers are lines.
void TextToolBar::AddGap() {
    auto* gap = new QWidget(this);
    // A fixed 4-pixel width, so gaps never stretch when the toolbar is wider than its contents.
    gap->setFixedSize(4, 8);
    addWidget(gap);
}

}  // namespace dovrel
