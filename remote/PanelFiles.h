#pragma once

// The show panel's files, built into the program (remote/panel/): one page, its script,
// its style sheet and its symbols. Nothing of it is fetched from elsewhere, so a tablet
// in a venue without internet shows the same page.

#include "RequestReader.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace remote {

struct PanelFile
{
    QByteArray body;
    QByteArray type; // Content-Type
};

// The file of that name ("index.html", "panel.js", "panel.css", "symbols.svg"); none
// for any other name.
std::optional<PanelFile> panelFile(const QString &name);

// What every panel answer carries beside the usual headers: the page loads only its
// own files and talks only to its own server, no other site may frame it (a framed
// panel could be tapped through another page), and no address goes out as a referrer.
HeaderList panelHeaders();

// All the panel's bytes together (for the handbook's figure and its test).
qint64 panelBytes();

} // namespace remote
