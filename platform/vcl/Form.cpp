// SPDX-License-Identifier: GPL-3.0-or-later
// TForm on a top-level QWidget.
#include "Form.h"

#include "Application.h"

#include <QCloseEvent>
#include <QColor>
#include <QIcon>
#include <QKeySequence>
#include <QPalette>
#include <QShortcut>

namespace {

bool IsFixedSize(TForm::TFormBorderStyle style) {
  return style == TForm::bsSingle || style == TForm::bsDialog || style == TForm::bsToolWindow ||
         style == TForm::bsNone;
}

Qt::WindowFlags FlagsFor(TForm::TFormBorderStyle style) {
  switch (style) {
  case TForm::bsNone:
    return Qt::Window | Qt::FramelessWindowHint;
  case TForm::bsToolWindow:
  case TForm::bsSizeToolWin:
    return Qt::Tool;
  case TForm::bsDialog:
    return Qt::Dialog;
  case TForm::bsSingle:
  case TForm::bsSizeable:
    break;
  }
  return Qt::Window;
}

} // namespace

TForm::TForm() : QWidget(nullptr) {
  setAttribute(Qt::WA_QuitOnClose, true);
  SetColor(FColor);
  // The desktop's standard keys (Ctrl+W and Ctrl+Q on Linux desktops) close
  // the form as its close button does; Quit closes the main form.
  new QShortcut(QKeySequence::Close, this, this, [this] { close(); });
  new QShortcut(QKeySequence::Quit, this, this, [this] {
    // Before any form has been added there is no main form, so the key closes this one instead.
    TForm* main = Application ? Application->MainForm() : nullptr;
    (main ? main : this)->close();
  });
}

void TForm::SetLeft(int left) {
  FLeft = left;
  move(FLeft, FTop);
}

void TForm::SetTop(int top) {
  FTop = top;
  move(FLeft, FTop);
}

void TForm::SetClientWidth(int width) {
  FClientWidth = width;
  ApplyGeometry();
}

void TForm::SetClientHeight(int height) {
  FClientHeight = height;
  ApplyGeometry();
}

void TForm::SetBorderStyle(TFormBorderStyle style) {
  FBorderStyle = style;
  // Qt hides a visible window when its flags change, and nothing here shows it again.
  setWindowFlags(FlagsFor(style));
  // Qt gives a parentless tool window WA_QuitOnClose = false; as the main
  // form it must still end the program when closed.
  setAttribute(Qt::WA_QuitOnClose, true);
  // The style decides whether the size is fixed, so the stored size is applied again under the new
  // one.
  ApplyGeometry();
}

void TForm::ApplyGeometry() {
  if (IsFixedSize(FBorderStyle)) {
    setFixedSize(FClientWidth, FClientHeight);
  } else {
    // setFixedSize pins both minimum and maximum. Both are lifted before the resize, or a form
    // once fixed at 300 x 200 would stay clamped to that size.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(FClientWidth, FClientHeight);
  }
}

void TForm::SetColor(TColor color) {
  FColor = color;
  QPalette palette = this->palette();
  const TRgb rgb = ToRgb(color);
  palette.setColor(QPalette::Window, QColor(rgb.Red, rgb.Green, rgb.Blue));
  setPalette(palette);
  setAutoFillBackground(true);
}

void TForm::SetIcon(const QString& name) {
  FIcon = name;
  setWindowIcon(QIcon::fromTheme(name, QIcon(QStringLiteral(":/icons/%1.svg").arg(name))));
}

HWND TForm::Handle() {
  // winId() creates the native window if the widget has none yet.
  return reinterpret_cast<HWND>(winId());
}

void TForm::DoCreate() {
  if (FOnCreate)
    FOnCreate();
}

void TForm::DoDestroy() {
  if (FDestroyed)
    return;
  // Set before the handler runs: Shutdown and EndedFromInside both come here, and a handler that
  // calls exit() gets back here through the exit handler. Either way OnDestroy runs at most once.
  FDestroyed = true;
  if (FOnDestroy)
    FOnDestroy();
}

void TForm::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  // Only an accepted close of the main form calls Terminate. If that happens before Run,
  // FTerminated stays set and Run never shows the form.
  if (event->isAccepted() && Application && Application->MainForm() == this)
    Application->Terminate();
}
