// A dialog service for tests: it records what the program shows and answers
// with what the test queued, without showing anything.
#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <deque>
#include <functional>

#include "platform/dialog_service.h"

class QPrinter;

namespace dovrel {

class ScriptedDialogs : public DialogService {
public:
    struct Shown {
        QString text;
        InfoButtons buttons = 0;
    };

    // Answers for the next message dialogs, in order. Without one queued the
    // dialog answers mrOk when "OK" is offered, else mrCancel (the close box).
    void QueueInfoAnswer(int result) { infoAnswers_.push_back(result); }
    void QueueQuestionAnswer(Answer answer) { questionAnswers_.push_back(answer); }
    void QueueFileName(const QString& path) { fileNames_.push_back(path); }
    // Runs when a message dialog is shown, before it is answered.
    std::function<void(const QString&)> onInfo;

    int ShowInfoDialog(QWidget*, const QString& text, InfoButtons buttons) override {
        infos.push_back({text, buttons});
        if (onInfo) {
            onInfo(text);
        }
        if (!infoAnswers_.empty()) {
            const int answer = infoAnswers_.front();
            infoAnswers_.pop_front();
            return answer;
        }
        return (buttons & ibOk) ? mrOk : mrCancel;
    }
    Answer AskQuestion(QWidget*, const QString& title, const QString& text, bool withCancel) override {
        questions.append(text);
        questionTitles.append(title);
        if (!questionAnswers_.empty()) {
            const Answer answer = questionAnswers_.front();
            questionAnswers_.pop_front();
            return answer;
        }
        return withCancel ? Answer::Cancel : Answer::No;
    }
    // Answers for the next choice boxes, by the choice's text; without one
    // queued the box is closed, which takes the last choice.
    void QueueChoice(const QString& choice) { choiceAnswers_.push_back(choice); }
    int AskChoice(QWidget*, const QString&, const QString& text, const QStringList& offered) override {
        choices.append(text);
        choiceButtons.push_back(offered);
        if (choiceAnswers_.empty()) return static_cast<int>(offered.size()) - 1;
        const QString answer = choiceAnswers_.front();
        choiceAnswers_.pop_front();
        return static_cast<int>(offered.indexOf(answer));
    }
    void ReportError(QWidget*, const QString& text) override { errors.append(text); }
    QString GetOpenFileName(QWidget*, const FileDialogOptions& options) override {
        fileDialogs.push_back(options);
        return NextFileName();
    }
    QString GetSaveFileName(QWidget*, const FileDialogOptions& options) override {
        fileDialogs.push_back(options);
        return NextFileName();
    }
    QString GetExistingDirectory(QWidget*, const QString&, const QString&) override { return NextFileName(); }
    QString GetOpenImageFileName(QWidget*, const FileDialogOptions& options) override {
        imageDialogs.push_back(options);
        return NextFileName();
    }
    // The print dialog runs `onPrint`, which may set the printer up (a PDF
    // file, say) and answers; without one the dialog is cancelled.
    bool ConfirmPrint(QWidget*, QPrinter& printer) override {
        ++printDialogs;
        return onPrint ? onPrint(printer) : false;
    }
    std::function<bool(QPrinter&)> onPrint;
    // Colours for the next colour choosers, in order; without one queued the
    // chooser is cancelled.
    void QueueColor(const QColor& colour) { colours_.push_back(colour); }
    QColor ChooseColor(QWidget*, const QColor&) override {
        ++colourDialogs;
        if (colours_.empty()) {
            return {};
        }
        const QColor colour = colours_.front();
        colours_.pop_front();
        return colour;
    }
    bool OpenExternal(const QUrl& url) override {
        opened.push_back(url);
        return externalOpens;
    }

    QStringList InfoTexts() const {
        QStringList texts;
        for (const Shown& shown : infos) {
            texts.append(shown.text);
        }
        return texts;
    }
    void Clear() {
        infos.clear();
        questions.clear();
        questionTitles.clear();
        errors.clear();
        fileDialogs.clear();
        imageDialogs.clear();
        printDialogs = 0;
        colourDialogs = 0;
        opened.clear();
    }

    std::vector<Shown> infos;
    // Whether OpenExternal finds a handler to start.
    bool externalOpens = true;
    QStringList questions;
    QStringList questionTitles;
    QStringList choices;
    std::vector<QStringList> choiceButtons;
    QStringList errors;
    std::vector<FileDialogOptions> fileDialogs;
    std::vector<FileDialogOptions> imageDialogs;
    int printDialogs = 0;
    int colourDialogs = 0;
    std::vector<QUrl> opened;

private:
    QString NextFileName() {
        if (fileNames_.empty()) {
            return {};
        }
        QString name = fileNames_.front();
        fileNames_.pop_front();
        return name;
    }

    std::deque<int> infoAnswers_;
    std::deque<Answer> questionAnswers_;
    std::deque<QString> choiceAnswers_;
    std::deque<QString> fileNames_;
    std::deque<QColor> colours_;
};

}  // namespace dovrel
