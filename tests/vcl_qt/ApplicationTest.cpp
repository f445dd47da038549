// SPDX-License-Identifier: GPL-3.0-or-later
// The application object's run, to its end: however the event loop ends, the
// forms' OnDestroy handlers run once and the loop's status is what Run gives
// the process. Its own program: the application object starts the toolkit.
#include "Application.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

class TEndingForm : public TForm {
  Q_OBJECT

public:
  // Run by FormCreate: how the case ends the run.
  static inline std::function<void(TEndingForm&)> Ending;
  // The handlers run, across forms (a form may be gone when it is read).
  static inline QStringList Calls;

  Q_INVOKABLE void FormCreate() {
    Calls << "FormCreate";
    Ending(*this);
  }
  Q_INVOKABLE void FormDestroy() { Calls << "FormDestroy"; }
};

namespace {

TEST(ApplicationRun, GivesTheLoopsStatusAndRunsOnDestroyOnce) {
  const struct {
    const char* How;
    std::function<void(TEndingForm&)> Ending;
    int Status;
  } cases[] = {
      {"the main form closed, as its close button does",
       [](TEndingForm& form) { QTimer::singleShot(0, &form, [&form] { form.close(); }); }, 0},
      {"terminated before the loop, as a cancelled dialog does",
       [](TEndingForm&) { Application->Terminate(); }, 0},
      // What Qt's X11 plugin does from 6.11 on when the X server goes away.
      {"the loop ended by the toolkit with status 1",
       [](TEndingForm& form) { QTimer::singleShot(0, &form, [] { QCoreApplication::exit(1); }); },
       1},
  };
  TApplication* const global = Application;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.How);
    TEndingForm::Calls.clear();
    TEndingForm::Ending = c.Ending;
    {
      TApplication app;
      Application = &app;
      app.Initialize();
      TEndingForm* form = nullptr;
      app.CreateForm(form);
      EXPECT_EQ(app.Run(), c.Status);
      EXPECT_EQ(TEndingForm::Calls, QStringList({"FormCreate", "FormDestroy"}));
    }
    Application = global;
    EXPECT_EQ(TEndingForm::Calls, QStringList({"FormCreate", "FormDestroy"}));
  }
}

} // namespace

#include "ApplicationTest.moc"
