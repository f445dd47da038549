// SPDX-License-Identifier: GPL-3.0-or-later
// TForm: a top-level window whose layout, components and event handlers come
// from its form description (see FormLoader.h). A form class derived from it
// declares its component references as Q_PROPERTYs and its handlers as
// Q_INVOKABLE methods, so the description can reach both by name. The
// desktop's standard Close and Quit keys close it as its close button does.
#pragma once

#include "Graphics.h"
#include "NotifyEvent.h"
#include "WinTypes.h"

#include <QString>
#include <QWidget>

class TForm : public QWidget {
  Q_OBJECT
  Q_PROPERTY(int Left READ Left WRITE SetLeft)
  Q_PROPERTY(int Top READ Top WRITE SetTop)
  Q_PROPERTY(int ClientWidth READ ClientWidth WRITE SetClientWidth)
  Q_PROPERTY(int ClientHeight READ ClientHeight WRITE SetClientHeight)
  Q_PROPERTY(TFormBorderStyle BorderStyle READ BorderStyle WRITE SetBorderStyle)
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  Q_PROPERTY(TColor Color READ Color WRITE SetColor)
  Q_PROPERTY(QString Icon READ Icon WRITE SetIcon)
  Q_PROPERTY(TNotifyEvent OnCreate READ OnCreate WRITE SetOnCreate)
  Q_PROPERTY(TNotifyEvent OnDestroy READ OnDestroy WRITE SetOnDestroy)

public:
  // bsSizeable is a normal resizable window; bsSingle and bsDialog have a
  // fixed size; bsToolWindow is a fixed-size tool window with a small caption
  // bar, bsSizeToolWin a resizable one; bsNone has no frame.
  enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
  Q_ENUM(TFormBorderStyle)

  TForm();

  // Screen position of the window and size of its client area, in pixels at 96 dpi.
  int Left() const { return FLeft; }
  void SetLeft(int left);
  int Top() const { return FTop; }
  void SetTop(int top);
  int ClientWidth() const { return FClientWidth; }
  void SetClientWidth(int width);
  int ClientHeight() const { return FClientHeight; }
  void SetClientHeight(int height);

  TFormBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle style);
  QString Caption() const { return windowTitle(); }
  void SetCaption(const QString& caption) { setWindowTitle(caption); }
  TColor Color() const { return FColor; }
  void SetColor(TColor color);
  // The desktop icon of that name from the icon theme, or else the one the
  // program carries as the resource :/icons/<name>.svg.
  QString Icon() const { return FIcon; }
  void SetIcon(const QString& name);

  TNotifyEvent OnCreate() const { return FOnCreate; }
  void SetOnCreate(const TNotifyEvent& handler) { FOnCreate = handler; }
  TNotifyEvent OnDestroy() const { return FOnDestroy; }
  void SetOnDestroy(const TNotifyEvent& handler) { FOnDestroy = handler; }

  // The native window (an X11 window id, or the Wayland surface's), created
  // here if the form has none yet.
  HWND Handle();

  // Run OnCreate once the form is built, and OnDestroy while the form and
  // its components still exist, before it is deleted. TApplication calls them.
  void DoCreate();
  void DoDestroy();

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  void ApplyGeometry();

  int FLeft = 0;
  int FTop = 0;
  int FClientWidth = 0;
  int FClientHeight = 0;
  TFormBorderStyle FBorderStyle = bsSizeable;
  TColor FColor = 0x00F0F0F0;
  QString FIcon;
  TNotifyEvent FOnCreate;
  TNotifyEvent FOnDestroy;
  bool FDestroyed = false;
};
