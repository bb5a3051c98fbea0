#include "platform/ui/Components.h"

#include <QWidget>

namespace ui {

QObject* FindComponent(const QObject* owner, QStringView name) {
    if (!owner || name.isEmpty())
        return nullptr;
    for (QObject* child : owner->children()) {
        if (QStringView(child->objectName()).compare(name, Qt::CaseInsensitive) == 0)
            return child;
    }
    for (QObject* child : owner->children()) {
        // A child window (another form) is a component of its own form, not of this one.
        if (child->isWidgetType() && static_cast<QWidget*>(child)->isWindow())
            continue;
        if (QObject* found = FindComponent(child, name))
            return found;
    }
    return nullptr;
}

std::optional<QMetaProperty> publishedProperty(const QObject* component, QStringView name) {
    if (!component || name.isEmpty())
        return std::nullopt;
    // Published names whose Qt property is not simply the name in lower camel
    // case: a caption is the text of a control and the title of a window.
    static const struct {
        const char16_t* published;
        const char* qt;
    } map[] = {
        {u"Caption", "text"},
        {u"Caption", "windowTitle"},
        {u"Hint", "toolTip"},
        {u"ItemIndex", "currentIndex"},
    };
    const QMetaObject* meta = component->metaObject();
    QList<QByteArray> candidates;
    for (const auto& entry : map)
        if (name.compare(QStringView(entry.published), Qt::CaseInsensitive) == 0)
            candidates.append(entry.qt);
    QByteArray lowered = name.toLatin1();
    lowered[0] = static_cast<char>(QChar::toLower(static_cast<char32_t>(lowered[0])));
    candidates.append(lowered);
    candidates.append(name.toLatin1());
    for (const QByteArray& candidate : candidates) {
        const int index = meta->indexOfProperty(candidate.constData());
        if (index >= 0)
            return meta->property(index);
    }
    return std::nullopt;
}

} // namespace ui
