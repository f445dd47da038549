// SPDX-License-Identifier: GPL-3.0-or-later
// The player's own form class, TForm1 of player/Unit1.h, for the form
// loader's tests: its handlers here only note that they ran
// (PlayerFormCalls.cpp), so the shipped description loads into the class it
// was written for and every event can be followed to its handler, with
// nothing played.
#pragma once

#include "Unit1.h"

#include <QStringList>

// Names of TForm1's handlers run, in order.
extern QStringList PlayerFormCalls;
