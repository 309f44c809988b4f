/*
 * Builds the application's dark QPalette and copies it into a QML palette object. The copy walks
 * three colour groups and, in each, one table that pairs a QPalette role with its QML property
 * name. A role set in palette() but absent from the table would not be copied, so the two lists
 * must stay in step.
 */
#include "DarkPalette.h"

#include <QMetaObject>
#include <QSignalBlocker>
#include <QVariant>

namespace {

// The roles palette() sets, by their names in a QML palette.
const struct
{
    QPalette::ColorRole role;
    // A misspelt name would fail quietly: setProperty() would only add a dynamic property and the
    // real colour would stay as it was.
    const char *name;
} kRoles[] = {
    {QPalette::Window, "window"},
    {QPalette::WindowText, "windowText"},
    {QPalette::Base, "base"},
    {QPalette::AlternateBase, "alternateBase"},
    {QPalette::ToolTipBase, "toolTipBase"},
    {QPalette::ToolTipText, "toolTipText"},
    {QPalette::PlaceholderText, "placeholderText"},
    {QPalette::Text, "text"},
    {QPalette::Button, "button"},
    {QPalette::ButtonText, "buttonText"},
    {QPalette::BrightText, "brightText"},
    {QPalette::Highlight, "highlight"},
    {QPalette::HighlightedText, "highlightedText"},
    {QPalette::Link, "link"},
    {QPalette::Light, "light"},
    {QPalette::Midlight, "midlight"},
    {QPalette::Mid, "mid"},
    {QPalette::Dark, "dark"},
    {QPalette::Shadow, "shadow"},
};

} // namespace

QPalette DarkPalette::palette()
{
    QPalette p;
    p.setColor(QPalette::Window, window());
    p.setColor(QPalette::WindowText, primary());
    p.setColor(QPalette::Base, field());
    p.setColor(QPalette::AlternateBase, bar());
    p.setColor(QPalette::ToolTipBase, panel());
    p.setColor(QPalette::ToolTipText, primary());
    p.setColor(QPalette::PlaceholderText, secondary());
    p.setColor(QPalette::Text, primary());
    p.setColor(QPalette::Button, control());
    p.setColor(QPalette::ButtonText, primary());
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Highlight, accent());
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, accent());
    p.setColor(QPalette::Light, QColor(0x4a, 0x4a, 0x4c));
    p.setColor(QPalette::Midlight, QColor(0x40, 0x40, 0x42));
    p.setColor(QPalette::Mid, QColor(0x30, 0x30, 0x32));
    p.setColor(QPalette::Dark, QColor(0x16, 0x16, 0x16));
    p.setColor(QPalette::Shadow, Qt::black);
    // setColor() without a group writes the active, inactive and disabled colours alike, so the
    // disabled tones must come after the lines above or they would be overwritten.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor(0x6e, 0x6e, 0x73));
    p.setColor(QPalette::Disabled, QPalette::Button, panel());
    return p;
}

void DarkPalette::apply(QObject *quickPalette)
{
    if (!quickPalette)
        return;
    const QPalette p = palette();
    const struct
    {
        QPalette::ColorGroup group;
        const char *name;
    } groups[] = {{QPalette::Active, "active"}, {QPalette::Inactive, "inactive"}, {QPalette::Disabled, "disabled"}};
    for (const auto &g : groups) {
        // An object without a property of this name yields a null pointer, and that group is
        // skipped.
        auto *group = quickPalette->property(g.name).value<QObject *>();
        if (!group)
            continue;
        // Each colour the group hears hands the whole palette down the window's items:
        // with a page built, that is a walk over every item per colour. The colours go
        // in quietly, and one change at the end hands them down together.
        {
            // The blocker's scope has to close before the change is sent below, since a blocked
            // object emits nothing.
            const QSignalBlocker quiet(group);
            for (const auto &r : kRoles)
                group->setProperty(r.name, p.color(g.group, r.role));
        }
        // The signal is invoked by name through the meta-object, so the palette group's class need
        // not be known here.
        QMetaObject::invokeMethod(group, "changed");
    }
}
