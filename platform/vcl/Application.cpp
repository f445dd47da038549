// SPDX-License-Identifier: GPL-3.0-or-later
// The application object over QApplication.
#include "Application.h"

#include "DesktopIdentity.h"
#include "DisplayLoss.h"
#include "FormLoader.h"
#include "HomeFolder.h"
#include "ProgramIdentity.h"
#include "ScaleFloor.h"
#include "SessionBus.h"
#include "ToolkitMessages.h"
#include "ToolkitStart.h"
#include "Translations.h"
#include "WindowLoss.h"
#include "X11Loss.h"

#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

// Never deleted: see Application.h.
TApplication* Application = new TApplication();

void TApplication::Initialize() {
  if (FQt)
    return;
  SayToolkitMessagesOnce();
  KeepScaleAtLeastOne();
  KeepFilesOffDiskWithoutHome();
  StartNoSessionBus();
  HoldToolkitMessagesWhileStarting();
  // The toolkit keeps references to these for its whole life; the name is
  // never changed or freed (ProgramIdentity.cpp).
  static int qtArgc = 1;
  static char* qtArgv[] = {const_cast<char*>(ProgramName().c_str()), nullptr};
  FQt = std::make_unique<QApplication>(qtArgc, qtArgv);
  ToolkitStarted();
  ApplyDesktopIdentity();
  LoadQtTranslations();
  SayLostXConnectionOnce();
  EndOnLostDisplayConnection();
  FGuiThread = std::this_thread::get_id();
  // Registered after the toolkit started, so it runs before the toolkit's own
  // clean-up at exit.
  std::atexit([] { Application->EndedFromInside(); });
}

void TApplication::EndedFromInside() {
  // Only the GUI thread may call into what the handlers free; from any other
  // thread the process ends without them, and the sound server drops what the
  // process held when its connection closes.
  if (std::this_thread::get_id() != FGuiThread)
    return;
  for (auto it = FForms.rbegin(); it != FForms.rend(); ++it)
    (*it)->DoDestroy();
}

void TApplication::AddForm(TForm* form) {
  FForms.emplace_back(form);
  try {
    LoadFormResource(*form);
  } catch (const EFormError& error) {
    SayFailure(error.what());
    // Its OnCreate never ran, so its OnDestroy must not run either.
    FForms.pop_back();
    Shutdown(EXIT_FAILURE);
    std::exit(EXIT_FAILURE);
  }
  form->DoCreate();
}

int TApplication::Run() {
  int status = 0;
  if (!FTerminated && MainForm()) {
    MainForm()->show();
    EndWhenWindowDestroyed(*MainForm());
    FRunning = true;
    status = FQt->exec();
    FRunning = false;
  }
  // A lost X server ends only the loop running at the time: that of a dialog
  // shown before the main loop, if it came then.
  if (status == 0 && XConnectionLost())
    status = EXIT_FAILURE;
  if (status != 0) {
    // The toolkit gave up, as on a lost display: free, but do not tear down.
    EndedFromInside();
#if defined(__SANITIZE_ADDRESS__)
    // Leaks are looked for now, with everything freed that the program frees:
    // at exit, the runtime's clean-up frees caches of the toolkit that was
    // never torn down (Qt 6.11's font faces) and leaves what they held
    // unreachable, though nothing of it was lost.
    __lsan_do_leak_check();
#endif
    return status;
  }
  Shutdown(EXIT_SUCCESS);
  return 0;
}

void TApplication::Terminate() {
  FTerminated = true;
  if (FRunning)
    QCoreApplication::quit();
}

void TApplication::Shutdown(int status) {
  for (auto it = FForms.rbegin(); it != FForms.rend(); ++it)
    (*it)->DoDestroy();
  while (!FForms.empty())
    FForms.pop_back();
  // Qt's Wayland plugin can hang for good as it is torn down. Its event
  // thread waits for the GUI thread to prepare its next read of the display;
  // when the GUI thread has just done so and the thread is told to stop
  // before it has run again, it ends without cancelling that read. The frame
  // thread, stopped next, may by then have read the compositor's answer to
  // the windows just deleted, and wl_display_read_events waits for every
  // reader that prepared a read, the gone one too. Seen under load, a few
  // times in a hundred closes. Everything outside the process is freed by
  // now and the windows are gone, so on Wayland the process ends here, with
  // the toolkit as it is; the system closes the connection.
  if (FQt && QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
    std::fflush(nullptr);
#if defined(__SANITIZE_ADDRESS__)
    // _Exit skips the leak check the runtime makes at exit: made here, with
    // the forms gone, it still finds what they lost.
    __lsan_do_leak_check();
#endif
    std::_Exit(status);
  }
  FQt.reset();
}
