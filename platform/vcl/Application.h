// SPDX-License-Identifier: GPL-3.0-or-later
// TApplication: the program's application object. It owns the forms, runs
// the event loop until the main form closes, and destroys the forms after.
//
// The toolkit may also end the process itself, with exit() from inside its
// event processing: Qt's X11 plugin does when the connection to the X server
// breaks (the server died, the user logged out), after one line on standard
// error. The forms' OnDestroy handlers still run then, from an exit handler,
// so the program frees what it holds outside the process (its stream on the
// sound server). The windows and the toolkit are not deleted on that path:
// deleting them under the running event loop, on a dead connection, is a
// crash. So the application object is never deleted, and they stay
// reachable from it until the process is gone.
#pragma once

#include "Form.h"

#include <QApplication>

#include <memory>
#include <thread>
#include <vector>

class TApplication {
public:
  TApplication() = default;
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  // Starts the toolkit. The program's command line is not passed on.
  void Initialize();

  // Creates a form of class TFormClass, stores it in reference, builds it from
  // its form description and then runs its OnCreate. The first form created
  // is the main form. A description that does not fit the class ends the
  // program with a message on standard error and status 1.
  template <class TFormClass> void CreateForm(TFormClass*& reference) {
    auto* form = new TFormClass();
    reference = form;
    AddForm(form);
  }

  // Shows the main form and runs the event loop until it closes or Terminate
  // is called; then runs every form's OnDestroy, deletes the forms (newest
  // first) and shuts the toolkit down. After a Terminate before Run, the main
  // form is never shown.
  void Run();

  // Asks the event loop to end; before Run, the loop ends as it starts.
  void Terminate();
  bool Terminated() const { return FTerminated; }

  TForm* MainForm() const { return FForms.empty() ? nullptr : FForms.front().get(); }

private:
  void AddForm(TForm* form);
  void Shutdown();
  // At exit: runs the OnDestroy handlers that Shutdown has not run.
  void EndedFromInside();

  std::unique_ptr<QApplication> FQt;
  std::vector<std::unique_ptr<TForm>> FForms;
  bool FTerminated = false;
  bool FRunning = false;
  std::thread::id FGuiThread;
};

extern TApplication* Application;
