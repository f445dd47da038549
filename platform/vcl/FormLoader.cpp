// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a form description with Qt's JSON parser and applying it through
// Qt's meta-object system.
#include "FormLoader.h"

#include "Form.h"
#include "Graphics.h"
#include "NotifyEvent.h"
#include "OpenDialog.h"
#include "PaintBox.h"
#include "Timer.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaProperty>

#include <functional>
#include <map>
#include <string_view>

namespace {

// Turns a JSON description into a filled form. LoadFormResource finds the resource by the form's
// class name and hands its bytes to LoadForm, which runs one Loader over them. The Loader checks
// the class, makes the components from the factory table, stores them in the form's properties and
// writes the remaining keys through the meta-object system. Components come before the form's own
// settings, and the check for unfilled references comes last. A misfit throws EFormError at once,
// and what was applied before it stays applied.
struct NamedColor {
  std::string_view name;
  TColor color;
};
constexpr NamedColor kColors[] = {
    {"clBlack", clBlack}, {"clGreen", clGreen}, {"clYellow", clYellow}, {"clRed", clRed}};

using Factory = std::function<QObject*(TForm&)>;
// Built on the first call and kept for the program's life. A component class can be used in a
// description only if it has an entry here.
const std::map<QString, Factory>& Factories() {
  static const std::map<QString, Factory> factories = {
      {"TPaintBox", [](TForm& form) -> QObject* { return new TPaintBox(&form); }},
      {"TTimer", [](TForm& form) -> QObject* { return new TTimer(&form); }},
      {"TOpenDialog", [](TForm& form) -> QObject* { return new TOpenDialog(&form); }},
  };
  return factories;
}

// Lives for a single load. It keeps a reference to the form, while the handlers it makes hold
// their own pointer and outlast it.
class Loader {
public:
  Loader(TForm& form, const QString& source) : FForm(form), FSource(source) {}

  void Load(const QByteArray& description) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(description, &parseError);
    if (parseError.error != QJsonParseError::NoError)
      Fail(QStringLiteral("%1 at offset %2").arg(parseError.errorString()).arg(parseError.offset));
    if (!document.isObject())
      Fail(QStringLiteral("the description is not a JSON object"));
    const QJsonObject root = document.object();
    // metaObject() is virtual, so this is the name of the derived form class, provided that class
    // has its own Q_OBJECT.
    const QString formClass = QString::fromLatin1(FForm.metaObject()->className());
    if (root.value("class").toString() != formClass)
      Fail(QStringLiteral("describes class '%1', not %2")
               .arg(root.value("class").toString(), formClass));
    FForm.setObjectName(root.value("name").toString());

    // Components first, so that the form's own settings see them.
    const QJsonValue components = root.value("components");
    // A missing list is undefined and passes: toArray() then gives an empty array and the loop
    // does nothing. A null or an object in its place is refused.
    if (!components.isUndefined() && !components.isArray())
      Fail(QStringLiteral("'components' is not an array"));
    for (const QJsonValue& item : components.toArray())
      AddComponent(item);
    ApplyProperties(FForm, root);
    CheckReferences();
  }

private:
  // Being noreturn, it lets callers go on as if the check had held, and lets ColorNamed end
  // without a return value.
  [[noreturn]] void Fail(const QString& what) const {
    throw EFormError(QStringLiteral("form description %1: %2").arg(FSource, what).toStdString());
  }

  static QString Describe(const QObject& object) {
    return QStringLiteral("%1 (%2)").arg(object.objectName(),
                                         QString::fromLatin1(object.metaObject()->className()));
  }

  void AddComponent(const QJsonValue& item) {
    if (!item.isObject())
      Fail(QStringLiteral("a component is not a JSON object"));
    const QJsonObject description = item.toObject();
    const QString className = description.value("class").toString();
    const QString name = description.value("name").toString();
    const auto factory = Factories().find(className);
    if (factory == Factories().end())
      Fail(QStringLiteral("component '%1' has unknown class '%2'").arg(name, className));
    QObject* component = factory->second(FForm);
    component->setObjectName(name);

    // The form's reference of that name must be able to hold the component.
    const QMetaObject& formMeta = *FForm.metaObject();
    // The component's name doubles as the property name: "Timer1" looks for a property Timer1 on
    // the form class.
    const int index = formMeta.indexOfProperty(name.toUtf8().constData());
    const QMetaProperty reference = index >= 0 ? formMeta.property(index) : QMetaProperty();
    if (name.isEmpty() || index < 0 ||
        !(reference.metaType().flags() & QMetaType::PointerToQObject))
      Fail(QStringLiteral("%1 has no component reference '%2'").arg(Describe(FForm), name));
    // The class the reference points to. It is null when the meta-type knows no meta-object for
    // it, and the test below then refuses the component.
    const QMetaObject* held = reference.metaType().metaObject();
    // The reference may be of a base class, since inherits() also accepts ancestors. The write
    // comes last, so it runs only for a component that fits, and a false result is reported like a
    // wrong type.
    if (!held || !component->metaObject()->inherits(held) ||
        !reference.write(&FForm, QVariant::fromValue(component)))
      Fail(QStringLiteral("%1 cannot hold %2 in '%3', a %4")
               .arg(Describe(FForm), Describe(*component), name,
                    QString::fromLatin1(held ? held->className() : "?")));
    ApplyProperties(*component, description);
  }

  void ApplyProperties(QObject& object, const QJsonObject& description) {
    // QJsonObject iterates in sorted key order, not in the order written: Caption is set before
    // Color, and Color before OnCreate. Setters must not count on the order in the description.
    for (auto it = description.begin(); it != description.end(); ++it) {
      // These keys are structure, read by Load and AddComponent, and not properties to be set.
      if (it.key() == "class" || it.key() == "name" || it.key() == "components")
        continue;
      ApplyProperty(object, it.key(), it.value());
    }
  }

