// SPDX-License-Identifier: GPL-3.0-or-later
// Builds a form from its form description: a JSON resource compiled into the
// program as ":/forms/<form class>.json".
//
//   { "class": "TForm1", "name": "Form1", "Caption": "Spectrum", "Color": "clBlack",
//     "OnCreate": "FormCreate",
//     "components": [ { "class": "TTimer", "name": "Timer1", "Interval": 40 } ] }
//
// Every other key of an object is a Q_PROPERTY of its component. Event
// properties name a Q_INVOKABLE method (no arguments) of the form class,
// enum properties name a value ("bsToolWindow"), colours a colour ("clBlack").
// Each component is stored in the form's Q_PROPERTY of the same name.
#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

class TForm;

// A description that does not fit its form class: a fault of the program, not
// of its user.
class EFormError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// source names the description in messages.
void LoadForm(TForm& form, const QByteArray& description, const QString& source);
void LoadFormResource(TForm& form);
