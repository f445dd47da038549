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

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaProperty>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

QJsonObject PlayerRoot() {
  return QJsonDocument::fromJson(PlayerDescription()).object();
}

// The component the player's description names name.
QJsonObject Described(const char* name) {
  for (const QJsonValue& item : PlayerRoot().value("components").toArray())
    if (item.toObject().value("name").toString() == QLatin1StringView(name))
      return item.toObject();
  ADD_FAILURE() << "the description has no " << name;
  return {};
}

// What loading made for a description's object: the form itself, or the
// component the form holds under the object's name.
QObject* Made(TForm1& form, const QJsonObject& description) {
  if (description.value("class").toString() == "TForm1")
    return &form;
  return form.property(description.value("name").toString().toUtf8().constData()).value<QObject*>();
}

// Each object the description lists is made, of its class, under its name,
// owned by the form and held in the form's reference of that name; each of
// its settings reaches the property of that name, and each event the
// handler it names.
TEST(FormLoader, MakesEachObjectTheDescriptionListsWithItsSettingsAndHandlers) {
  TForm1 form;
  LoadForm(form, PlayerDescription(), "Unit1.json");
  const QJsonObject root = PlayerRoot();
  std::vector<QJsonObject> objects{root};
  for (const QJsonValue& item : root.value("components").toArray())
    objects.push_back(item.toObject());
  for (const QJsonObject& description : objects) {
    const QString name = description.value("name").toString();
    SCOPED_TRACE(name.toStdString());
    QObject* object = Made(form, description);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->objectName(), name);
    EXPECT_EQ(QString::fromLatin1(object->metaObject()->className()),
              description.value("class").toString());
    if (object != &form) {
      EXPECT_EQ(object->parent(), &form);
    }
    for (auto it = description.begin(); it != description.end(); ++it) {
      if (it.key() == "class" || it.key() == "name" || it.key() == "components")
        continue;
      SCOPED_TRACE(it.key().toStdString());
      const QMetaObject& meta = *object->metaObject();
      const QMetaProperty property = meta.property(meta.indexOfProperty(it.key().toUtf8()));
      const QVariant value = property.read(object);
      if (property.metaType() == QMetaType::fromType<TNotifyEvent>()) {
        PlayerFormCalls.clear();
        value.value<TNotifyEvent>()();
        EXPECT_EQ(PlayerFormCalls, QStringList{it.value().toString()});
      } else if (property.isEnumType()) {
        EXPECT_STREQ(property.enumerator().valueToKey(value.toInt()),
                     it.value().toString().toUtf8().constData());
      } else if (property.metaType() != QMetaType::fromType<TColor>()) {
        EXPECT_EQ(value, it.value().toVariant());
      }
    }
  }
}

// What the player's window is once loaded: a tool window of the size the
// description gives its client area, fixed, on the description's colour,
// with the paint box where it says and a surface of the box's size to draw
// on, the timer at rest until the program starts it, and its events fired by
// the toolkit reaching the player's handlers.
TEST(FormLoader, BuildsThePlayerWindowItsDescriptionDescribes) {
  const QJsonObject root = PlayerRoot(), box = Described("PaintBox1");
  PlayerFormCalls.clear();
  TForm1 form;
  LoadForm(form, PlayerDescription(), "Unit1.json");
  EXPECT_TRUE(PlayerFormCalls.isEmpty()) << "a handler ran while loading";

  const QSize client(root.value("ClientWidth").toInt(), root.value("ClientHeight").toInt());
  EXPECT_EQ(form.pos(), QPoint(root.value("Left").toInt(), root.value("Top").toInt()));
  EXPECT_EQ(form.size(), client);
  EXPECT_EQ(form.minimumSize(), client); // a tool window's size is fixed
  EXPECT_EQ(form.maximumSize(), client);
  EXPECT_EQ(form.windowType(), Qt::Tool);
  EXPECT_TRUE(form.testAttribute(Qt::WA_QuitOnClose));
  EXPECT_EQ(form.windowTitle(), root.value("Caption").toString());
  EXPECT_EQ(form.palette().color(QPalette::Window), QColor(0, 0, 0)); // clBlack
  EXPECT_TRUE(form.autoFillBackground());

  ASSERT_NE(form.PaintBox1, nullptr);
  const QRect where(box.value("Left").toInt(), box.value("Top").toInt(), box.value("Width").toInt(),
                    box.value("Height").toInt());
  EXPECT_EQ(form.PaintBox1->parentWidget(), &form);
  EXPECT_EQ(form.PaintBox1->geometry(), where);
  EXPECT_TRUE(form.rect().contains(where)) << "the paint box is cut by the window";
  EXPECT_EQ(form.PaintBox1->Surface().Width(), where.width());
  EXPECT_EQ(form.PaintBox1->Surface().Height(), where.height());
  EXPECT_EQ(form.PaintBox1->Canvas.Handle(), &form.PaintBox1->Surface());

  // The headless renderer draws the window's meter from MeterSettings.h: its
  // size and tick must be the paint box's and the timer's here.
  ASSERT_NE(form.Timer1, nullptr);
  EXPECT_EQ(form.PaintBox1->Width(), kMeterWidth);
  EXPECT_EQ(form.PaintBox1->Height(), kMeterHeight);
  EXPECT_EQ(form.Timer1->Interval(), kMeterTickMs);

  // The description chooses no filter: the dialog starts on its first.
  ASSERT_NE(form.OpenDialog1, nullptr);
  EXPECT_EQ(form.OpenDialog1->FilterIndex(), 1);

  // The timer waits to be enabled, then fires through the event loop.
  const auto runEvents = [](int ms, const QString& until) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms && !PlayerFormCalls.contains(until))
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  };
  runEvents(4 * kMeterTickMs, "Timer1Timer");
  EXPECT_FALSE(PlayerFormCalls.contains("Timer1Timer")) << "the timer ran before it was enabled";
  form.Timer1->SetEnabled(true);
  runEvents(2000, "Timer1Timer");
  form.Timer1->SetEnabled(false);
  EXPECT_TRUE(PlayerFormCalls.contains("Timer1Timer")) << "the enabled timer never fired";
  PlayerFormCalls.clear();

  // A click on the meter (a left press and release inside it).
  const QPoint inside(where.width() / 2, where.height() / 2);
  QMouseEvent press(QEvent::MouseButtonPress, inside, form.PaintBox1->mapToGlobal(inside),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, inside, form.PaintBox1->mapToGlobal(inside),
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(form.PaintBox1, &press);
  QApplication::sendEvent(form.PaintBox1, &release);

  // Created as often as asked; destroyed once only.
  form.DoCreate();
  form.DoDestroy();
  form.DoDestroy();
  EXPECT_EQ(PlayerFormCalls, QStringList({"PaintBox1Click", "FormCreate", "FormDestroy"}));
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
  QJsonObject root = PlayerRoot();
  QJsonArray components = root.value("components").toArray();
  components.removeAt(0);
  ASSERT_EQ(components.size(), 2);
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
