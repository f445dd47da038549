// SPDX-License-Identifier: GPL-3.0-or-later
// A rectangle of 32-bit pixels: what a device context draws on, whether it is
// an off-screen bitmap or the surface of a window.
//
// Fills are kept as a list and carried out when the pixels are first read:
// a picture drawn anew each frame over a fill of the whole raster and copied
// whole from raster to raster is only written once, where it is read, and
// not at all while nobody reads it (a window that nobody sees). Reading
// gives exactly what drawing every fill at once would have given. A raster
// is used from one thread at a time, reading included.
#pragma once

#include "Graphics.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

class Raster {
public:
  Raster() = default;
  Raster(int width, int height) { Resize(width, height); }

  // Any old content is dropped; the new pixels are clBlack. Negative sizes count as 0.
  void Resize(int width, int height);

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < FWidth && y < FHeight; }

  // Reads outside the raster give clBlack; writes outside it are dropped.
  TColor Pixel(int x, int y) const {
    if (!Contains(x, y))
      return clBlack;
    Complete();
    return FPixels[Index(x, y)];
  }
  void SetPixel(int x, int y, TColor color) {
    if (Contains(x, y))
      Fill(x, y, 1, color);
  }

  // Sets count pixels from (x, y) on in storage order, so a span longer than
  // the rest of the row runs on into the rows below; it must end inside the raster.
  void Fill(int x, int y, std::size_t count, TColor color);

  // Row y, Width() pixels; y must lie inside the raster. The pointer, like
  // Pixels(), holds every fill made before the call, none made after it.
  TColor* Row(int y) {
    Complete();
    return FPixels.data() + Index(0, y);
  }
  const TColor* Row(int y) const {
    Complete();
    return FPixels.data() + Index(0, y);
  }
  std::span<const TColor> Pixels() const {
    Complete();
    return FPixels;
  }

  // Makes this raster's pixels those of source, of the same size; false
  // (nothing done) unless both have the same size. Cheap when source was
  // last filled whole and drawn on since: the fills are taken over.
  bool CopyWhole(const Raster& source);

  // Called after a block copy has changed this raster; a window surface uses
  // it to schedule a repaint. Off-screen rasters leave it empty.
  std::function<void()> OnChanged;

private:
  // A fill not yet carried out: count pixels from index First.
  struct Span {
    std::size_t First;
    std::uint32_t Count;
    TColor Color;
  };
  // More fills than this between two reads are carried out at once: a
  // picture drawn many times over without being read keeps no long list.
  static constexpr std::size_t kMostPending = 4096;

  std::size_t Index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(FWidth) +
           static_cast<std::size_t>(x);
  }
  // Carries out the pending fills.
  void Complete() const {
    if (!FPending.empty())
      CompletePending();
  }
  void CompletePending() const;
  static void FillNow(TColor* first, std::size_t count, TColor color);

  int FWidth = 0;
  int FHeight = 0;
  // The pixels as the fills before FPending left them; reading completes them.
  mutable std::vector<TColor> FPixels;
  mutable std::vector<Span> FPending; // in the order they were made
};

// The device context of a surface is the surface itself.
using HDC = Raster*;