  void ApplyProperty(QObject& object, const QString& key, const QJsonValue& value) {
    const QMetaObject& meta = *object.metaObject();
    const int index = meta.indexOfProperty(key.toUtf8().constData());
    if (index < 0 || !meta.property(index).isWritable())
      Fail(QStringLiteral("%1 has no property '%2'").arg(Describe(object), key));
    const QMetaProperty property = meta.property(index);

    QVariant variant;
    // The order of these cases matters: handlers, enums and colour names need a lookup first, and
    // only what is left goes through the plain JSON conversion. A colour given as a number takes
    // that last way too.
    if (property.metaType() == QMetaType::fromType<TNotifyEvent>()) {
      variant = QVariant::fromValue(Handler(object, key, value));
    } else if (property.isEnumType()) {
      bool known = false;
      // keyToValue gives -1 for an unknown key, which could also be a real enum value, so known
      // decides.
      const int enumValue =
          property.enumerator().keyToValue(value.toString().toUtf8().constData(), &known);
      if (!value.isString() || !known)
        Fail(
            QStringLiteral("%1.%2 has no value %3").arg(object.objectName(), key, JsonText(value)));
      variant = enumValue;
    } else if (property.metaType() == QMetaType::fromType<TColor>() && value.isString()) {
      variant = QVariant::fromValue(ColorNamed(object, key, value.toString()));
    } else {
      variant = value.toVariant();
    }
    // write() converts where it can, such as the JSON number 40 to an int Interval, and returns
    // false where it cannot.
    if (!property.write(&object, variant))
      Fail(QStringLiteral("%1.%2 cannot be set to %3")
               .arg(object.objectName(), key, JsonText(value)));
  }

  // An event property names a handler of the form: a Q_INVOKABLE method or
  // slot without arguments.
  TNotifyEvent Handler(const QObject& object, const QString& key, const QJsonValue& value) {
    const QString name = value.toString();
    const QMetaObject& formMeta = *FForm.metaObject();
    // The lookup is by signature: "FormCreate" is sought as "FormCreate()", so a method of that
    // name that takes arguments is not found. Inherited methods are searched as well. A value that
    // is not a string takes the -1 path to the same failure.
    const int index =
        value.isString()
            ? formMeta.indexOfMethod((name + QStringLiteral("()")).toUtf8().constData())
            : -1;
    if (index < 0)
      Fail(QStringLiteral("%1 has no handler %2 for %3.%4")
               .arg(Describe(FForm), JsonText(value), object.objectName(), key));
    // Called as the toolkit calls a slot, by its index: a timer's handler
    // runs 25 times a second, and the checks of a call by QMetaMethod
    // (argument types, thread, connection type) hold once and for all here.
    TForm* form = &FForm;
    // Captures the bare pointer and the index, so the handler may be called only while the form
    // exists.
    return [form, index] {
      // The first entry is the place for a return value, where null means none is wanted.
      // Arguments would follow it.
      void* noArguments[] = {nullptr};
      QMetaObject::metacall(form, QMetaObject::InvokeMetaMethod, index, noArguments);
    };
  }

  TColor ColorNamed(const QObject& object, const QString& key, const QString& name) const {
    // The match is exact, including case: "clRed" is found, "clred" is not.
    for (const NamedColor& entry : kColors)
      if (name == QLatin1StringView(entry.name.data(), qsizetype(entry.name.size())))
        return entry.color;
    Fail(QStringLiteral("%1.%2: unknown colour '%3'").arg(object.objectName(), key, name));
  }

  // Every component reference the form class declares must have been filled.
  void CheckReferences() const {
    const QMetaObject& meta = *FForm.metaObject();
    // Property indexes count inherited properties first, so starting at TForm's total skips those
    // of TForm and its bases and leaves the ones the derived form class declares.
    for (int i = TForm::staticMetaObject.propertyCount(); i < meta.propertyCount(); ++i) {
      const QMetaProperty property = meta.property(i);
      if (!(property.metaType().flags() & QMetaType::PointerToQObject))
        continue;
      // Reading as QObject* works for a pointer to any component class. Null means that no
      // component was stored there.
      if (!property.read(&FForm).value<QObject*>())
        Fail(QStringLiteral("%1 needs a component '%2', which it does not describe")
                 .arg(Describe(FForm), QString::fromLatin1(property.name())));
    }
  }

  static QString JsonText(const QJsonValue& value) {
    if (value.isString())
      return QStringLiteral("'%1'").arg(value.toString());
    // A JSON document holds an array or an object but no lone value, so the value is wrapped and
    // the brackets are cut off again: 40 becomes "[40]", and two characters from index 1 give
    // "40".
    QJsonArray wrapped{value};
    const QByteArray text = QJsonDocument(wrapped).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(text.mid(1, text.size() - 2));
  }

  TForm& FForm;
  QString FSource;
};

} // namespace

void LoadForm(TForm& form, const QByteArray& description, const QString& source) {
  Loader(form, source).Load(description);
}

void LoadFormResource(TForm& form) {
  const QString path =
      QStringLiteral(":/forms/%1.json").arg(QString::fromLatin1(form.metaObject()->className()));
  QFile file(path);
  // Only a missing or unreadable resource is reported here. Faults in its content come from the
  // Loader, with the same path in the message.
  if (!file.open(QIODevice::ReadOnly))
    throw EFormError(
        QStringLiteral("form description %1: not found in the program").arg(path).toStdString());
  LoadForm(form, file.readAll(), path);
}
