#include "AppModel.h"
#include "OrvellaApp.h"
#include "Preferences.h"
#include "SelfTest.h"
#include "SingleInstance.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQuickWindow>

#include <cstdio>

#ifndef ORVELLA_VERSION
#define ORVELLA_VERSION "0"
#endif

namespace {

// What --help prints: how the program is started, in the operator's language.
const char *const kUsage = "Orvella – Fernsteuerung für Bildmischer (\"Mischer\"): Szenen bauen und in der Show\n"
                           "per Klick oder mit den Tasten 1–9 schalten.\n"
                           "\n"
                           "Aufruf:\n"
                           "  orvella [-Schlüssel Wert …]      das Fenster\n"
                           "  orvella --selftest key=value …   der Selbsttest, ohne Fenster\n"
                           "  orvella --help | --version\n"
                           "\n"
                           "Startoptionen (gelten für diesen Start und werden nie gespeichert):\n"
                           "  -page editor|show        die Seite beim Start\n"
                           "  -arrange true            mit dem Anordnen der Kacheln beginnen\n"
                           "  -connect ADRESSE         mit diesem Mischer verbinden (\"192.168.10.240\" oder\n"
                           "                           \"127.0.0.1:9910\"); er wird als letzter Mischer gemerkt\n"
                           "  -fireScene N             nach 4 s die N-te Szene der Show schalten\n"
                           "  -winSize BREITExHÖHE     Größe des Fensterinhalts, z. B. 1280x800\n"
                           "  -controlPort PORT        Fernsteuerung für Tastenpulte, Skripte und die\n"
                           "                           Show-Seite fürs Tablet (http://127.0.0.1:PORT/;\n"
                           "                           siehe Handbuch)\n"
                           "  -oscPort PORT            Szenen per OSC schalten, von diesem Rechner aus (andere\n"
                           "                           Absender nur über -oscAllow; OSC kennt keine Anmeldung)\n"
                           "Ebenso lässt sich jede Einstellung für einen Start vorgeben, z. B. -editorZoom 1.2,\n"
                           "-showButtonsOnly true oder -rolavoHost 127.0.0.1:8090.\n"
                           "\n"
                           "Selbsttest (Zeilen auf der Standardausgabe, Status 0 bei Erfolg):\n"
                           "  orvella --selftest host=ADRESSE [program=N] [mix=1] [aux1=N …] [stay=S]\n"
                           "                                  verbinden und schalten\n"
                           "  orvella --selftest host=ADRESSE upload=BILD [mp=N]\n"
                           "                                  ein Bild in einen Media Player laden\n"
                           "  orvella --selftest discover     Mischer per Bonjour suchen\n"
                           "  orvella --selftest scan         das lokale Netz nach Mischern absuchen\n"
                           "\n"
                           "Ohne Mischer: orvella-sim (neben dem Programm) spielt einen Mischer und den\n"
                           "Cue-Server auf 127.0.0.1; \"orvella-sim --help\" nennt seine Optionen.\n"
                           "\n"
                           "Die Show liegt in \"$XDG_DATA_HOME/KALOMIR Orvella/show.json\" (sonst\n"
                           "~/.local/share/…), die Einstellungen in \"$XDG_CONFIG_HOME/KALOMIR/Orvella.conf\"\n"
                           "(sonst ~/.config/…).\n";

} // namespace

int main(int argc, char **argv)
{
    // Help and version need nothing else, not even a display.
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--help") == 0 || qstrcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (qstrcmp(argv[i], "--version") == 0) {
            std::printf("orvella %s\n", ORVELLA_VERSION);
            return 0;
        }
    }
    // The self-test is chosen before anything else exists, so it never needs a display.
    for (int i = 0; i < argc; ++i) {
        if (qstrcmp(argv[i], "--selftest") == 0) {
            QCoreApplication app(argc, argv);
            SelfTest::run(QCoreApplication::arguments());
        }
    }
    QGuiApplication app(argc, argv);
    // Names the installed desktop file, so the shell shows its name and icon for the window.
    QGuiApplication::setDesktopFileName(QStringLiteral("de.kalomir.Orvella"));
    Preferences::setCommandLine(QCoreApplication::arguments());
    // One window per show, decided before the desk exists: a second start only brings the
    // running window to the front, and never opens a switcher session or touches the show.
    SingleInstance instance(AppModel::dataFolder());
    if (!instance.claim()) {
        instance.askToRaise();
        std::puts("Orvella läuft bereits");
        return 0;
    }
    // The window's loop ends when the window closes; that is a normal end.
    return OrvellaApp::run(app, [&instance](QQuickWindow *window) { instance.raiseOnRequest(window); }) ? 0 : 1;
}
