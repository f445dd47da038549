// SPDX-License-Identifier: GPL-3.0-or-later
// TPaintBox: a drawing area with a canvas and a click event. Its canvas draws
// on a surface of the paint box's size; block copies onto that surface
// schedule a repaint of what they changed, and a paint only presents the
// surface.
#pragma once

#include "Canvas.h"
#include "NotifyEvent.h"
#include "Raster.h"
#include "X11Covered.h"
#include "X11ImagePut.h"

#include <QElapsedTimer>
#include <QImage>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class TPaintBox : public QWidget {
  Q_OBJECT
  Q_PROPERTY(int Left READ Left WRITE SetLeft)
  Q_PROPERTY(int Top READ Top WRITE SetTop)
  Q_PROPERTY(int Width READ Width WRITE SetWidth)
  Q_PROPERTY(int Height READ Height WRITE SetHeight)
  Q_PROPERTY(TNotifyEvent OnClick READ OnClick WRITE SetOnClick)

public:
  explicit TPaintBox(QWidget* owner);

  // Position in the owner's client area and size, in pixels at 96 dpi.
  int Left() const { return x(); }
  void SetLeft(int left) { move(left, y()); }
  int Top() const { return y(); }
  void SetTop(int top) { move(x(), top); }
  int Width() const { return FSurface.Width(); }
  void SetWidth(int width);
  int Height() const { return FSurface.Height(); }
  void SetHeight(int height);

  // Runs on a left-button press and release both inside the paint box.
  TNotifyEvent OnClick() const { return FOnClick; }
  void SetOnClick(const TNotifyEvent& handler) { FOnClick = handler; }

  // What the window shows, one pixel per paint box pixel at 96 dpi.
  const Raster& Surface() const { return FSurface; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  // Where the surface goes on the screen, in device pixels from the paint
  // box's top-left corner: each surface pixel a Scale x Scale block, the
  // whole of it centred in the device pixels the paint box covers.
  struct Placement {
    int Scale = 1;
    QRect Box;   // the whole device pixels inside the paint box
    QRect Frame; // the scaled surface inside Box
  };
  Placement Place(qreal ratio, qreal originX, qreal originY) const;

  void Resize(int width, int height);
  void SchedulePresent();
  void Present();
  // The window is on the screen where someone may see it, as the display
  // server reports it: exposed, and (X11) not covered by others.
  bool Seen();
  // Under Wayland a compositor tells whether it shows a window only by
  // answering its frame callbacks, and the toolkit asks for one only with an
  // update request: left unanswered (the window is shown nowhere), the
  // toolkit counts the window unexposed, and exposed again once answered. So
  // a frame presented asks for one, at most every kFrameAskMs.
  static constexpr int kFrameAskMs = 2000;
  void AskForFrameCallback(QWindow& handle);
  // The surface pixels that changed, band by band of kBandRows rows, top to
  // bottom: in each band that holds any, the rows from its first changed one
  // to its last, over each run of changed columns, left to right, a run going
  // on over gaps of up to kGapPixels columns. Where parts of a picture change
  // at different places, a box around all of it is mostly pixels that did
  // not change, and a pixel sent costs more than a rectangle's own few bytes.
  static constexpr int kBandRows = 4;
  static constexpr int kGapPixels = 2;
  std::vector<QRect> Sync(int scale);
  // FShown's pixels, for writing.
  struct ShownPixels {
    uchar* Bits;
    qsizetype BytesPerLine;
  };
  ShownPixels ShownBits();
  // Sets the block of FShown that shows surface pixel (x, y).
  void SetShown(const ShownPixels& shown, int x, int y, TColor color) const;

  Raster FSurface;
  // FSurface in the screen's pixel format and scale, each pixel a block of
  // FShownScale x FShownScale; what the screen shows once pending paints are done.
  QImage FShown;
  int FShownScale = 0;                  // 0: FShown holds nothing yet
  bool FPresentPending = false;         // a copy changed the surface since the last Present()
  bool FHeldBack = false;               // Present() showed nothing since the window was last seen
  std::unique_ptr<X11Covered> FCovered; // made once the window has its native handle
  std::unique_ptr<X11ImagePut> FPut;    // made with FCovered; null off X11
  std::optional<bool> FOnWayland;       // known once the toolkit runs
  QElapsedTimer FSinceFrameAsked;       // invalid: never asked
  std::vector<TColor> FOnScreen;        // the surface's pixels as FShown holds them
  std::vector<std::uint8_t> FChangedColumns; // Sync's, for the band it looks at: 1 where changed
  TNotifyEvent FOnClick;
  bool FPressed = false; // a left press inside has not been released yet

public:
  TCanvas Canvas; // draws on FSurface; Canvas.Handle() is its device context
};
