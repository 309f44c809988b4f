#pragma once

// Which scene graph backend draws the window. Where OpenGL can only be a software
// rasterizer (an X server without direct rendering: Xvfb, VNC servers, a machine
// without a graphics driver), Qt Quick's OpenGL path redraws the whole window on the CPU
// for every frame and compiles its shaders on the CPU at start; the software backend
// repaints only what changed, starts far faster and needs less memory. So the window
// uses the software backend there.
namespace RenderChoice {

struct Facts
{
    bool explicitChoice = false;  // QT_QUICK_BACKEND or QSG_RHI_BACKEND is set
    bool x11 = false;             // the window goes to an X server
    bool directRendering = false; // the X server offers DRI2 or DRI3
    bool forcedSoftware = false;  // LIBGL_ALWAYS_SOFTWARE is set
};

// The choice for a set of facts: true for the software backend.
bool softwareFor(const Facts &facts);

// Looks at this session (one round trip to the X server) and sets the backend; call
// after the application object exists and before the first window. Returns whether the
// software backend was chosen here.
bool chooseBackend();

} // namespace RenderChoice
