// SPDX-License-Identifier: GPL-3.0-or-later
// Form classes for the tests of the form loader: TForm1 has the player
// window's components and handlers, so the shipped description loads into it.
#pragma once

#include "Form.h"
#include "OpenDialog.h"
#include "PaintBox.h"
#include "Timer.h"

#include <QStringList>

class TForm1 : public TForm {
  Q_OBJECT
  Q_PROPERTY(TPaintBox* PaintBox1 MEMBER PaintBox1)
  Q_PROPERTY(TTimer* Timer1 MEMBER Timer1)
  Q_PROPERTY(TOpenDialog* OpenDialog1 MEMBER OpenDialog1)

public:
  TPaintBox* PaintBox1 = nullptr;
  TTimer* Timer1 = nullptr;
  TOpenDialog* OpenDialog1 = nullptr;

  // Names of the handlers run, in order.
  QStringList Calls;

  Q_INVOKABLE void FormCreate() { Calls << "FormCreate"; }
  Q_INVOKABLE void FormDestroy() { Calls << "FormDestroy"; }
  Q_INVOKABLE void Timer1Timer() { Calls << "Timer1Timer"; }
  Q_INVOKABLE void PaintBox1Click() { Calls << "PaintBox1Click"; }
  Q_INVOKABLE void GetData() { Calls << "GetData"; }
};
