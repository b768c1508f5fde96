#pragma once
// The controller's controls, found by their object names in the window that
// holds them: the main window, its file window or its settings window.
#include <QLineEdit>
#include <QPushButton>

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

}  // namespace padtest
