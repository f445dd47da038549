// SPDX-License-Identifier: GPL-3.0-or-later
// The tick hold: while nothing the program draws can be seen, its timers do
// not wake it at their pace. They are held, and once every kWakeMs the
// program wakes and hands on every tick due since, in order, each under its
// own due time as the moment (TickMoment.h): what the ticks work out (the
// meter's bars and markers) is then what it would have been on time, and
// the window shows it as soon as it is seen again.
//
// The paint box begins the hold when it finds its window unseen. The hold
// ends, and every held tick is handed on, before the program handles
// anything else: the window exposed again, a key, a request from the
// desktop, any event that could change what the ticks find (a pause, a
// seek), and when the paint box finds its window seen. Handing on draws what
// the ticks draw; the paint box then begins the hold again if its window is
// still unseen.
//
// GUI thread only.
#pragma once

class TTimer;

namespace TickHold {

// How often a held program wakes to hand its ticks on.
constexpr int kWakeMs = 1000;

// Every timer takes part while it exists.
void Add(TTimer& timer);
void Remove(TTimer& timer);

// Holds every timer from now; nothing when the hold is on already.
void Begin();
// Hands on every held tick and ends the hold; nothing when it is off.
void End();
bool Holding();

} // namespace TickHold
