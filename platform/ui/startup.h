// The program's start-up on the user-interface side: main() calls StartApplication before anything else, and
// it makes the process's one Qt application object. Nothing else makes one: the loop, windows and timers
// need it and end the program with a message when it is missing.
#pragma once

class QCoreApplication;

namespace ui {

enum class TApplicationKind {
  Core,     // QCoreApplication: tools and tests
  Widgets,  // QApplication: the programs with windows; made by the factory of the widget library
};

// Makes the application object of one kind; the arguments stay valid for the life of the process.
using ApplicationFactory = QCoreApplication* (*)(int& argc, char** argv);
// The widget library installs the maker of its application kind here, before StartApplication runs.
void SetWidgetsApplicationFactory(ApplicationFactory factory);

// Makes the application object of the kind from a copy of the arguments and returns it; a later call returns
// the same object. It lives until the process ends. Raises rtl::EInvalidOperation for the widgets kind
// without a factory, and when an application object of another kind (or one made elsewhere) exists.
QCoreApplication* StartApplication(int argc, char** argv, TApplicationKind kind);
// The object made by StartApplication; null before.
QCoreApplication* QtApplication();
// Ends the program with a message unless StartApplication has made the application object.
void RequireApplication();

}  // namespace ui
