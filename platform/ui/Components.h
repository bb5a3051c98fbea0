#pragma once
// What the form storage and the like need of the framework's components:
// components are QObjects named by their objectName, found on their form by
// name, and their properties are reached by the names the components publish
// ("Text"), which map to Qt's properties ("text").

#include <QByteArray>
#include <QMetaProperty>
#include <QObject>
#include <QString>
#include <optional>

namespace ui {

// The component of that name among the owner's children and their children,
// matched ignoring case (component names are); the owner itself when it bears
// the name. None when there is none.
QObject* FindComponent(const QObject* owner, QStringView name);

// The Qt property that a published property name stands for: the names of
// the map ("Caption" -> "text" of a control, "windowTitle" of a form), else the name
// with its first letter made small, else the name as given. None when the
// component has no such property.
std::optional<QMetaProperty> publishedProperty(const QObject* component, QStringView name);

} // namespace ui
