// SPDX-License-Identifier: GPL-3.0-or-later
// The form loader: the player's own description, and descriptions that must
// stop start-up with a message naming what is wrong.
#include "FormLoader.h"
#include "Application.h"
#include "DesktopId.h"
#include "DesktopIdentity.h"
#include "MeterSettings.h"
#include "PlayerFormCalls.h"
#include "TestName.h"

#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <string>

namespace {

// Loads the player's shipped description into TForm1 and checks both outcomes of LoadForm. The
// intact text must give the expected window, components and event handlers; a copy altered in one
// respect must throw EFormError. PlayerDescription supplies the text afresh to each test, so a
// test may edit its copy. The handlers append their names to the global PlayerFormCalls, which
// outlives each form, so a test that reads the list clears it first.
QByteArray PlayerDescription() {
  QFile file(QStringLiteral(PLAYER_FORM_JSON));
  // EXPECT rather than ASSERT, because ASSERT returns without a value and this function must
  // return one. The test then goes on with an empty description.
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << PLAYER_FORM_JSON;
  return file.readAll();
}

// The desktop matches the window to its launcher and icon by the desktop id:
// the Wayland app id, the class of X11's WM_CLASS and the icon's name.
TEST(FormLoader, ThePlayerWindowCarriesTheDesktopId) {
  SetProgramIdentity("spectrum", kDesktopId); // as the player tells it
  ApplyDesktopIdentity();
  EXPECT_EQ(QGuiApplication::desktopFileName(), kDesktopId);
  EXPECT_EQ(QCoreApplication::applicationName(), kDesktopId);
  TForm1 form;
  LoadForm(form, PlayerDescription(), "Unit1.json");
  // An icon object can exist without an image behind it, so a pixmap is requested.
  EXPECT_FALSE(form.windowIcon().pixmap(32).isNull()) << "the program's own icon is found";
}

TEST(FormLoader, BuildsThePlayerWindowFromItsDescription) {
  PlayerFormCalls.clear();
  TForm1 form;
  LoadForm(form, PlayerDescription(), "Unit1.json");

  EXPECT_EQ(form.objectName(), "Form1");
  EXPECT_EQ(form.pos(), QPoint(238, 179));
  EXPECT_EQ(form.size(), QSize(186, 99));
  EXPECT_EQ(form.minimumSize(), QSize(186, 99)); // fixed size
  EXPECT_EQ(form.maximumSize(), QSize(186, 99));
  EXPECT_EQ(form.windowType(), Qt::Tool);
  // Qt sets this attribute by default for plain windows but not for Qt::Tool ones; without it,
  // closing the player would not end the event loop.
  EXPECT_TRUE(form.testAttribute(Qt::WA_QuitOnClose));
  EXPECT_EQ(form.windowTitle(), "Spectrum");
  EXPECT_EQ(form.palette().color(QPalette::Window), QColor(0, 0, 0));
  EXPECT_TRUE(form.autoFillBackground());

  // ASSERT, because the lines below dereference the pointer.
  ASSERT_NE(form.PaintBox1, nullptr);
  EXPECT_EQ(form.PaintBox1->parentWidget(), &form);
  EXPECT_EQ(form.PaintBox1->geometry(), QRect(8, 8, 169, 81));
  // The surface is measured in the paint box's own units, not device pixels, so the size stays 169
  // by 81 at any screen scale.
  EXPECT_EQ(form.PaintBox1->Surface().Width(), 169);
  EXPECT_EQ(form.PaintBox1->Surface().Height(), 81);
  EXPECT_EQ(form.PaintBox1->Canvas.Handle(), &form.PaintBox1->Surface());

  ASSERT_NE(form.Timer1, nullptr);
  // A disabled timer adds no ticks of its own to PlayerFormCalls; the test fires OnTimer by hand
  // below.
  EXPECT_FALSE(form.Timer1->Enabled());
  EXPECT_EQ(form.Timer1->Interval(), 40);

  // The headless renderer draws the window's meter from MeterSettings.h: its
  // size and tick must be the paint box's and the timer's here.
  EXPECT_EQ(form.PaintBox1->Width(), kMeterWidth);
  EXPECT_EQ(form.PaintBox1->Height(), kMeterHeight);
  EXPECT_EQ(form.Timer1->Interval(), kMeterTickMs);

  ASSERT_NE(form.OpenDialog1, nullptr);
  EXPECT_EQ(form.OpenDialog1->Filter(), "MP3|*.MP3|Wavs|*.WAV");
  EXPECT_EQ(form.OpenDialog1->FilterIndex(), 1);
  // Each letter becomes a pair of both cases and the digit stays: *.MP3 gives *.[mM][pP]3.
  EXPECT_EQ(TOpenDialog::NameFilters(form.OpenDialog1->Filter()),
            QStringList({"MP3 (*.[mM][pP]3)", "Wavs (*.[wW][aA][vV])"}));

  // Every event reaches the handler the description names.
  form.DoCreate();
  // Runs the handler a second time, directly, after DoCreate has run it; hence two FormCreate
  // entries in the list.
  form.OnCreate()();
  form.PaintBox1->OnClick()();
  form.Timer1->OnTimer()();
  form.DoDestroy();
  form.DoDestroy(); // once only
  // Six calls leave five entries, as the second DoDestroy adds none. The exact match also shows
  // that loading ran no handler.
  EXPECT_EQ(PlayerFormCalls, QStringList({"FormCreate", "FormCreate", "PaintBox1Click",
                                          "Timer1Timer", "FormDestroy"}));
}

// One way to spoil the description, and a part of the message LoadForm must then give.
struct BrokenCase {
  const char* what;
  const char* from; // replaced in the player's description ...
  const char* to;   // ... by this
  const char* message;
};

// googletest finds this by argument lookup and prints the case by its description instead of its
// raw bytes.
void PrintTo(const BrokenCase& c, std::ostream* os) {
  *os << c.what;
}

class FormLoaderRejects : public testing::TestWithParam<BrokenCase> {};

TEST_P(FormLoaderRejects, WithAMessageNamingTheFault) {
  const BrokenCase& c = GetParam();
  QByteArray description = PlayerDescription();
  // If the text to replace were gone from the description, the replacement would do nothing and
  // the case would test an intact form.
  ASSERT_TRUE(description.contains(c.from)) << c.from;
  // Replaces every occurrence. The quotes inside the patterns keep the match to whole names:
  // "Timer1" in quotes leaves "Timer1Timer" alone.
  description.replace(c.from, c.to);
  PlayerFormCalls.clear();
  TForm1 form;
  try {
    LoadForm(form, description, "Unit1.json");
    // Reached only when LoadForm did not throw.
    ADD_FAILURE() << "loaded a description with " << c.what;
  } catch (const EFormError& error) {
    EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    EXPECT_NE(std::string(error.what()).find("Unit1.json"), std::string::npos) << error.what();
  }
  // A rejected description must not have run any handler, not even FormCreate.
  EXPECT_TRUE(PlayerFormCalls.isEmpty());
}

// Each text to replace must occur in the shipped description, so a change there may need one here.
// The last case drops a comma and expects only "at offset", not the number, which would shift with
// edits to the file.
INSTANTIATE_TEST_SUITE_P(
    Descriptions, FormLoaderRejects,
    testing::Values(BrokenCase{"an unknown property", "\"Interval\"", "\"Intervall\"",
                               "Timer1 (TTimer) has no property 'Intervall'"},
                    BrokenCase{"an unknown form property", "\"Caption\"", "\"Title\"",
                               "Form1 (TForm1) has no property 'Title'"},
                    BrokenCase{"an unknown handler", "\"Timer1Timer\"", "\"Timer1Tick\"",
                               "has no handler 'Timer1Tick' for Timer1.OnTimer"},
                    BrokenCase{"a handler that is not text", "\"PaintBox1Click\"", "7",
                               "has no handler 7 for PaintBox1.OnClick"},
                    BrokenCase{"an unknown colour", "\"clBlack\"", "\"clPink\"",
                               "unknown colour 'clPink'"},
                    BrokenCase{"an unknown border style", "\"bsToolWindow\"", "\"bsFloating\"",
                               "BorderStyle has no value 'bsFloating'"},
                    BrokenCase{"a value of the wrong type", "\"Interval\": 40",
                               "\"Interval\": \"fast\"", "Timer1.Interval cannot be set to 'fast'"},
                    BrokenCase{"an unknown component class", "\"TTimer\"", "\"TTicker\"",
                               "unknown class 'TTicker'"},
                    BrokenCase{"a component the form does not declare", "\"Timer1\"", "\"Timer2\"",
                               "has no component reference 'Timer2'"},
                    BrokenCase{"a component of the wrong class", "\"TOpenDialog\"", "\"TTimer\"",
                               "cannot hold OpenDialog1 (TTimer)"},
                    BrokenCase{"another form class", "\"class\": \"TForm1\"",
                               "\"class\": \"TForm2\"", "describes class 'TForm2', not TForm1"},
                    BrokenCase{"broken JSON", "\"Left\": 238,", "\"Left\": 238", "at offset"}),
    [](const auto& case_info) { return TestName(case_info.param.what); });

TEST(FormLoader, RejectsADescriptionThatLeavesAComponentOut) {
  QJsonObject root = QJsonDocument::fromJson(PlayerDescription()).object();
  QJsonArray components = root.value("components").toArray();
  // Takes out PaintBox1, which must therefore stay first in the description; two of three
  // components remain.
  components.removeAt(0);
  ASSERT_EQ(components.size(), 2);
  // toArray gave a copy, so the shortened array has to be put back into the root.
  root.insert("components", components);
  TForm1 form;
  try {
    LoadForm(form, QJsonDocument(root).toJson(), "Unit1.json");
    ADD_FAILURE() << "loaded a description without PaintBox1";
  } catch (const EFormError& error) {
    EXPECT_NE(std::string(error.what()).find("needs a component 'PaintBox1'"), std::string::npos)
        << error.what();
  }
}

} // namespace
