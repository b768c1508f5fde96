#pragma once
// The controller's controls, found by their object names in the window that
// holds them: the main window, its file window or its settings window.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "controller/app/TForm1.h"
#include "controller/files/TFormFile.h"
#include "controller/setup/TFormSet.h"
#include "tests/support/Controls.h"

namespace padtest {

template <class T = QPushButton>
T *inMain(const pad::TForm1 &form, const char *name) {
    return kvtest::control<T>(&form, name);
}

template <class T = QLineEdit>
T *inFile(const pad::TForm1 &form, const char *name) {
    return kvtest::control<T>(form.formFile(), name);
}

template <class T>
T *inSettings(const pad::TForm1 &form, const char *name) {
    return kvtest::control<T>(form.formSet(), name);
}

// Fixture helpers for a fixture that holds the main window in its member `form`.
template <class Fixture>
struct PadFixtureControls {
    QPushButton *button(const char *name) { return inMain(mainWindow(), name); }
    QCheckBox *box(const char *name) { return inMain<QCheckBox>(mainWindow(), name); }
    QTimer *timer(const char *name) { return inMain<QTimer>(mainWindow(), name); }
    // The hidden connect toggle's caption: the connection state.
    QString toggle() { return button("SButtonConnect")->text(); }
    QPushButton *fileButton(const char *name) { return inFile<QPushButton>(mainWindow(), name); }
    QLineEdit *fileField(const char *name) { return inFile(mainWindow(), name); }
    template <class T>
    T *fileControl(const char *name) { return inFile<T>(mainWindow(), name); }
    template <class T>
    T *setting(const char *name) { return inSettings<T>(mainWindow(), name); }

private:
    const pad::TForm1 &mainWindow() { return *static_cast<Fixture &>(*this).form; }
};

}  // namespace padtest
