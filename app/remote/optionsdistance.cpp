/*
 * Reads the command line in two stages. DemandeAvantApplication looks at the raw arguments for
 * help or version; once the application exists, LitLigneCommande has LitOptionsDistance read the
 * remote options, then goes over the arguments again to refuse any other option. The two loops
 * must agree on which option takes the next argument as its value. Reading stops at the first
 * error, and options is fit for use only when the result is true.
 */
#include "remote/optionsdistance.h"

#include <QHostAddress>

#include "remote/reglages.h"

bool LitOptionsDistance(const QStringList& arguments, OPTIONSDISTANCE& options, QString& erreur) {
    options = OPTIONSDISTANCE{};
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--ouvrir-port")) {
            options.ouvrePort = true;
        } else if (a == QLatin1String("--scpi")) {
            options.serveur = true;
        } else if (a.startsWith(QLatin1String("--scpi="))) {
            options.serveur = true;
            // "--scpi=" has 7 characters, so "--scpi=5026" leaves "5026". An empty rest is refused
            // by LitPortTcp; 0 is accepted and asks for a free port.
            const QString port = a.mid(7);
            if (!LitPortTcp(port.toLatin1().constData(), options.port)) {
                erreur =
                    QString::fromUtf8("--scpi : « %1 » n'est pas un port (0 à 65535)").arg(port);
                return false;
            }
        } else if (a == QLatin1String("--scpi-adresse") ||
                   a.startsWith(QLatin1String("--scpi-adresse="))) {
            QString adresse;
            if (a.contains(u'=')) {
                adresse = a.mid(a.indexOf(u'=') + 1);
            } else if (i + 1 < arguments.size()) {
                // Whatever follows is taken as the address, even another option: "--scpi-adresse
                // --scpi" fails as a bad address and does not switch the server on.
                adresse = arguments[++i];
            } else {
                erreur = QString::fromUtf8("--scpi-adresse : il manque l'adresse");
                return false;
            }
            QHostAddress hote;
            // Numbers only: a name would be looked up, and might not mean this machine.
            if (!hote.setAddress(adresse)) {
                erreur = QString::fromUtf8("--scpi-adresse : « %1 » n'est pas une adresse IP")
                             .arg(adresse);
                return false;
            }
            options.adresse = hote.toString();
        } else if (a.startsWith(QLatin1String("--scpi"))) {
            // Catches misspellings such as "--scpi-port". LitLigneCommande passes over everything
            // that begins with --scpi and counts on this refusal.
            erreur = QString::fromUtf8("option inconnue : %1").arg(a);
            return false;
        }
    }
    return true;
}

DEMANDELIGNE DemandeAvantApplication(int argc, const char* const* argv) {
    DEMANDELIGNE demande = DEMANDELIGNE::Lancer;
    for (int i = 1; i < argc; ++i) {
        const QLatin1String a(argv[i]);
        // Help returns at once while version is only remembered, so "--version --help" gives Aide.
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) return DEMANDELIGNE::Aide;
        if (a == QLatin1String("--version")) demande = DEMANDELIGNE::Version;
    }
    return demande;
}

// The default port and address are written out in the text; a change of the defaults in
// OPTIONSDISTANCE has to be made here too.
const char* TexteAideOndral() {
    return "usage : ondral [--scpi[=PORT]] [--scpi-adresse ADRESSE] [--ouvrir-port]\n"
           "       ondral --help | --version\n"
           "\n"
           "Tableau de commande de l'alimentation de laboratoire Kalvor, trois sorties, par la\n"
           "liaison série. Il travaille dans le dossier d'où il est lancé (confcom.dat,\n"
           "distance.dat).\n"
           "\n"
           "  --scpi[=PORT]      sert des commandes SCPI en TCP dès le lancement (port 5025 ;\n"
           "                     0 : un port libre) ; écrit « SCPI ADRESSE:PORT » dès qu'il\n"
           "                     écoute\n"
           "  --scpi-adresse A   adresse d'écoute, en chiffres (127.0.0.1 : cette machine\n"
           "                     seule) ; une autre ouvre l'alimentation au réseau, sans\n"
           "                     authentification\n"
           "  --ouvrir-port      « Ouvrir le port » au lancement, quand il est offert\n"
           "  --help             cette aide\n"
           "  --version          la version\n"
           "\n"
           "Les options de Qt (-platform, -style...) sont aussi acceptées. Les ports Com1: à\n"
           "Com4: sont /dev/ttyS0 à /dev/ttyS3, ou les périphériques que nomment les variables\n"
           "ONDRAL_COM1 à ONDRAL_COM4.\n"
           "Statut : 0 fermé par « Quitter » ou par un signal ; 1 option inconnue ou mauvaise.\n";
}

QString TexteVersionOndral() { return QStringLiteral("ondral " ONDRAL_VERSION); }

// --help and --version are not known here and would be refused, so DemandeAvantApplication has to
// have dealt with them first.
bool LitLigneCommande(const QStringList& arguments, OPTIONSDISTANCE& options, QString& erreur) {
    if (!LitOptionsDistance(arguments, options, erreur)) return false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--scpi-adresse")) {
            ++i;  // its value, whatever it looks like
        } else if (a.startsWith(u'-') && a != QLatin1String("-") &&
                   !a.startsWith(QLatin1String("--scpi")) && a != QLatin1String("--ouvrir-port")) {
            // A lone "-" does not count as an option and never gets here.
            erreur = QString::fromUtf8("option inconnue : %1").arg(a);
            return false;
        }
    }
    return true;
}
