#pragma once
// A window's control found by its object name, as a user would find it by
// its place: windows keep their widgets to themselves.
#include <gtest/gtest.h>

#include <QWidget>

namespace kvtest {

template <class T>
T *control(const QObject *window, const char *name) {
    T *c = window->findChild<T *>(QLatin1String(name));
    if (!c) ADD_FAILURE() << "no control " << name;
    return c;
}

}  // namespace kvtest
