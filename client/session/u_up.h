#pragma once

// Unit u_up: the update prompt "软件升级", shown once per run when the login
// announced a new version, and the updater start it shares with the settings hub.

#include "formscaffold.h"

#include <functional>
#include <memory>

namespace Ui {
class TF_up;
}

class TF_up : public FormDialog
{
    Q_OBJECT

public:
    // `popupParent` is the window the prompt stays above (the main window).
    explicit TF_up(QWidget *popupParent = nullptr);
    ~TF_up() override;

    void FormCreate();
    void btn_saveClick();
    void btn_save1Click();

private:
    std::unique_ptr<Ui::TF_up> ui;
};

// The updater's file in the program folder.
QString UpdaterProgram();

// Starts the updater as a process of its own, with the session's upurl as its one
// argument (none when upurl is empty), and ends the client once it has started, so
// that the updater can replace it. When it cannot be started the user is told and
// the client goes on. Returns whether it started.
bool StartUpdater(QWidget *messageParent = nullptr);

// Tests replace the ending of the client (QCoreApplication::exit).
void setEndClientForTesting(std::function<void()> endClient);
