// TForm9: the new-diary dialog, asking for a title and a description.
#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QTextEdit;

namespace dovrel {

class DialogService;
class TbrButtonV2;

inline constexpr int kTitleLimit = 80;
inline constexpr int kDescriptionLimit = 500;
// The characters a title may not hold, in the order the message lists them.
inline const QString kForbiddenTitleCharacters = QStringLiteral("*\\/<>?\"|");

// The message shown for a title with a forbidden character.
QString ForbiddenCharactersMessage();

// Closes with the result OK only when the title passed the checks; the
// control panel then reads Title() and Description().
class TForm9 : public QDialog {
    Q_OBJECT

public:
    // `appPath` is the program's data folder; new diaries go into its
    // "Diaries" folder.
    TForm9(DialogService& dialogs, const QString& appPath, QWidget* parent = nullptr);

    void Button1Click() { reject(); }
    void Button2Click();

    // The accepted title as typed, and the description with CR LF lines.
    const QString& Title() const { return title_; }
    const QString& Description() const { return description_; }

    QString DiariesFolder() const;
    QString DiaryPath(const QString& title) const;

    QLineEdit* Edit1 = nullptr;
    QTextEdit* RichEdit1 = nullptr;
    TbrButtonV2* Button1 = nullptr;
    TbrButtonV2* Button2 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void LimitDescription();

    DialogService& dialogs_;
    QString appPath_;
    QString title_;
    QString description_;
};

}  // namespace dovrel
