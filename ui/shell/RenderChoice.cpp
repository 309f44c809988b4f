/*
 * Decides once, before the window exists, whether Qt Quick draws in software. The environment and
 * the X connection supply the facts, a function without side effects judges them, and the backend
 * is switched only on its yes. Built without XCB support, the X facts stay false and nothing is
 * switched.
 */
#include "RenderChoice.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>

#ifdef ORVELLA_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#endif

namespace RenderChoice {
namespace {

#ifdef ORVELLA_HAVE_XCB
bool hasExtension(xcb_connection_t *c, const char *name)
{
    const xcb_query_extension_cookie_t cookie = xcb_query_extension(c, quint16(std::strlen(name)), name);
    xcb_query_extension_reply_t *reply = xcb_query_extension_reply(c, cookie, nullptr);
    // The reply is null when the request fails, which counts as absent; free() accepts null.
    const bool present = reply && reply->present;
    std::free(reply);
    return present;
}
#endif

} // namespace

bool softwareFor(const Facts &facts)
{
    if (facts.explicitChoice || !facts.x11)
        return false;
    return facts.forcedSoftware || !facts.directRendering;
}

bool chooseBackend()
{
    Facts facts;
    facts.explicitChoice = qEnvironmentVariableIsSet("QT_QUICK_BACKEND")
                           || qEnvironmentVariableIsSet("QSG_RHI_BACKEND");
    facts.forcedSoftware = qEnvironmentVariableIntValue("LIBGL_ALWAYS_SOFTWARE") != 0;
#ifdef ORVELLA_HAVE_XCB
    if (!facts.explicitChoice && QGuiApplication::platformName() == u"xcb") {
        auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        if (xcb_connection_t *c = x11 ? x11->connection() : nullptr) {
            facts.x11 = true;
            // DRI2 is asked for only when DRI3 is absent.
            facts.directRendering = hasExtension(c, "DRI3") || hasExtension(c, "DRI2");
        }
    }
#endif
    // Only OpenGL is replaced: with another graphics API selected, the call changes nothing and
    // returns false.
    const bool software = softwareFor(facts) && QQuickWindow::graphicsApi() == QSGRendererInterface::OpenGL;
    if (software)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return software;
}

} // namespace RenderChoice
