// Forced into every source of a core library (Qt Core and Network only): the
// first Qt Gui header any include form reaches (every Widgets and Multimedia
// header goes through one) stops the build with "attempt to use poisoned",
// and the include chain printed with it names the file that asked for it.
// Keep window, painting and sound code in the UI libraries.
#pragma GCC poison QTGUIGLOBAL_H QTGUIEXPORTS_H Q_GUI_EXPORT
