// The program's options for the remote server, read from its command line once the application
// exists (Qt has taken its own options out by then).
#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>

#include "remote/scpi.h"

struct OPTIONSDISTANCE {
    bool serveur = false;  // --scpi[=PORT]: the server starts with the program
    uint16_t port = kPortScpiDefaut;
    // --scpi-adresse ADRESSE: where the server listens, started by --scpi, by the settings at
    // start or by their dialog later.
    QString adresse = QStringLiteral("127.0.0.1");
    bool ouvrePort = false;  // --ouvrir-port: "Ouvrir le port" at start, when it is offered
};

// What the command line asks before any window: the help or the version wins over everything
// else. Read from the raw arguments, before the application exists, so that neither needs a
// display.
enum class DEMANDELIGNE { Lancer, Aide, Version };
[[nodiscard]] DEMANDELIGNE DemandeAvantApplication(int argc, const char* const* argv);

// The text `ondral --help` prints, and the line `ondral --version` prints.
[[nodiscard]] const char* TexteAideOndral();
[[nodiscard]] QString TexteVersionOndral();

// The remote options as LitOptionsDistance reads them, and any other option (once Qt has taken
// its own out) is an error "option inconnue : X". Arguments that are no option are left alone.
[[nodiscard]] bool LitLigneCommande(const QStringList& arguments, OPTIONSDISTANCE& options,
                                    QString& erreur);

// Reads `arguments` (the program's name first); other arguments are left alone. False with a
// one-line French message in `erreur` for an unknown --scpi option or a bad value.
[[nodiscard]] bool LitOptionsDistance(const QStringList& arguments, OPTIONSDISTANCE& options,
                                      QString& erreur);
