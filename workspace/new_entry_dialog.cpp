/*
 * TForm3 is the New Entry dialog: a title box prefilled and selected on show, a created-on label,
 * and Add and Cancel buttons. Both public constructors pass through the private one with an
 * optional date. Without a date, the label shows the time the dialog was built, while Add dates
 * the entry at the moment it runs. Add calls the workspace's AddEntry under RunReported and closes
 * with accept only when that succeeded; Cancel rejects.
 */
#include "workspace/new_entry_dialog.h"

#include <QLabel>
#include <QLineEdit>

#include "controls/code_page_box.h"
#include "controls/skinned_button.h"
#include "controls/window_style.h"
#include "platform/error_report.h"
#include "platform/system_locale.h"
#include "store/date_time.h"
#include "workspace/workspace_host.h"
#include "workspace/workspace_ui.h"
#include "workspace/workspace_window.h"

namespace dovrel {

TForm3::TForm3(TForm2& workspace) : TForm3(workspace, std::nullopt) {}

TForm3::TForm3(TForm2& workspace, double date) : TForm3(workspace, std::optional<double>(date)) {}

TForm3::TForm3(TForm2& workspace, std::optional<double> date)
    : QDialog(&workspace),
      workspace_(workspace),
      date_(date) {
    SetUpFixedDialog(this, "TForm3", QStringLiteral("New Entry"), QSize(386, 82));
    PaintWhite(this);

    auto caption = [this](const QString& text, int y) {
        auto* label = new QLabel(text, this);
        label->setFont(Verdana(8, true));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setGeometry(6, y, 90, 21);
        return label;
    };
    caption(QStringLiteral("Title :"), 8);
    Edit3 = new QLineEdit(QStringLiteral("A catchy title"), this);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    LimitToCodePage(Edit3);
    Edit3->setFrame(false);
    Edit3->setGeometry(100, 8, 278, 21);
    // Enter adds the entry; it is never typed into the box.
    connect(Edit3, &QLineEdit::returnPressed, this, &TForm3::Button2Click);

    caption(QStringLiteral("Created on : "), 30);
    // The label is formatted once here with the host's locale; for an undated dialog it is not
    // updated, so it can lag behind the time Add uses.
    Label3 = new QLabel(FormatCreatedOn(date_.value_or(NowDateTime()), workspace.Host().Locale()), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setGeometry(100, 30, 278, 21);

    Button1 = MakeCommandButton(QStringLiteral("Cancel"), "Button1", this);
    Button1->move(303, 54);
    connect(Button1, &TbrButtonV2::OnClick, this, &TForm3::Button1Click);
    Button2 = MakeCommandButton(QStringLiteral("Add"), "Button2", this);
    Button2->move(222, 54);
    connect(Button2, &TbrButtonV2::OnClick, this, &TForm3::Button2Click);
}

void TForm3::Button2Click() {
    // NowDateTime is read again here, so an undated entry gets the time of the click, not the time
    // shown in the label.
    const bool added = RunReported(workspace_.Host().Dialogs(), this,
                                   [this] { workspace_.AddEntry(Edit3->text(), date_.value_or(NowDateTime())); });
    // On a reported failure the dialog stays open, keeping the typed title for another try.
    if (added) {
        accept();
    }
}

void TForm3::Button1Click() { reject(); }

void TForm3::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centring is done at show time, when the fixed size is already set; selecting all lets the
    // first keystroke replace the default title.
    CentreOnScreen(this);
    Edit3->setFocus();
    Edit3->selectAll();
}

}  // namespace dovrel
