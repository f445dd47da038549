// SPDX-License-Identifier: GPL-3.0-or-later
// A shortcut past the paint event for a widget that keeps an image of what it
// shows: its changed pixels are written straight into the window's backing
// store and flushed to the screen at once (see BackingStoreCopy.cpp).
#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>

#include <vector>

class X11ImagePut;

// Writes the changed rectangles of shown, which holds the widget's pixels one
// to one from its top-left corner, into the widget's part of the backing
// store and flushes them. changed is in widget pixels, y-x banded: bands of
// rows top to bottom, in each the same rows, left to right. With put (the window's, where it has
// one) the rectangles go to the screen from shown, past the toolkit's flush. Returns false, having
// done nothing, where the shortcut does not apply; the caller then repaints in the usual way.
bool CopyToBackingStore(QWidget& widget, const QImage& shown, const std::vector<QRect>& changed,
                        X11ImagePut* put);
