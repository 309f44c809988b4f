#pragma once

// The control layer's and the services' classes as QML knows them: typed properties of
// the views (`AppModel *model`, `Show *show`, …) resolve to these, and no view can
// create one.

#include "ATEMConnection.h"
#include "AppModel.h"
#include "AsRunLog.h"
#include "GoControl.h"
#include "LinkView.h"
#include "MixerDiscovery.h"
#include "OscServer.h"
#include "PracticeSwitcher.h"
#include "RemoteServer.h"
#include "RolavoClient.h"
#include "Show.h"
#include "StillUploader.h"
#include "ViewSettings.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The element name is that of the C++ class, not of the struct, so a view writes AppModel as the
// property type.
struct AppModelForeign
{
    Q_GADGET
    QML_FOREIGN(AppModel)
    QML_NAMED_ELEMENT(AppModel)
    QML_UNCREATABLE("Made by the application")
};

struct AsRunLogForeign
{
    Q_GADGET
    QML_FOREIGN(AsRunLog)
    QML_NAMED_ELEMENT(AsRunLog)
    QML_UNCREATABLE("Made by the application")
};

// The application object makes it on first request, for its own model, and deletes it explicitly
// in its destructor while that model still exists.
struct PracticeSwitcherForeign
{
    Q_GADGET
    QML_FOREIGN(PracticeSwitcher)
    QML_NAMED_ELEMENT(PracticeSwitcher)
    QML_UNCREATABLE("The application object owns the practice switcher.")
};

struct LinkViewForeign
{
    Q_GADGET
    QML_FOREIGN(LinkView)
    QML_NAMED_ELEMENT(LinkView)
    QML_UNCREATABLE("Made by the application")
};

struct GoControlForeign
{
    Q_GADGET
    QML_FOREIGN(GoControl)
    QML_NAMED_ELEMENT(GoControl)
    QML_UNCREATABLE("Made by the application")
};

struct ShowForeign
{
    Q_GADGET
    QML_FOREIGN(Show)
    QML_NAMED_ELEMENT(Show)
    QML_UNCREATABLE("Made by the application")
};

struct ATEMConnectionForeign
{
    Q_GADGET
    QML_FOREIGN(ATEMConnection)
    QML_NAMED_ELEMENT(ATEMConnection)
    QML_UNCREATABLE("Made by the application")
};

struct MixerDiscoveryForeign
{
    Q_GADGET
    QML_FOREIGN(MixerDiscovery)
    QML_NAMED_ELEMENT(MixerDiscovery)
    QML_UNCREATABLE("Made by the application")
};

struct RolavoClientForeign
{
    Q_GADGET
    QML_FOREIGN(RolavoClient)
    QML_NAMED_ELEMENT(RolavoClient)
    QML_UNCREATABLE("Made by the application")
};

struct RemoteServerForeign
{
    Q_GADGET
    QML_FOREIGN(RemoteServer)
    QML_NAMED_ELEMENT(RemoteServer)
    QML_UNCREATABLE("Made by the application")
};

struct OscServerForeign
{
    Q_GADGET
    QML_FOREIGN(OscServer)
    QML_NAMED_ELEMENT(OscServer)
    QML_UNCREATABLE("Made by the application")
};

// UploadStatus takes its uploader through a property of this type.
struct StillUploaderForeign
{
    Q_GADGET
    QML_FOREIGN(StillUploader)
    QML_NAMED_ELEMENT(StillUploader)
    QML_UNCREATABLE("Made by the application")
};

// The page text saved when the window closes comes from the application object's own instance, so
// settings held in another one would be missed.
struct ViewSettingsForeign
{
    Q_GADGET
    QML_FOREIGN(ViewSettings)
    QML_NAMED_ELEMENT(ViewSettings)
    QML_UNCREATABLE("Made by the application")
};
