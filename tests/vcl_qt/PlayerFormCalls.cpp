// SPDX-License-Identifier: GPL-3.0-or-later
// TForm1's handlers, standing in for the player's own (player/Unit1.cpp).
#include "PlayerFormCalls.h"

QStringList PlayerFormCalls;

void TForm1::FormCreate() {
  PlayerFormCalls << "FormCreate";
}

void TForm1::FormDestroy() {
  PlayerFormCalls << "FormDestroy";
}

void TForm1::Timer1Timer() {
  PlayerFormCalls << "Timer1Timer";
}

void TForm1::PaintBox1Click() {
  PlayerFormCalls << "PaintBox1Click";
}

void TForm1::GetData() {
  PlayerFormCalls << "GetData";
}
