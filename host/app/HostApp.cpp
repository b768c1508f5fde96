/*
 * Starts the host. It takes the single-instance lock, then creates the windows in a fixed order,
 * recording each object name in order_, and wires them to each other. The lock object lives as
 * long as the app; the placement window gets callbacks that release it and take it again. At the
 * end the main window is handed every other window, and the destructor takes them back before the
 * members are destroyed in reverse declaration order.
 */
#include "host/app/HostApp.h"

#include "host/lots/TFormChouqian.h"
#include "host/protocol/HostConfig.h"
#include "host/app/TForm1.h"
#include "host/setup/TFormHelp.h"
#include "host/setup/TFormWorkDir.h"
#include "host/setup/TFrmSendMail.h"
#include "host/timer/TFormSet.h"
#include "host/timer/TFormTimer.h"

namespace host {

std::unique_ptr<HostApp> HostApp::create(platform::Services services, Env env,
                                         const QString &lockDir) {
    auto lock = std::make_unique<SingleInstance>(lockDir);
    // When another host holds the lock, the message is shown and nullptr is returned before any
    // window exists.
    if (lock->tryLock() == SingleInstance::Result::HeldElsewhere) {
        services.dialogs->message(kAlreadyRunning);
        return nullptr;
    }
    std::unique_ptr<HostApp> app(new HostApp);
    app->lock_ = std::move(lock);
    // Env is completed once here, so every window receives the same filled-in services. TForm1
    // completes it again, which only fills members that are still empty.
    env = env.completed();
    app->form1_ = std::make_unique<TForm1>(services, env);
    app->order_ << app->form1_->objectName();
    SingleInstance *instance = app->lock_.get();
    // The lambdas hold a raw lock pointer. lock_ is declared before the windows, so it is
    // destroyed after them and the pointer stays valid while they can call it.
    app->workDir_ = std::make_unique<TFormWorkDir>(
        services, TFormWorkDir::Env{env.programFile, env.desktop,
                                          [instance] { if (instance) instance->unlock(); },
                                          [instance] { if (instance) instance->tryLock(); }, env.exitProgram});
    app->order_ << app->workDir_->objectName();
    // The mail settings are read from show.ini once and given to both the help and the mail
    // windows.
    const MailConfig mail = MailConfig::read(showIniPath(env.programDir));
    app->help_ = std::make_unique<TFormHelp>(services, env.programDir, mail);
    app->help_->HostProgramPath = env.programFile;
    app->order_ << app->help_->objectName();
    // The settings window copies the main window's start-up values at its creation.
    TForm1 *form1 = app->form1_.get();
    app->set_ = std::make_unique<TFormSet>(
        TFormSet::Env{form1->startupValues(), &form1->timer(), form1->env().timer,
                            [form1](const QString &path) { form1->setSharedFolder(path); }},
        services, env.programDir);
    app->order_ << app->set_->objectName();
    app->mail_ = std::make_unique<TFrmSendMail>(services, env.mail, mail);
    // The help window receives the mail window only after the mail window exists.
    app->help_->setMailForm(app->mail_.get());
    app->order_ << app->mail_->objectName();
    app->lots_ = std::make_unique<TFormChouqian>(services.dialogs);
    app->order_ << app->lots_->objectName();
    app->clock_ = std::make_unique<TFormTimer>(&app->form1_->timer());
    app->set_->setClock(app->clock_.get());
    app->order_ << app->clock_->objectName();
    // setWindows comes last, once every window exists. It also attaches the clock and settings
    // windows to the presentation timer.
    app->form1_->setWindows(app->workDir_.get(), app->help_.get(), app->set_.get(), app->mail_.get(),
                            app->lots_.get(), app->clock_.get());
    return app;
}

HostApp::~HostApp() {
    // The main window goes last but must not reach the others while they go.
    if (form1_) form1_->setWindows(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace host
