// SPDX-License-Identifier: GPL-3.0-or-later
// TApplication: the program's application object. It owns the forms, runs
// the event loop until the main form closes, and destroys the forms after.
//
// When the connection to the display breaks (the server died, the user
// logged out), the toolkit says one line on standard error and then either
// ends the process itself, with exit() from inside its event processing (Qt's
// X11 plugin up to 6.10), or ends the event loop with status 1 (from 6.11,
// also when the loop is a dialog's before the main loop: see DisplayLoss.h).
// A main window destroyed from outside ends the loop with status 1 too
// (WindowLoss.h).
// The forms' OnDestroy handlers run on both paths, from an exit handler or
// after the loop, so the program frees what it holds outside the process (its
// stream on the sound server), and the status reaches the process. The
// windows and the toolkit are not deleted on those paths: deleting them on a
// dead connection, under the running event loop, is a crash. So the
// application object is never deleted, and they stay reachable from it until
// the process is gone.
#pragma once

#include "Form.h"
#include "ProgramIdentity.h" // SetProgramIdentity, called before Initialize

#include <QApplication>

#include <memory>
#include <string>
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
  // first) and shuts the toolkit down (on Wayland, ends the process instead:
  // see Shutdown). After a Terminate before Run, the main
  // form is never shown. Returns the loop's status, for the process: 0, or
  // the toolkit's failure (then only the OnDestroy handlers run; see above).
  int Run();

  // Asks the event loop to end; before Run, the loop ends as it starts.
  void Terminate();
  bool Terminated() const { return FTerminated; }

  TForm* MainForm() const { return FForms.empty() ? nullptr : FForms.front().get(); }

private:
  void AddForm(TForm* form);
  // Runs the OnDestroy handlers, deletes the forms and shuts the toolkit
  // down; on Wayland the process ends there instead, with status.
  void Shutdown(int status);
  // At exit: runs the OnDestroy handlers that Shutdown has not run.
  void EndedFromInside();

  std::unique_ptr<QApplication> FQt;
  std::vector<std::unique_ptr<TForm>> FForms;
  bool FTerminated = false;
  bool FRunning = false;
  std::thread::id FGuiThread;
};

extern TApplication* Application;
