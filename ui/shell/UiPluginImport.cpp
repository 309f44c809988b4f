// Compiled into every program that shows the views: pulls in the static QML module.
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Orvella_UiPlugin)
