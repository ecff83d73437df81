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
            erreur = QString::fromUtf8("option inconnue : %1").arg(a);
            return false;
        }
    }
    return true;
}
